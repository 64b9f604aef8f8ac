// The bookkeeping of the container store's compaction pass: the pass and access epochs, the
// sweep cursor, the eviction log and the protection map, each a bounded map with the FIFO of its
// insertions.
//
//   kelm::CompactionBook book;
//   book.protection.raise(idx, book.pass_epoch + 16);   // kept decoded for 16 passes
//   book.note_reload(idx);   // a state decoded again soon after eviction is protected
//
// The pass itself is DocumentState::compact (compaction.cpp). The store is a hash map, not
// pages of slots: the sweep walks the held containers in arena-index order and the cursor is an
// arena index, so repeated passes spread over the whole store just the same. There is no page
// whose slot storage could shrink; an eviction frees the decoded state and keeps (or writes) its
// record, which the estimate leaves out as a key-value table's content.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>

#include "kelm/arena/container_idx.hpp"

namespace kelm {

// Adaptive (0) gives containers in use three sweeps of chances; plain (1) one.
enum class CompactionMode : std::uint8_t { Adaptive = 0, Plain = 1 };

struct CompactionOutcome {
  std::uint64_t freed_bytes = 0;
  // The last sweep met a protected container.
  bool blocked_by_protection = false;
  // A container came back within a few passes of its eviction since the previous pass.
  bool thrash_detected = false;
  friend bool operator==(const CompactionOutcome&, const CompactionOutcome&) = default;
};

// Container -> pass epoch, at most kMaxEntries entries; the FIFO of insertions decides which
// entry goes first and is cleared of stale entries when it passes kMaxQueue.
class EpochLog {
 public:
  static constexpr std::size_t kMaxEntries = 512;
  static constexpr std::size_t kMaxQueue = 1024;

  // The larger of the held and the new epoch (protection).
  void raise(ContainerIdx idx, std::uint64_t epoch) { insert(idx, epoch, true); }
  // The new epoch (the eviction log).
  void record(ContainerIdx idx, std::uint64_t epoch) { insert(idx, epoch, false); }
  std::optional<std::uint64_t> get(ContainerIdx idx) const;
  std::optional<std::uint64_t> take(ContainerIdx idx);
  void erase(ContainerIdx idx) { map_.erase(idx); }
  template <class Pred>
  void erase_if(Pred expired) {
    for (auto it = map_.begin(); it != map_.end();) it = expired(it->second) ? map_.erase(it) : std::next(it);
  }
  bool empty() const { return map_.empty(); }
  std::size_t size() const { return map_.size(); }
  std::size_t queue_size() const { return queue_.size(); }
  void clear() {
    map_.clear();
    queue_.clear();
  }

 private:
  void insert(ContainerIdx idx, std::uint64_t epoch, bool keep_larger);
  bool current(const std::pair<ContainerIdx, std::uint64_t>& entry) const;

  std::unordered_map<ContainerIdx, std::uint64_t> map_;
  std::deque<std::pair<ContainerIdx, std::uint64_t>> queue_;
};

struct CompactionBook {
  // A reload this many passes after eviction counts as thrashing; protection then lasts this long.
  static constexpr std::uint64_t kThrashWindow = 4;
  static constexpr std::uint64_t kProtectionSpan = 16;
  // Eviction-log entries this old are forgotten.
  static constexpr std::uint64_t kEvictionLogAge = 5;

  EpochLog eviction_log;
  EpochLog protection;
  std::uint64_t sweep_cursor = 0;
  // Passes that did work.
  std::uint64_t pass_epoch = 0;
  // Advanced by every transaction the state begins and every batch it applies: containers
  // stamped with the current one are in use.
  std::uint64_t access_epoch = 1;
  bool thrash_detected = false;
  // A pass gave a state back since the store's load_all last ran.
  bool evicted_since_load_all = false;

  void advance_access_epoch() { access_epoch += access_epoch != std::numeric_limits<std::uint64_t>::max(); }
  // A container's state decoded again from its record.
  void note_reload(ContainerIdx idx);
  // Back to a new store's book.
  void reset() { *this = CompactionBook{}; }
};

}  // namespace kelm
