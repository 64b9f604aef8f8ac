// wftool read FILE: the show that reading, migrating and repairing FILE yields, as compact JSON.
#include <cstdio>

#include "app/files/wfx_file/wfx_file.hpp"
#include "common/show/show_file.hpp"
#include "tools/cli/command_registry.hpp"
#include "tools/wftool/show_file_limit.hpp"

namespace {

// Constructed during static initialisation, so the help text with its size limit is put together
// before main calls run_tool.
tools::Subcommand read_command{{
    "read", "FILE", "print the migrated show of a show file as compact JSON",
    "FILE is a show file (.wfx) of any schema version, at most " + tools::size_text(wftool::kShowFileLimit) +
        ". Its show is migrated to the current schema and its references repaired; the repair's report, when it\n"
        "changed something, is logged on standard error.",
    [](const std::vector<std::string>& args) -> int {
      if (args.size() != 1) return tools::usage_error("read");
      auto file = wrenfold::read_wfx_file(args[0], wftool::kShowFileLimit);
      // Returning here, before anything is printed, keeps standard output empty for a file that
      // cannot be read.
      if (!file) return tools::file_error("read", args[0], file.error().display());
      std::string out;
      wrenfold::write_show_file_json(file->show_file, out);
      // The newline joins the buffer first, so the show and its line end go out in one write of
      // known length.
      out += '\n';
      std::fwrite(out.data(), 1, out.size(), stdout);
      return 0;
    }}};

}  // namespace
