// wftool migrate-cues OLD.pdf NEW.pdf CUES.json: moves the cues (a JSON array of input cues) from
// the old script to the new one and prints the migration report (the migrated cues with their
// counts) as JSON; progress on stderr.
#include <cstdio>

#include "app/pdf/migration/pdf_migration_commands.hpp"
#include "tools/cli/command_registry.hpp"

namespace {

tools::Subcommand migrate_cues_command{
    "migrate-cues", "OLD.pdf NEW.pdf CUES.json  move cues to a new script PDF and print the report as JSON",
    [](const std::vector<std::string>& args) -> int {
      if (args.size() != 3) {
        std::fprintf(stderr, "usage: wftool migrate-cues OLD.pdf NEW.pdf CUES.json\n");
        return 2;
      }
      std::string old_pdf, new_pdf, cues;
      for (const auto& [path, out] : {std::pair{args[0], &old_pdf}, {args[1], &new_pdf}, {args[2], &cues}})
        if (!tools::read_file(path, *out)) {
          std::fprintf(stderr, "cannot read %s\n", path.c_str());
          return 1;
        }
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
