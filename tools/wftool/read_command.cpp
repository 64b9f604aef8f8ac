// wftool read FILE: the show that reading, migrating and repairing FILE yields, as compact JSON.
#include <cstdio>

#include "app/wfx_file/wfx_file.hpp"
#include "common/show/show_file.hpp"
#include "tools/cli/command_registry.hpp"

namespace {

tools::Subcommand read_command{
    "read", "FILE  print the migrated show of a show file as compact JSON",
    [](const std::vector<std::string>& args) -> int {
      if (args.size() != 1) {
        std::fprintf(stderr, "usage: wftool read FILE\n");
        return 2;
      }
      auto file = wrenfold::read_wfx_file(args[0]);
      if (!file) {
        std::fprintf(stderr, "%s\n", file.error().display().c_str());
        return 1;
      }
      std::string out;
      wrenfold::write_show_file_json(file->show_file, out);
      std::printf("%s\n", out.c_str());
      return 0;
    }};

}  // namespace
