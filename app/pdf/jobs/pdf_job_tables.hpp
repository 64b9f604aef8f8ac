// Running PDF work with an identity and a cancel flag: optimisation jobs ("pdf-optimization-N",
// tied to the window that started them, which alone may cancel them) and inspections (the import
// check, the text scan, the cue migration; ids chosen by the web interface or
// "pdf-inspection-N").
//
//   PdfOptimizationJob job = optimization_jobs.start("Document:1-Pdf", "script.pdf", "pdf_import_modal");
//   PdfOptimizationJob second = job.share();      // both handles name one job
//   report_pdf_optimization_progress(job, "Optimizing", 1, 3, sink);
//   optimization_jobs.cancel("Document:1-Pdf", job.id(), sink);
//   // the job leaves the table when the first of its handles is dropped
//
//   PdfInspectionJob scan = inspection_jobs.register_job(std::nullopt);   // "pdf-inspection-0"
//   inspection_jobs.cancel(scan.id());            // unknown ids are ignored
//
// A departure: dropping an inspection's handle removes its entry only while the entry is still
// its own. A second inspection registered under the same id replaces the first one's flag; were
// the first one's end to remove the entry, a cancel of that id would no longer reach the second,
// which would run on to its end.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/pdf/jobs/pdf_events.hpp"
#include "base/result.hpp"

namespace wrenfold {

using CancelFlag = std::shared_ptr<std::atomic<bool>>;

class PdfOptimizationJobs;

class PdfOptimizationJob {
 public:
  PdfOptimizationJob(PdfOptimizationJob&& other) noexcept = default;
  PdfOptimizationJob& operator=(PdfOptimizationJob&&) = delete;
  ~PdfOptimizationJob();

  PdfOptimizationJob share() const { return PdfOptimizationJob(*this); }
  const std::string& id() const { return state_->id; }
  const std::string& window_label() const { return state_->window_label; }
  const std::string& file_name() const { return state_->file_name; }
  const std::optional<std::string>& source() const { return state_->source; }
  const std::atomic<bool>& cancel_flag() const { return *state_->cancel; }
  bool cancelled() const { return state_->cancel->load(); }

 private:
  friend class PdfOptimizationJobs;
  struct State {
    std::string id, window_label, file_name;
    std::optional<std::string> source;
    CancelFlag cancel;
    PdfOptimizationJobs* table;
  };
  explicit PdfOptimizationJob(std::shared_ptr<const State> state) : state_(std::move(state)) {}
  PdfOptimizationJob(const PdfOptimizationJob&) = default;
  std::shared_ptr<const State> state_;
};

class PdfOptimizationJobs {
 public:
  PdfOptimizationJob start(std::string window_label, std::string file_name, std::optional<std::string> source);
  // Sets the flag of a job of the calling window and tells it "Cancelling".
  base::Result<void, std::string> cancel(const std::string& calling_window, const std::string& job_id,
                                         const PdfEventSink& sink);
  bool running(const std::string& job_id) const;

 private:
  friend class PdfOptimizationJob;
  void remove(const std::string& job_id);
  std::atomic<std::uint64_t> next_id_{0};
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const PdfOptimizationJob::State>> jobs_;
};

// Builds the "PdfOptimizationProgress" payload and emits it to the job's window; a lost event
// is logged and the run goes on.
void report_pdf_optimization_progress(const PdfOptimizationJob& job, const std::string& phase,
                                      std::uint64_t completed, std::uint64_t total, const PdfEventSink& sink);

class PdfInspectionJobs;

class PdfInspectionJob {
 public:
  PdfInspectionJob(PdfInspectionJob&& other) noexcept : table_(other.table_), id_(std::move(other.id_)), cancel_(std::move(other.cancel_)) {
    other.table_ = nullptr;
  }
  PdfInspectionJob& operator=(PdfInspectionJob&&) = delete;
  ~PdfInspectionJob();
  const std::string& id() const { return id_; }
  const std::atomic<bool>& cancel_flag() const { return *cancel_; }
  bool cancelled() const { return cancel_->load(); }

 private:
  friend class PdfInspectionJobs;
  PdfInspectionJob(PdfInspectionJobs* table, std::string id, CancelFlag cancel)
      : table_(table), id_(std::move(id)), cancel_(std::move(cancel)) {}
  PdfInspectionJobs* table_;
  std::string id_;
  CancelFlag cancel_;
};

class PdfInspectionJobs {
 public:
  PdfInspectionJob register_job(std::optional<std::string> id);
  void cancel(const std::string& id);
  bool registered(const std::string& id) const;

 private:
  friend class PdfInspectionJob;
  void remove(const std::string& id, const CancelFlag& flag);
  std::atomic<std::uint64_t> next_id_{0};
  mutable std::mutex mutex_;
  std::map<std::string, CancelFlag> jobs_;
};

// The process-wide tables.
PdfOptimizationJobs& pdf_optimization_jobs();
PdfInspectionJobs& pdf_inspection_jobs();

}  // namespace wrenfold
