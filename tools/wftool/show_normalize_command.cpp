// wftool show-normalize: reads a show document's JSON text (the value of "showFile") on standard
// input and writes its compact current form; a reading failure prints the reader's error alone.
#include <cstdio>

#include "common/show/show_file.hpp"
#include "tools/cli/command_registry.hpp"

namespace {

tools::Subcommand show_normalize_command{{
    "show-normalize", "< SHOW_JSON", "read a show document's JSON on stdin, write its compact current form",
    "A document that does not read prints the reader's error alone. Standard input is read up to " +
        tools::size_text(tools::kDefaultInputLimit) + ".",
    [](const std::vector<std::string>& args) -> int {
      if (!args.empty()) return tools::usage_error("show-normalize");
      auto input = tools::read_stdin();
      if (!input) return tools::file_error("show-normalize", "standard input", input.error());
      auto show = wrenfold::parse_show_file_json(*input);
      if (!show) {
        std::fprintf(stderr, "%s\n", show.error().c_str());
        return 1;
      }
      std::string out;
      wrenfold::write_show_file_json(*show, out);
      std::fwrite(out.data(), 1, out.size(), stdout);
      return 0;
    }}};

}  // namespace
