// wftool migrate-cue-models OLD_MODEL.json NEW_MODEL.json CUES.json: moves the cues (a JSON array
// of input cues) between two scripts given as their word models, as the core's synchronous
// command does, and prints the migration report as JSON (or the error text on stderr).
#include <cstdio>

#include "app/pdf/migration/pdf_migration_commands.hpp"
#include "tools/cli/command_registry.hpp"

namespace {

tools::Subcommand migrate_cue_models_command{
    "migrate-cue-models", "OLD.json NEW.json CUES.json  move cues between two script word models, print the report",
    [](const std::vector<std::string>& args) -> int {
      if (args.size() != 3) {
        std::fprintf(stderr, "usage: wftool migrate-cue-models OLD_MODEL.json NEW_MODEL.json CUES.json\n");
        return 2;
      }
      std::string old_model, new_model, cues;
      for (const auto& [path, out] : {std::pair{args[0], &old_model}, {args[1], &new_model}, {args[2], &cues}})
        if (!tools::read_file(path, *out)) {
          std::fprintf(stderr, "cannot read %s\n", path.c_str());
          return 1;
        }
      const auto report = wrenfold::migrate_cue_positions_json(old_model, new_model, cues);
      if (!report) {
        std::fprintf(stderr, "%s\n", report.error().c_str());
        return 1;
      }
      std::printf("%s\n", report->c_str());
      return 0;
    }};

}  // namespace
