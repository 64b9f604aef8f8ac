// Bodies of the cue-migration and text-scan commands, for the command dispatcher (the PDF ones
// on the blocking pool).
//
//   migrate_cue_positions_from_pdfs(request, imports, inspections, progress)
//       -> the MigrationReport's JSON text, nullopt when cancelled, or an error text
//   migrate_cue_positions_json(old_model, new_model, cues)   the synchronous form on document models
//   scan_pdf_text_content(imports, inspections, pdf_data, import_job_id, job_id)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/pdf/jobs/pdf_import_jobs.hpp"
#include "app/pdf/jobs/pdf_job_tables.hpp"
#include "app/pdf/migration/migration_progress.hpp"
#include "base/result.hpp"

namespace wrenfold {

struct MigrateFromPdfsRequest {
  std::vector<std::uint8_t> old_pdf;
  std::optional<std::vector<std::uint8_t>> new_pdf;
  std::optional<std::string> new_pdf_job_id;  // wins over new_pdf
  std::string cues_json;
  std::optional<std::string> job_id;  // cancellable under this id
};

base::Result<std::optional<std::string>, std::string> migrate_cue_positions_from_pdfs(
    const MigrateFromPdfsRequest& request, const PdfImportJobs& imports, PdfInspectionJobs& inspections,
    MigrationProgress& progress);

base::Result<std::string, std::string> migrate_cue_positions_json(const std::string& old_model_json,
                                                                  const std::string& new_model_json,
                                                                  const std::string& cues_json);

// The PdfTextScanInfo's JSON text, nullopt when cancelled.
base::Result<std::optional<std::string>, std::string> scan_pdf_text_content(
    const PdfImportJobs& imports, PdfInspectionJobs& inspections, const std::optional<std::vector<std::uint8_t>>& pdf_data,
    const std::optional<std::string>& import_job_id, std::optional<std::string> job_id);

}  // namespace wrenfold
