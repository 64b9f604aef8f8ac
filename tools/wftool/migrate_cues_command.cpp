// wftool migrate-cues OLD.pdf NEW.pdf CUES.json: moves the cues (a JSON array of input cues) from
// the old script to the new one and prints the migration report (the migrated cues with their
// counts) as JSON; progress on stderr.
// wftool migrate-cue-models OLD.json NEW.json CUES.json: the same between two scripts given as
// their word models, as the core's synchronous command does it.
#include <cstdio>

#include "app/pdf/migration/pdf_migration_commands.hpp"
#include "tools/cli/command_registry.hpp"

namespace {

// The three files a migration reads, or the exit code when one cannot be had.
int read_migration_inputs(const std::vector<std::string>& args, const char* usage, std::string& old_script,
                          std::string& new_script, std::string& cues) {
  if (args.size() != 3) {
    std::fprintf(stderr, "usage: %s\n", usage);
    return 2;
  }
  for (const auto& [path, out] : {std::pair{args[0], &old_script}, {args[1], &new_script}, {args[2], &cues}})
    if (!tools::read_file(path, *out)) {
      std::fprintf(stderr, "cannot read %s\n", path.c_str());
      return 1;
    }
  return 0;
}

tools::Subcommand migrate_cue_models_command{
    "migrate-cue-models", "OLD.json NEW.json CUES.json  move cues between two script word models, print the report",
    [](const std::vector<std::string>& args) -> int {
      std::string old_model, new_model, cues;
      if (int failed = read_migration_inputs(args, "wftool migrate-cue-models OLD_MODEL.json NEW_MODEL.json CUES.json",
                                             old_model, new_model, cues))
        return failed;
      const auto report = wrenfold::migrate_cue_positions_json(old_model, new_model, cues);
      if (!report) {
        std::fprintf(stderr, "%s\n", report.error().c_str());
        return 1;
      }
      std::printf("%s\n", report->c_str());
      return 0;
    }};

tools::Subcommand migrate_cues_command{
    "migrate-cues", "OLD.pdf NEW.pdf CUES.json  move cues to a new script PDF and print the report as JSON",
    [](const std::vector<std::string>& args) -> int {
      std::string old_pdf, new_pdf, cues;
      if (int failed = read_migration_inputs(args, "wftool migrate-cues OLD.pdf NEW.pdf CUES.json", old_pdf, new_pdf, cues))
        return failed;
      wrenfold::MigrateFromPdfsRequest request{{old_pdf.begin(), old_pdf.end()},
                                               std::vector<std::uint8_t>(new_pdf.begin(), new_pdf.end()),
                                               std::nullopt, cues, std::nullopt};
      wrenfold::MigrationProgress progress(
          [](const std::string&, const std::string&, const std::string& payload) -> base::Result<void, std::string> {
            std::fprintf(stderr, "%s\n", payload.c_str());
            return {};
          },
          "wftool");
      wrenfold::PdfImportJobs imports;
      wrenfold::PdfInspectionJobs inspections;
      const auto report = wrenfold::migrate_cue_positions_from_pdfs(request, imports, inspections, progress);
      if (!report) {
        std::fprintf(stderr, "%s\n", report.error().c_str());
        return 1;
      }
      std::printf("%s\n", report->value_or("null").c_str());
      return 0;
    }};

}  // namespace
