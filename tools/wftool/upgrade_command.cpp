// wftool upgrade IN OUT: writes the show file IN in the current layout to OUT.
#include <cstdio>

#include "app/wfx_file/wfx_file.hpp"
#include "tools/cli/command_registry.hpp"

namespace {

tools::Subcommand upgrade_command{
    "upgrade", "IN OUT  write a show file of any schema version in the current layout",
    [](const std::vector<std::string>& args) -> int {
      if (args.size() != 2) {
        std::fprintf(stderr, "usage: wftool upgrade IN OUT\n");
        return 2;
      }
      auto file = wrenfold::read_wfx_file(args[0]);
      if (!file) {
        std::fprintf(stderr, "%s\n", file.error().display().c_str());
        return 1;
      }
      auto written = wrenfold::write_wfx_file(args[1], std::move(*file), WF_APP_VERSION);
      if (!written) {
        std::fprintf(stderr, "%s\n", written.error().display().c_str());
        return 1;
      }
      return 0;
    }};

}  // namespace
