/*
 * Connects the import job table to the scan and the optimiser: the bytes are looked up by job id,
 * and the outcome is returned as a notice or stored back under the same id. Each run registers its
 * own job before scanning, because the scan polls that job's cancel flag.
 */
#include "app/pdf/optimization/pdf_optimization_commands.hpp"

#include "app/pdf/jobs/pdf_log.hpp"

namespace wrenfold {

// An unknown import job, a failed scan, a cancelled scan and a PDF without large images all give
// nothing; the first two also leave an error in the log.
std::optional<std::string> check_pdf_import_task(PdfImportJobs& imports, PdfInspectionJobs& inspections,
                                                 const std::string& import_job_id,
                                                 std::optional<std::string> inspection_job_id) {
  PdfBytes bytes = imports.get(import_job_id);
  if (!bytes) {
    pdf_optimization_log()->error("[pdf-optimization] Import check failed: unknown job {}", import_job_id);
    return std::nullopt;
  }
  const PdfInspectionJob inspection = inspections.register_job(std::move(inspection_job_id));
  // The scan borrows the flag by address, so the inspection has to stay in scope until the scan
  // returns.
  const auto scan = scan_pdf_images(std::move(bytes), &inspection.cancel_flag());
  if (!scan) {
    pdf_optimization_log()->error("[pdf-optimization] Import check inspection failed: {}", scan.error());
    return std::nullopt;
  }
  if (scan->candidates.empty()) return std::nullopt;
  return std::string(kScannedScriptNotice);
}

base::Result<void, std::string> optimize_pdf_for_import(PdfImportJobs& imports, PdfOptimizationJobs& jobs,
                                                        const std::string& calling_window,
                                                        const std::string& import_job_id, const std::string& file_name,
                                                        const OptimizationContext& context) {
  PdfBytes bytes = imports.get(import_job_id);
  if (!bytes) return base::Err("PDF import job not found: " + import_job_id);
  const PdfOptimizationJob job = jobs.start(calling_window, file_name, std::string("pdf_import_modal"));
  report_pdf_optimization_progress(job, "Scanning", 0, 0, context.events);
  {
    // The run's own handle: dropping it once the result is stored ends the job's cancellability.
    const PdfOptimizationJob run = job.share();
    // A failed or cancelled run hands back the original bytes, so the result is stored without a
    // test and the command still succeeds.
    auto kept = optimize_pdf(run, std::move(bytes), context);
    imports.replace(import_job_id, std::move(kept));
  }
  report_pdf_optimization_progress(job, job.cancelled() ? "Cancelled" : "Finished", 0, 0, context.events);
  return {};
}

}  // namespace wrenfold
