// The words of the last few PDFs read, so that a migration does not extract again what the
// import dialog's scans have just read (the current script and the chosen one), with the same
// bytes (kept for the comparison, so only PDFs of up to 16 MB are kept: a larger one, mostly
// a scanned script with little text, is read again). Shared by the blocking pool's threads.
//
//   page_text(cache, bytes, &progress, &cancel)   the pages' lines, found or extracted and kept
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "app/pdf/jobs/pdf_import_jobs.hpp"
#include "app/pdf/text/pdf_text_scan.hpp"
#include "base/result.hpp"

namespace wrenfold {

using PageLines = std::vector<std::vector<ExtractedLine>>;

class PageTextCache {
 public:
  static constexpr std::size_t kMaxPdfBytes = 16u << 20;

  explicit PageTextCache(std::size_t capacity) : capacity_(capacity) {}

  // The lines of a PDF with these very bytes, or null.
  std::shared_ptr<const PageLines> find(const std::vector<std::uint8_t>& bytes);
  // Keeps them as the most recent, letting the least recent go beyond the capacity; a PDF
  // over kMaxPdfBytes is not kept.
  void keep(PdfBytes bytes, std::shared_ptr<const PageLines> lines);

 private:
  struct Entry {
    PdfBytes bytes;
    std::shared_ptr<const PageLines> lines;
  };
  std::mutex mutex_;
  std::size_t capacity_;
  std::list<Entry> entries_;  // most recent first
};

// The process's cache: a dialog's two scripts and one more.
PageTextCache& page_text_cache();

// Progress is reported once, at the end, for lines that were found.
base::Result<std::shared_ptr<const PageLines>, std::string> page_text(PageTextCache& cache, const PdfBytes& bytes,
                                                                     const PageProgress* progress,
                                                                     const std::atomic<bool>* cancel);

}  // namespace wrenfold
