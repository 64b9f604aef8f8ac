/*
 * Keeps raw document pointers and a byte budget behind one mutex. Both reclaiming calls shrink
 * documents through give_back, which compares estimates taken before and after compaction. The
 * mutex stays held meanwhile, so nothing called from there may re-enter the same registry.
 */
#include "kelm/wasm/memory_budget.hpp"

#include <algorithm>

#include "kelm/doc/kelm_doc.hpp"

namespace kelm {

DocMemoryRegistry& DocMemoryRegistry::global() {
  static DocMemoryRegistry registry;
  return registry;
}

void DocMemoryRegistry::add(const KelmDoc* doc) {
  std::lock_guard lock(mutex_);
  docs_.push_back(doc);
}

void DocMemoryRegistry::remove(const KelmDoc* doc) {
  std::lock_guard lock(mutex_);
  // Erases every match, so one remove undoes repeated adds; an unlisted pointer changes nothing.
  docs_.erase(std::remove(docs_.begin(), docs_.end(), doc), docs_.end());
}

std::uint64_t DocMemoryRegistry::budget() const {
  std::lock_guard lock(mutex_);
  return budget_;
}

void DocMemoryRegistry::set_budget(std::uint64_t bytes) {
  std::lock_guard lock(mutex_);
  budget_ = bytes;
}

DocMemoryStats DocMemoryRegistry::stats() const {
  std::lock_guard lock(mutex_);
  DocMemoryStats out{budget_, {}, 0};
  for (const KelmDoc* doc : docs_) {
    out.document_bytes.push_back(doc->state_memory());
    out.state_bytes += out.document_bytes.back();
  }
  return out;
}

namespace {

// Compacts doc towards target; the bytes its estimate fell by.
std::uint64_t give_back(const KelmDoc& doc, std::uint64_t target) {
  const std::uint64_t before = doc.state_memory();
  doc.compact_state(target, {}, CompactionMode::Plain);
  const std::uint64_t after = doc.state_memory();
  // An estimate that grew counts as 0, since the unsigned subtraction would wrap.
  return before > after ? before - after : 0;
}

}  // namespace

std::uint64_t DocMemoryRegistry::reclaim() {
  std::lock_guard lock(mutex_);
  std::uint64_t freed = 0;
  for (const KelmDoc* doc : docs_) freed += give_back(*doc, 0);
  return freed;
}

bool DocMemoryRegistry::try_reclaim_to_budget() {
  std::lock_guard lock(mutex_);
  if (budget_ == 0) return true;
  std::vector<std::pair<std::uint64_t, const KelmDoc*>> by_size;
  std::uint64_t total = 0;
  for (const KelmDoc* doc : docs_) {
    by_size.emplace_back(doc->state_memory(), doc);
    total += by_size.back().first;
  }
  // Equal sizes keep their registration order.
  std::stable_sort(by_size.begin(), by_size.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [bytes, doc] : by_size) {
    if (total <= budget_) break;
    const std::uint64_t excess = total - budget_;
    // Sizes 100 and 30 with budget 80: the excess is 50, so the first gets target 50; reaching it
    // leaves 80 and ends the loop. Any shortfall passes to the next document.
    total -= give_back(*doc, bytes > excess ? bytes - excess : 0);
  }
  return total <= budget_;
}

}  // namespace kelm
