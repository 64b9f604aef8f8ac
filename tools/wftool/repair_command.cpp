// wftool repair: reads a current show document's JSON on standard input and writes the show with
// its references repaired, compact; the report text, when the repair changed something, goes
// to standard error. The show is read as the value its text holds, as the web pages' repair
// reads the object it is given. A show that does not read prints "Failed to parse show file: "
// and the reader's error.
#include <cstdio>
#include <string>
#include <utility>

#include "common/repair/reference_repair.hpp"
#include "tools/cli/command_registry.hpp"

namespace {

tools::Subcommand repair_command{{
    "repair", "< SHOW_JSON", "read a show document's JSON on stdin, write it with its references repaired",
    "The repair's report, when it changed something, goes to standard error. Standard input is read up to " +
        tools::size_text(tools::kDefaultInputLimit) + ".",
    [](const std::vector<std::string>& args) -> int {
      if (!args.empty()) return tools::usage_error("repair");
      auto input = tools::read_stdin();
      if (!input) return tools::file_error("repair", "standard input", input.error());
      auto show = wrenfold::read_show_file_value(*input);
      if (!show) {
        std::fprintf(stderr, "Failed to parse show file: %s\n", show.error().c_str());
        return 1;
      }
      if (auto report = wrenfold::sanitize_references_with_report(*show)) std::fprintf(stderr, "%s\n", report->c_str());
      // The input's buffer, read whole and no longer needed, takes the output, which has about
      // its size: its memory is in place already, where a new buffer would be touched afresh.
      std::string out = std::move(*input);
      out.clear();
      wrenfold::write_show_file_json(*show, out);
      std::fwrite(out.data(), 1, out.size(), stdout);
      return 0;
    }}};

}  // namespace
