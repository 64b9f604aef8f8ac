// wftool show-default: the compact JSON text of a new show document.
#include <cstdio>

#include "common/show/show_file.hpp"
#include "tools/cli/command_registry.hpp"

namespace {

tools::Subcommand show_default_command{
    "show-default", "  print the compact JSON text of the default show document",
    [](const std::vector<std::string>& args) -> int {
      if (!args.empty()) return tools::usage_error("show-default");
      std::string out;
      wrenfold::write_show_file_json(wrenfold::default_show_file(), out);
      std::fwrite(out.data(), 1, out.size(), stdout);
      return 0;
    }};

}  // namespace
