// Pending PDF imports: the core holds a chosen PDF while the import dialogue decides what to do
// with it, and later commands name it by its id ("pdf-import-0", "pdf-import-1", …).
//
//   auto id = pdf_import_jobs().create(std::move(bytes), "Document:1-Pdf");
//   auto bytes = pdf_import_jobs().get(*id);    // shared, immutable; the job stays
//   pdf_import_jobs().expire_window("Document:1-Pdf");   // the window closed: its jobs go
//
// Readers take their reference under the lock and work on the bytes after it, so replacing a
// job never disturbs a reader holding the old bytes.
//
// There is no limit on the number of jobs or on their size. Departures, each for a fault of a
// table without expiry:
// - A window that closes takes its jobs with it. The dialogue clears its job when it is reset or
//   closed, but a window closed under it (the document closed, the window's process gone) never
//   does, and its PDF would stay in memory until the program ends.
// - A replace finds only a job still pending: an optimisation that ends after its dialogue
//   cleared the job would otherwise bring the bytes back with nobody left to clear them.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace wrenfold {

using PdfBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

class PdfImportJobs {
 public:
  // The window that opened the import, when there is one: its jobs expire with it. The new id.
  std::string create(std::vector<std::uint8_t> bytes, std::optional<std::string> window_label = std::nullopt);
  PdfBytes get(const std::string& id) const;
  PdfBytes consume(const std::string& id);
  // Only a job still pending is replaced: one cleared meanwhile stays cleared.
  void replace(const std::string& id, std::vector<std::uint8_t> bytes);
  void replace(const std::string& id, PdfBytes bytes);
  void clear(const std::string& id);
  void expire_window(const std::string& window_label);
  std::uint64_t bytes_held() const;

 private:
  struct Job {
    PdfBytes bytes;
    std::optional<std::string> window_label;
  };
  void forget(std::map<std::string, Job>::iterator job);

  std::atomic<std::uint64_t> next_id_{0};
  mutable std::mutex mutex_;
  std::map<std::string, Job> jobs_;
  std::uint64_t bytes_held_ = 0;
};

// The process-wide table.
PdfImportJobs& pdf_import_jobs();

// The path of a PDF the program was asked to open, until the welcome window's import takes it.
class PendingPdfImportPath {
 public:
  void set(std::string path);
  std::optional<std::string> take();

 private:
  std::mutex mutex_;
  std::optional<std::string> path_;
};

PendingPdfImportPath& pending_pdf_import_path();

}  // namespace wrenfold
