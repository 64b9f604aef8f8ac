/*
 * Keeps decoded blocks in memory under a weight budget and drops the least recently used ones
 * first. Copies of a cache handle share one Inner, which holds the budget, the lazily built
 * WeightedCache and an optional parent. get_block works on the cache it is called on and does not
 * look at the parent, so deferring to one goes through effective(). A WeightedCache fixes its
 * capacity when built, so a changed budget clears it and the next get_block builds a new one.
 */
#include "kelm/kvstore/block_cache.hpp"

#include <algorithm>

namespace kelm {

namespace {

struct Key {
  std::uint64_t table;
  std::size_t block;
  bool operator==(const Key&) const = default;
};
struct KeyHash {
  std::size_t operator()(const Key& k) const {
    return static_cast<std::size_t>(k.table * 0x9E3779B97F4A7C15ULL ^ (k.block + 0x632BE59BD9B4E019ULL));
  }
};

// A block weighs its data length (the entries of a normal block, the value of a large one);
// nothing weighs less than 1.
std::uint64_t weight_of(const Block& block) { return std::max<std::uint64_t>(1, block.data_len()); }

// Least-recently-used by weight.
struct WeightedCache {
  explicit WeightedCache(std::uint64_t capacity, std::size_t expected) : capacity(capacity) {
    index.reserve(expected);
  }
  std::uint64_t capacity;
  std::uint64_t weight = 0;
  std::list<std::pair<Key, BlockPtr>> order;  // most recent first
  std::unordered_map<Key, std::list<std::pair<Key, BlockPtr>>::iterator, KeyHash> index;

  BlockPtr find(const Key& key) {
    auto it = index.find(key);
    if (it == index.end()) return nullptr;
    // splice relinks the node without copying it, so the iterator held in index stays valid.
    order.splice(order.begin(), order, it->second);
    return it->second->second;
  }
  // The key must not be present yet; get_block ensures this by calling find first under the same
  // lock. Eviction runs from the back: with capacity 100 and a block of 60 held, adding 50 gives
  // 110, drops the 60 and leaves 50. The new block itself stays, since alone it weighs no more
  // than capacity.
  void insert(const Key& key, BlockPtr block) {
    std::uint64_t w = weight_of(*block);
    if (w > capacity) return;  // never fits; served uncached
    order.emplace_front(key, std::move(block));
    index[key] = order.begin();
    weight += w;
    while (weight > capacity && !order.empty()) {
      auto& victim = order.back();
      weight -= weight_of(*victim.second);
      index.erase(victim.first);
      order.pop_back();
    }
  }
};

}  // namespace

struct SharedBlockCache::Inner {
  std::atomic<std::uint64_t> max_bytes{kDefaultMaxBytes};
  // One mutex: the LRU order changes on every hit, so lookups are writes too.
  mutable std::mutex cache_mutex;
  std::unique_ptr<WeightedCache> cache;
  std::atomic<bool> has_explicit_max{false};
  // Mirrors parent.has_value() and is written under parent_mutex, so a check for a parent needs no
  // lock.
  std::atomic<bool> has_parent{false};
  mutable std::mutex parent_mutex;
  std::optional<SharedBlockCache> parent;
};

SharedBlockCache SharedBlockCache::create() { return SharedBlockCache(std::make_shared<Inner>()); }

SharedBlockCache SharedBlockCache::with_max_bytes(std::uint64_t max_bytes) {
  auto inner = std::make_shared<Inner>();
  inner->max_bytes = max_bytes;
  inner->has_explicit_max = true;
  return SharedBlockCache(std::move(inner));
}

void SharedBlockCache::set_parent(std::optional<SharedBlockCache> parent) {
  {
    std::lock_guard<std::mutex> lock(inner_->parent_mutex);
    // A cache holding itself as parent would keep its own Inner alive forever, so such a link
    // counts as no parent.
    if (parent && parent->inner_ == inner_) parent.reset();
    inner_->parent = std::move(parent);
    inner_->has_parent = inner_->parent.has_value();
  }
  if (inner_->has_parent && !inner_->has_explicit_max) clear();
}

void SharedBlockCache::set_max_bytes(std::optional<std::uint64_t> max_bytes) {
  if (max_bytes) {
    inner_->has_explicit_max = true;
    std::uint64_t previous = inner_->max_bytes.exchange(*max_bytes);
    if (*max_bytes == 0 || previous != *max_bytes) clear();
  } else {
    inner_->has_explicit_max = false;
    inner_->max_bytes = kDefaultMaxBytes;
    clear();
  }
}

void SharedBlockCache::clear() {
  std::lock_guard<std::mutex> lock(inner_->cache_mutex);
  inner_->cache.reset();
}

std::uint64_t SharedBlockCache::max_bytes() const { return inner_->max_bytes; }
bool SharedBlockCache::has_explicit_max() const { return inner_->has_explicit_max; }

std::uint64_t SharedBlockCache::used_bytes() const {
  std::lock_guard<std::mutex> lock(inner_->cache_mutex);
  return inner_->cache ? inner_->cache->weight : 0;
}

std::size_t SharedBlockCache::cached_blocks() const {
  std::lock_guard<std::mutex> lock(inner_->cache_mutex);
  return inner_->cache ? inner_->cache->index.size() : 0;
}

std::uint64_t SharedBlockCache::own_used_bytes() const {
  if (inner_->has_parent && !inner_->has_explicit_max) return 0;
  return used_bytes();
}

SharedBlockCache::State SharedBlockCache::state() const {
  State out;
  out.max_bytes = inner_->max_bytes;
  out.has_explicit_max = inner_->has_explicit_max;
  out.has_parent = inner_->has_parent;
  {
    std::lock_guard<std::mutex> lock(inner_->cache_mutex);
    if (inner_->cache) out.cache = State::Cache{inner_->cache->capacity, inner_->cache->weight, inner_->cache->index.size()};
  }
  std::lock_guard<std::mutex> lock(inner_->parent_mutex);
  out.parent = inner_->parent;
  return out;
}

SharedBlockCache SharedBlockCache::effective() const {
  // Follows one link only. The parent is tested again under the lock because it may have been
  // removed since the flag was read.
  if (inner_->has_parent && !inner_->has_explicit_max) {
    std::lock_guard<std::mutex> lock(inner_->parent_mutex);
    if (inner_->parent) return *inner_->parent;
  }
  return *this;
}

BlockPtr SharedBlockCache::get_block(std::uint64_t table_id, std::size_t block, std::size_t block_count,
                                     const std::function<BlockPtr()>& load) const {
  std::uint64_t max = inner_->max_bytes;
  if (max == 0) return load();
  // Held across load() too, so threads missing the same block do not load it side by side. load
  // must not call into this cache, and must return a block, since insert reads its length.
  std::lock_guard<std::mutex> lock(inner_->cache_mutex);
  if (!inner_->cache) {
    // Reserves index room at 4096 bytes a block: a 4 MiB budget gives 1024, so a table of 5000
    // blocks reserves 1024 and one of 10 reserves 10.
    std::size_t expected = block_count == 0
                               ? 1
                               : static_cast<std::size_t>(std::min<std::uint64_t>(
                                     block_count, std::max<std::uint64_t>(max / 4096, 1)));
    inner_->cache = std::make_unique<WeightedCache>(max, expected);
  }
  Key key{table_id, block};
  if (auto hit = inner_->cache->find(key)) return hit;
  BlockPtr loaded = load();
  inner_->cache->insert(key, loaded);
  return loaded;
}

}  // namespace kelm
