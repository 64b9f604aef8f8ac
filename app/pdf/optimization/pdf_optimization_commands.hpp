// Bodies of the optimisation commands, for the command dispatcher to run on the blocking pool.
//
//   check_pdf_import_task(imports, inspections, "pdf-import-0", "uuid")   the scanned-script notice or nothing
//   optimize_pdf_for_import(imports, jobs, "Document:1-Pdf", "pdf-import-0", "s.pdf", context)
//       events "Scanning", ["Optimizing" …], "Finished" | "Cancelled"; the import job then holds
//       the optimised PDF (or the original bytes)
//   cancel_pdf_optimization(jobs, calling window, job id, sink); cancel_pdf_inspection(inspections, id)
#pragma once

#include <optional>
#include <string>

#include "app/pdf/jobs/pdf_import_jobs.hpp"
#include "app/pdf/jobs/pdf_job_tables.hpp"
#include "app/pdf/optimization/pdf_optimizer.hpp"

namespace wrenfold {

inline constexpr const char* kScannedScriptNotice =
    "Wrenfold has detected that this PDF contains many large images and is likely a scanned script. It requires "
    "optimization before using. Wrenfold recommends PDF exports containing text over scanned scripts where possible.";

std::optional<std::string> check_pdf_import_task(PdfImportJobs& imports, PdfInspectionJobs& inspections,
                                                 const std::string& import_job_id,
                                                 std::optional<std::string> inspection_job_id);

base::Result<void, std::string> optimize_pdf_for_import(PdfImportJobs& imports, PdfOptimizationJobs& jobs,
                                                        const std::string& calling_window,
                                                        const std::string& import_job_id, const std::string& file_name,
                                                        const OptimizationContext& context);

}  // namespace wrenfold
