// wftool show-normalize: reads a show document's JSON text (the value of "showFile") on standard
// input and writes its compact current form; a reading failure prints the reader's error alone.
#include <cstdio>

#include "common/show/show_file.hpp"
#include "tools/cli/command_registry.hpp"

namespace {

tools::Subcommand show_normalize_command{
    "show-normalize", "  read a show document's JSON on stdin, write its compact current form",
    [](const std::vector<std::string>& args) -> int {
      if (!args.empty()) {
        std::fprintf(stderr, "usage: wftool show-normalize < show.json\n");
        return 2;
      }
      auto show = wrenfold::parse_show_file_json(tools::read_stdin());
      if (!show) {
        std::fprintf(stderr, "%s\n", show.error().c_str());
        return 1;
      }
      std::string out;
      wrenfold::write_show_file_json(*show, out);
      std::fwrite(out.data(), 1, out.size(), stdout);
      return 0;
    }};

}  // namespace
