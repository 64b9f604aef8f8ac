// The cached-value queue of the container store: values read from records that were never
// decoded into states (the JSON reads of an imported document) are kept beside their records,
// counted, and given back in clock order when the queue holds more than its count limit or its
// values more than its byte limit.
//
//   kelm::ValueCache cache;
//   slot.cached.value = std::move(lazy);                                 // a read decoded it
//   cache.touch(idx, slot.cached, limits, [&](kelm::ContainerIdx i) { return find(i); });
//
// A value read while queued gets a second chance (`referenced`); a value whose container was
// decoded, replaced or dropped meanwhile leaves the queue when it is met. Our store keeps a
// container's record in its slot instead of a separate key-value table, so eviction drops the
// cached value and keeps the record, where a store over a table drops the whole wrapper: the
// memory given back is the same, and the record must stay since nothing else holds it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "kelm/arena/container_idx.hpp"
#include "kelm/container_state/lazy_value.hpp"

namespace kelm {

// The document configuration's two limits: at most `count` queued values and at most `bytes`
// bytes of them (-1: no limit). Read at every check.
struct ValueCacheLimits {
  std::atomic<std::int64_t> count = 2048;
  std::atomic<std::int64_t> bytes = -1;
  std::uint64_t max_count() const { return static_cast<std::uint64_t>(count.load()); }
  std::uint64_t max_bytes() const { return static_cast<std::uint64_t>(bytes.load()); }
};

// A slot's cached value and its place in the queue.
struct CachedValue {
  std::optional<LazyValue> value;
  std::uint64_t counted_size = 0;  // what the queue's total holds for it
  bool queued = false;
  bool referenced = false;
};

class ValueCache {
 public:
  // Finds the cached value of a held container; null for one the store no longer holds.
  using Find = std::function<CachedValue*(ContainerIdx)>;

  // After a read: re-measures the value, queues it on first counting (or marks it referenced),
  // and evicts while the limits are exceeded.
  void touch(ContainerIdx idx, CachedValue& cached, const ValueCacheLimits& limits, const Find& find);
  // Evicts from the front while more than max_count values are queued, or any while their total
  // exceeds max_bytes. The queue length when nothing was evicted, else 0.
  std::size_t evict(std::uint64_t max_count, std::uint64_t max_bytes, const Find& find);
  // The value goes (its container is decoded, replaced or dropped); its size leaves the total and
  // its queue entry, if any, is passed over when met.
  void forget(CachedValue& cached);

  std::uint64_t cached_bytes() const { return cached_bytes_; }
  std::size_t queue_size() const { return queue_.size(); }
  // A value was given back since the last mark (the store's load_all).
  bool evicted_since_mark() const { return evicted_since_mark_; }
  void mark() { evicted_since_mark_ = false; }
  void clear() {
    queue_.clear();
    cached_bytes_ = 0;
    evicted_since_mark_ = false;
  }

 private:
  std::deque<ContainerIdx> queue_;
  std::uint64_t cached_bytes_ = 0;
  bool evicted_since_mark_ = false;
};

}  // namespace kelm
