/*
 * Stores extracted page lines under a PDF's whole content, with a read-through function on top.
 * page_text asks the cache first, extracts on a miss while the mutex is free, and keeps the result
 * if extraction succeeded. The lines are shared and const, so a caller's pointer stays good after
 * its entry is dropped.
 */
#include "app/pdf/migration/page_text_cache.hpp"

#include <algorithm>

namespace wrenfold {

std::shared_ptr<const PageLines> PageTextCache::find(const std::vector<std::uint8_t>& bytes) {
  std::lock_guard lock(mutex_);
  auto same = [&](const Entry& e) { return e.bytes.get() == &bytes || *e.bytes == bytes; };
  auto it = std::find_if(entries_.begin(), entries_.end(), same);
  if (it == entries_.end()) return nullptr;
  // splice relinks the node without copying it and leaves `it` valid, so the return below can
  // still read through it.
  entries_.splice(entries_.begin(), entries_, it);
  return it->lines;
}

void PageTextCache::keep(PdfBytes bytes, std::shared_ptr<const PageLines> lines) {
  if (bytes->size() > kMaxPdfBytes) return;
  std::lock_guard lock(mutex_);
  // Two threads may both miss on one PDF and both extract it; the later one replaces the earlier
  // entry here.
  std::erase_if(entries_, [&](const Entry& e) { return *e.bytes == *bytes; });
  entries_.push_front(Entry{std::move(bytes), std::move(lines)});
  while (entries_.size() > capacity_) entries_.pop_back();
}

PageTextCache& page_text_cache() {
  static PageTextCache cache(3);
  return cache;
}

base::Result<std::shared_ptr<const PageLines>, std::string> page_text(PageTextCache& cache, const PdfBytes& bytes,
                                                                     const PageProgress* progress,
                                                                     const std::atomic<bool>* cancel) {
  if (auto found = cache.find(*bytes)) {
    if (progress && *progress) (*progress)(found->size(), found->size());
    return found;
  }
  auto lines = extract_pdf_page_text(*bytes, progress, cancel);
  if (!lines) return base::Err(std::move(lines).error());
  auto kept = std::make_shared<const PageLines>(std::move(*lines));
  cache.keep(bytes, kept);
  return kept;
}

}  // namespace wrenfold
