/*
 * Runs the cue migration and the text scan as functions that return JSON text. The PDF migration
 * goes through its stages in order: extract the old script, extract the new one, parse the cues,
 * align the two document models, match the cues, write the report. The cancel flag of one
 * registered job is passed to the long stages, which report to one shared progress object. The PDF
 * commands end in text, in an empty optional for a cancel, or in an error.
 */
#include "app/pdf/migration/pdf_migration_commands.hpp"

#include "app/pdf/text/pdf_text_scan.hpp"
#include "common/cue_migration/migration_engine.hpp"
#include "common/json/record_codec.hpp"

namespace wrenfold {

base::Result<std::optional<std::string>, std::string> migrate_cue_positions_from_pdfs(
    const MigrateFromPdfsRequest& request, const PdfImportJobs& imports, PdfInspectionJobs& inspections,
    MigrationProgress& progress) {
  using Outcome = base::Result<std::optional<std::string>, std::string>;
  progress.start();
  // Must stay in scope to the end: `cancel` points at its flag, and extraction and the engine both
  // take that pointer.
  const PdfInspectionJob inspection = inspections.register_job(request.job_id);
  const std::atomic<bool>* cancel = &inspection.cancel_flag();
  const Outcome cancelled = std::optional<std::string>{};

  PdfBytes new_pdf;
  if (request.new_pdf_job_id) {
    new_pdf = imports.get(*request.new_pdf_job_id);
    if (!new_pdf) {
      if (inspection.cancelled()) return cancelled;
      return base::Err("PDF import job not found: " + *request.new_pdf_job_id);
    }
  } else if (request.new_pdf) {
    // The request is const, so its bytes are copied into the shared form that an import job also
    // gives.
    new_pdf = std::make_shared<const std::vector<std::uint8_t>>(*request.new_pdf);
  } else {
    return base::Err(std::string("Missing replacement PDF data"));
  }

  const PageProgress old_pages = [&](std::size_t d, std::size_t t) { progress.extracting_old(d, t); };
  auto old_lines = extract_pdf_page_text(request.old_pdf, &old_pages, cancel);
  // A cancelled extraction also comes back without lines, so the flag decides whether this is a
  // cancel or a real error.
  if (!old_lines) return inspection.cancelled() ? cancelled : Outcome(base::Err(std::move(old_lines).error()));
  const PageProgress new_pages = [&](std::size_t d, std::size_t t) { progress.extracting_new(d, t); };
  auto new_lines = extract_pdf_page_text(*new_pdf, &new_pages, cancel);
  if (!new_lines) return inspection.cancelled() ? cancelled : Outcome(base::Err(std::move(new_lines).error()));
  progress.fixed("aligning", 0.35f, 350);

  // Parsed after both extractions, so malformed cues are reported once both PDFs have been read.
  auto cues = parse_input_cues_json(request.cues_json);
  if (!cues) return base::Err(std::move(cues).error());
  const AlignmentProgress aligning = [&](std::size_t d, std::size_t t) { progress.aligning(d, t); };
  // The pages' heights keep bodies on their pages; a script whose boxes cannot be read (it has
  // just been read whole) leaves them to the engine's estimate.
  PageExtents extents;
  // The spans view the bytes without copying them, and each is paired with the field that its
  // extents fill.
  for (auto [bytes, out] : {std::pair{std::span<const std::uint8_t>(request.old_pdf), &extents.old_pages},
                            std::pair{std::span<const std::uint8_t>(*new_pdf), &extents.new_pages}})
    if (auto read = pdf_page_extents(bytes)) *out = std::move(*read);
  // Both sets of lines are moved into the models and must not be read after this.
  auto engine = MigrationEngine::new_with_progress(document_model_from_pages(std::move(*old_lines)),
                                                   document_model_from_pages(std::move(*new_lines)),
                                                   default_migration_strategies(), &aligning, cancel,
                                                   std::move(extents));
  // Asked before the engine's own result, so a cancel wins over an error from the same run.
  if (inspection.cancelled()) return cancelled;
  if (!engine) return base::Err(std::move(engine).error());
  progress.fixed("matching", 0.7f, 700);

  const AlignmentProgress matching = [&](std::size_t d, std::size_t t) { progress.matching(d, t); };
  const auto migrated = engine->migrate_all_with_progress(*cues, &matching, cancel);
  // The matching call gives no error to test, so the flag alone tells that its cues must be
  // dropped.
  if (inspection.cancelled()) return cancelled;
  progress.fixed("done", 1.0f, 1000);
  return std::optional<std::string>(write_migration_report_json(migration_report_from_migrated(migrated)));
}

base::Result<std::string, std::string> migrate_cue_positions_json(const std::string& old_model_json,
                                                                  const std::string& new_model_json,
                                                                  const std::string& cues_json) {
  auto report = migrate_cue_positions(old_model_json, new_model_json, cues_json);
  if (!report) return base::Err(std::move(report).error());
  return write_migration_report_json(*report);
}

base::Result<std::optional<std::string>, std::string> scan_pdf_text_content(
    const PdfImportJobs& imports, PdfInspectionJobs& inspections, const std::optional<std::vector<std::uint8_t>>& pdf_data,
    const std::optional<std::string>& import_job_id, std::optional<std::string> job_id) {
  PdfBytes bytes;
  // An import id wins over the data; an unknown id is an error even when data was given too.
  if (import_job_id) {
    bytes = imports.get(*import_job_id);
    if (!bytes) return base::Err("PDF import job not found: " + *import_job_id);
  } else if (pdf_data) {
    bytes = std::make_shared<const std::vector<std::uint8_t>>(*pdf_data);
  } else {
    return base::Err(std::string("Missing PDF data"));
  }
  // Registered once the source is known, so a request without a PDF leaves before any job exists.
  const PdfInspectionJob inspection = inspections.register_job(std::move(job_id));
  auto scan = scan_pdf_text(*bytes, &inspection.cancel_flag());
  if (!scan) {
    if (inspection.cancelled()) return std::optional<std::string>{};
    return base::Err(std::move(scan).error());
  }
  return std::optional<std::string>(json::write_json_text(*scan));
}

}  // namespace wrenfold
