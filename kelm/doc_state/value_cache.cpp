/*
 * Keeps a queue of container indexes and a running byte total in step with values that live in the
 * caller's slots. touch settles a slot's size against the total before evict compares it with the
 * limits, and evict reaches slots only through find.
 */
#include "kelm/doc_state/value_cache.hpp"

#include "kelm/core/size_estimate.hpp"

namespace kelm {

namespace {

std::uint64_t saturating_sub(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

}  // namespace

void ValueCache::touch(ContainerIdx idx, CachedValue& cached, const ValueCacheLimits& limits, const Find& find) {
  const std::uint64_t old_size = cached.counted_size;
  const std::uint64_t new_size = cached.value ? lazy_value_estimate(*cached.value) : 0;
  cached.counted_size = new_size;
  if (cached.value) {
    if (cached.queued) {
      cached.referenced = true;
    } else {
      cached.queued = cached.referenced = true;
      queue_.push_back(idx);
    }
  }
  cached_bytes_ = saturating_add(saturating_sub(cached_bytes_, old_size), new_size);
  if (new_size != 0) evict(limits.max_count(), limits.max_bytes(), find);
}

std::size_t ValueCache::evict(std::uint64_t max_count, std::uint64_t max_bytes, const Find& find) {
  bool evicted = false;
  // A limit of -1 arrives here as the largest unsigned value, so its half of the condition never
  // holds. A referenced value costs one extra pass.
  while (queue_.size() > max_count || (!queue_.empty() && cached_bytes_ > max_bytes)) {
    const ContainerIdx idx = queue_.front();
    queue_.pop_front();
    CachedValue* cached = find(idx);
    // No size can be subtracted without a slot, so forget must run before a container is dropped.
    if (!cached) continue;
    if (cached->value && cached->referenced) {
      cached->referenced = false;
      queue_.push_back(idx);
      continue;
    }
    if (cached->value) evicted = true;
    cached->queued = false;
    cached->value.reset();
    cached_bytes_ = saturating_sub(cached_bytes_, cached->counted_size);
    cached->counted_size = 0;
  }
  evicted_since_mark_ = evicted_since_mark_ || evicted;
  return evicted ? 0 : queue_.size();
}

void ValueCache::forget(CachedValue& cached) {
  cached.value.reset();
  cached_bytes_ = saturating_sub(cached_bytes_, cached.counted_size);
  cached.counted_size = 0;
}

}  // namespace kelm
