/*
 * Keeps imported PDFs in memory under generated ids, in a mutex-guarded map with a running total
 * of the bytes held. Each buffer is immutable and shared, so callers leave the lock with a
 * reference, not a copy. Whatever adds, swaps or erases a job adjusts the total under the same
 * lock. A separate slot hands over one path, once.
 */
#include "app/pdf/jobs/pdf_import_jobs.hpp"

namespace wrenfold {

std::string PdfImportJobs::create(std::vector<std::uint8_t> bytes, std::optional<std::string> window_label) {
  // The buffer is wrapped before the lock is taken, so the allocation does not hold up other
  // callers.
  auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  std::lock_guard lock(mutex_);
  std::string id = "pdf-import-" + std::to_string(next_id_.fetch_add(1));
  bytes_held_ += shared->size();
  jobs_[id] = Job{std::move(shared), std::move(window_label)};
  return id;
}

PdfBytes PdfImportJobs::get(const std::string& id) const {
  std::lock_guard lock(mutex_);
  const auto job = jobs_.find(id);
  return job == jobs_.end() ? nullptr : job->second.bytes;
}

// The caller must hold mutex_, which is not recursive. The size is read before the erase, which
// may free the bytes.
void PdfImportJobs::forget(std::map<std::string, Job>::iterator job) {
  bytes_held_ -= job->second.bytes->size();
  jobs_.erase(job);
}

PdfBytes PdfImportJobs::consume(const std::string& id) {
  PdfBytes bytes;
  std::lock_guard lock(mutex_);
  if (const auto job = jobs_.find(id); job != jobs_.end()) bytes = job->second.bytes, forget(job);
  return bytes;
}

void PdfImportJobs::replace(const std::string& id, std::vector<std::uint8_t> bytes) {
  replace(id, std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)));
}

void PdfImportJobs::replace(const std::string& id, PdfBytes shared) {
  PdfBytes released;  // freed outside the lock
  std::lock_guard lock(mutex_);
  const auto job = jobs_.find(id);
  if (job == jobs_.end()) return;  // cleared meanwhile: the dialogue is gone, nobody would clear it again
  bytes_held_ -= job->second.bytes->size();
  released = std::exchange(job->second.bytes, std::move(shared));
  bytes_held_ += job->second.bytes->size();
}

void PdfImportJobs::clear(const std::string& id) {
  std::lock_guard lock(mutex_);
  if (const auto job = jobs_.find(id); job != jobs_.end()) forget(job);
}

void PdfImportJobs::expire_window(const std::string& window_label) {
  std::lock_guard lock(mutex_);
  for (auto job = jobs_.begin(); job != jobs_.end();) {
    // Taken before the erase, which invalidates job. A job without a window label matches no label
    // and stays.
    const auto next = std::next(job);
    if (job->second.window_label == window_label) forget(job);
    job = next;
  }
}

std::uint64_t PdfImportJobs::bytes_held() const {
  std::lock_guard lock(mutex_);
  return bytes_held_;
}

PdfImportJobs& pdf_import_jobs() {
  static PdfImportJobs jobs;
  return jobs;
}

void PendingPdfImportPath::set(std::string path) {
  std::lock_guard lock(mutex_);
  path_ = std::move(path);
}

// Reading empties the slot: a second take() gives nullopt until the next set().
std::optional<std::string> PendingPdfImportPath::take() {
  std::lock_guard lock(mutex_);
  return std::exchange(path_, std::nullopt);
}

PendingPdfImportPath& pending_pdf_import_path() {
  static PendingPdfImportPath pending;
  return pending;
}

}  // namespace wrenfold
