// The decoded container states of every live document of the web build under one budget. The
// states are a cache: a document gives them back (compact_state) and decodes them again from
// their records on the next use, so reclaiming loses nothing.
//
//   kelm::DocMemoryRegistry& all = kelm::DocMemoryRegistry::global();
//   kelm::RegisteredDoc entry(all, doc);        // listed while entry lives
//   all.set_budget(64 << 20);
//   bool under = all.try_reclaim_to_budget();   // largest documents first
//
// Design:
// - Documents register themselves while they live (the web build's KelmDoc does); the registry
//   holds no ownership. The budget is one module-wide number of bytes, 0 for none, and is only
//   consulted when asked: nothing is reclaimed on its own.
// - Bytes are each document's state_memory(), the engine's estimate of its decoded states.
// - reclaim gives back every decoded state of every document (one plain pass each, to nothing)
//   and answers the bytes the estimates fell by.
// - try_reclaim_to_budget stops as soon as the total is within the budget: the largest document
//   first, each compacted only as far as the excess asks, then the next. It answers whether the
//   total got there (true with no budget); states a document must keep (an open transaction's)
//   can keep it above.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace kelm {

class KelmDoc;

struct DocMemoryStats {
  std::uint64_t budget = 0;
  std::vector<std::uint64_t> document_bytes;  // in the order the documents registered
  std::uint64_t state_bytes = 0;              // their sum
};

class DocMemoryRegistry {
 public:
  static DocMemoryRegistry& global();

  void add(const KelmDoc* doc);
  void remove(const KelmDoc* doc);

  std::uint64_t budget() const;
  void set_budget(std::uint64_t bytes);
  DocMemoryStats stats() const;
  std::uint64_t reclaim();
  bool try_reclaim_to_budget();

 private:
  mutable std::mutex mutex_;
  std::vector<const KelmDoc*> docs_;
  std::uint64_t budget_ = 0;
};

// A document listed in a registry for as long as this lives.
class RegisteredDoc {
 public:
  RegisteredDoc(DocMemoryRegistry& registry, const KelmDoc& doc) : registry_(registry), doc_(&doc) { registry_.add(doc_); }
  ~RegisteredDoc() { registry_.remove(doc_); }
  RegisteredDoc(const RegisteredDoc&) = delete;
  RegisteredDoc& operator=(const RegisteredDoc&) = delete;

 private:
  DocMemoryRegistry& registry_;
  const KelmDoc* doc_;
};

}  // namespace kelm
