// SharedBlockCache: decoded blocks shared by every table of a store (and of linked stores).
//
//   kelm::SharedBlockCache cache = kelm::SharedBlockCache::create();        // 4 MiB budget
//   auto small = kelm::SharedBlockCache::with_max_bytes(1 << 16);
//   cache.set_parent(other);                // reads go to `other` while no budget is set here
//   BlockPtr b = cache.get_block(table_id, i, block_count, [&] { return decode_block(i); });
//   cache.used_bytes();
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <unordered_map>
#include <utility>

#include "kelm/kvstore/block.hpp"

namespace kelm {

class SharedBlockCache {
 public:
  static constexpr std::uint64_t kDefaultMaxBytes = 4 * 1024 * 1024;

  static SharedBlockCache create();
  static SharedBlockCache with_max_bytes(std::uint64_t max_bytes);

  void set_parent(std::optional<SharedBlockCache> parent);
  void set_max_bytes(std::optional<std::uint64_t> max_bytes);
  void clear();
  std::uint64_t max_bytes() const;
  bool has_explicit_max() const;
  std::uint64_t used_bytes() const;
  // 0 while the cache defers to a parent.
  std::uint64_t own_used_bytes() const;
  // The cache reads go through: the parent while one is set and no budget is set here.
  SharedBlockCache effective() const;
  // The cached block, or `load()` inserted on a miss.
  BlockPtr get_block(std::uint64_t table_id, std::size_t block, std::size_t block_count,
                     const std::function<BlockPtr()>& load) const;
  // Number of blocks held now.
  std::size_t cached_blocks() const;
  bool same_as(const SharedBlockCache& other) const { return inner_ == other.inner_; }

  // The inner state at one moment, for the debug form.
  struct State;
  State state() const;

 private:
  struct Inner;
  explicit SharedBlockCache(std::shared_ptr<Inner> inner) : inner_(std::move(inner)) {}
  std::shared_ptr<Inner> inner_;
};

struct SharedBlockCache::State {
  std::uint64_t max_bytes = 0;
  // The weighted cache, once created: its capacity, weight and number of blocks.
  struct Cache {
    std::uint64_t capacity = 0;
    std::uint64_t weight = 0;
    std::size_t blocks = 0;
  };
  std::optional<Cache> cache;
  bool has_explicit_max = false;
  bool has_parent = false;
  std::optional<SharedBlockCache> parent;
};

}  // namespace kelm
