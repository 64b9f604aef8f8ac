// wftool upgrade IN OUT: writes the show file IN in the current layout to OUT.
#include <cstdio>

#include "app/files/wfx_file/wfx_file.hpp"
#include "tools/cli/command_registry.hpp"
#include "tools/wftool/show_file_limit.hpp"

namespace {

// Reads, converts and writes in that order; a failed read returns before OUT is touched, and the
// error names whichever path failed.
tools::Subcommand upgrade_command{{
    "upgrade", "IN OUT", "write a show file of any schema version in the current layout",
    "IN is read as `wftool read` reads it (at most " + tools::size_text(wftool::kShowFileLimit) +
        "); OUT is replaced atomically (a symbolic link\nkeeps pointing at the new file). Prints the path written and "
        "the schema versions read and written.",
    [](const std::vector<std::string>& args) -> int {
      if (args.size() != 2) return tools::usage_error("upgrade");
      auto file = wrenfold::read_wfx_file(args[0], wftool::kShowFileLimit);
      if (!file) return tools::file_error("upgrade", args[0], file.error().display());
      // Taken now because the next statement moves the file away, and the closing message still
      // needs the version that was read.
      const auto read_version = file->schema_version;
      auto written = wrenfold::write_wfx_file(args[1], std::move(*file), WF_APP_VERSION);
      if (!written) return tools::file_error("upgrade", args[1], written.error().display());
      // Each name is wrapped in a std::string to give printf a terminated text; these temporaries
      // live until the call returns.
      std::printf("wrote %s: schema version %s read, %s written\n", args[1].c_str(),
                  std::string(wrenfold::schema_version_name(read_version)).c_str(),
                  std::string(wrenfold::schema_version_name(wrenfold::kCurrentSchemaVersion)).c_str());
      return 0;
    }}};

}  // namespace
