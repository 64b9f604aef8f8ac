/*
 * Tracks running PDF work in two mutex-guarded tables, so that a cancel naming an id can reach
 * work on another thread. Starting or registering returns a handle that shares one atomic flag
 * with the table entry; cancel only sets it, and the work has to read it and stop by itself.
 * Dropping a handle calls back into its table, so the table must outlive its handles.
 */
#include "app/pdf/jobs/pdf_job_tables.hpp"

#include "app/pdf/jobs/pdf_log.hpp"

#include "common/events/event_payloads.hpp"
#include "common/json/record_codec.hpp"
#include "common/frontend_events/frontend_event.hpp"

namespace wrenfold {

namespace {

constexpr std::string_view kProgressEvent = frontend_event_name(FrontendEvent::PdfOptimizationProgress);

std::string progress_payload(const std::string& id, const std::string& file_name, const std::string& phase,
                             std::uint64_t completed, std::uint64_t total, const std::optional<std::string>& source) {
  return json::write_json_text(PdfOptimizationProgress{id, file_name, phase, completed, total, source});
}

}  // namespace

// A moved-from handle has a null state_ and removes nothing. Each handle made by share() calls
// remove() too, but erasing an absent id does nothing.
PdfOptimizationJob::~PdfOptimizationJob() {
  if (state_) state_->table->remove(state_->id);
}

PdfOptimizationJob PdfOptimizationJobs::start(std::string window_label, std::string file_name,
                                              std::optional<std::string> source) {
  auto state = std::make_shared<const PdfOptimizationJob::State>(PdfOptimizationJob::State{
      "pdf-optimization-" + std::to_string(next_id_.fetch_add(1)), std::move(window_label), std::move(file_name),
      std::move(source), std::make_shared<std::atomic<bool>>(false), this});
  std::lock_guard lock(mutex_);
  jobs_[state->id] = state;
  return PdfOptimizationJob(std::move(state));
}

void PdfOptimizationJobs::remove(const std::string& job_id) {
  std::lock_guard lock(mutex_);
  jobs_.erase(job_id);
}

bool PdfOptimizationJobs::running(const std::string& job_id) const {
  std::lock_guard lock(mutex_);
  return jobs_.count(job_id) != 0;
}

// The lock is held through the sink call, so the entry cannot be erased while its state is in use.
// The sink must therefore not call into this table, or drop one of its handles, on the same
// thread.
base::Result<void, std::string> PdfOptimizationJobs::cancel(const std::string& calling_window,
                                                            const std::string& job_id, const PdfEventSink& sink) {
  std::lock_guard lock(mutex_);
  const auto job = jobs_.find(job_id);
  if (job == jobs_.end()) return base::Err(std::string("PDF optimization is no longer running"));
  const auto& state = *job->second;
  if (state.window_label != calling_window)
    return base::Err(std::string("PDF optimization belongs to a different window"));
  // Set before the event is sent, so the job is cancelled even when the call returns an error
  // about reporting it.
  state.cancel->store(true);
  auto sent = sink(calling_window, std::string(kProgressEvent), progress_payload(job_id, state.file_name, "Cancelling", 0, 0, state.source));
  if (!sent) return base::Err("Could not report PDF cancellation: " + sent.error());
  return {};
}

void report_pdf_optimization_progress(const PdfOptimizationJob& job, const std::string& phase,
                                      std::uint64_t completed, std::uint64_t total, const PdfEventSink& sink) {
  auto sent = sink(job.window_label(), std::string(kProgressEvent),
                   progress_payload(job.id(), job.file_name(), phase, completed, total, job.source()));
  if (!sent) pdf_optimization_log()->error("[pdf-optimization] Could not report progress: {}", sent.error());
}

// The move constructor nulls table_, so a moved-from handle leaves the entry to its new owner.
PdfInspectionJob::~PdfInspectionJob() {
  if (table_) table_->remove(id_, cancel_);
}

PdfInspectionJob PdfInspectionJobs::register_job(std::optional<std::string> id) {
  std::string key = id ? std::move(*id) : "pdf-inspection-" + std::to_string(next_id_.fetch_add(1));
  auto flag = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard lock(mutex_);
  // Overwrites an entry under the same id; the earlier handle keeps its own flag, which cancel()
  // no longer reaches.
  jobs_[key] = flag;
  return PdfInspectionJob(this, std::move(key), std::move(flag));
}

void PdfInspectionJobs::cancel(const std::string& id) {
  std::lock_guard lock(mutex_);
  if (const auto job = jobs_.find(id); job != jobs_.end()) job->second->store(true);
}

bool PdfInspectionJobs::registered(const std::string& id) const {
  std::lock_guard lock(mutex_);
  return jobs_.count(id) != 0;
}

// The comparison is of pointers, not of flag values: two uncancelled jobs both hold false, and
// comparing values would let one erase the other's entry.
void PdfInspectionJobs::remove(const std::string& id, const CancelFlag& flag) {
  std::lock_guard lock(mutex_);
  // A later registration under the same id keeps its entry.
  if (const auto job = jobs_.find(id); job != jobs_.end() && job->second == flag) jobs_.erase(job);
}

PdfOptimizationJobs& pdf_optimization_jobs() {
  static PdfOptimizationJobs jobs;
  return jobs;
}

PdfInspectionJobs& pdf_inspection_jobs() {
  static PdfInspectionJobs jobs;
  return jobs;
}

}  // namespace wrenfold
