// SsTable: the immutable sorted key-value table file, with its block index at the end.
//
//   kelm::SsTableBuilder b(4096, kelm::CompressionType::LZ4, /*should_encode_none=*/false, /*bloom=*/false);
//   WF_TRY_VOID(b.add(key, value));                   // keys strictly ascending
//   WF_TRY(auto table, b.finish(cache));              // SsTablePtr; table->bytes() is the file
//   auto back = kelm::SsTable::import(bytes, false, true, cache);
//   back.value()->contains_key(key); kelm::table_get(*back.value(), key);
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/result.hpp"
#include "kelm/core/bytes.hpp"
#include "kelm/core/kelm_error.hpp"
#include "kelm/kvstore/block.hpp"
#include "kelm/kvstore/block_cache.hpp"

namespace kelm {

struct BlockMeta {
  std::uint64_t offset = 0;
  bool is_large = false;
  CompressionType compression = CompressionType::None;
  Bytes first_key;
  std::optional<Bytes> last_key;  // absent for a large block
  const Bytes& effective_last_key() const { return last_key ? *last_key : first_key; }
};

class BloomFilter {
 public:
  static BloomFilter from_hashes(const std::vector<std::uint64_t>& hashes);
  bool may_contain(BytesView key) const;
  std::uint64_t bit_len() const { return bit_len_; }
  std::size_t words() const { return bits_.size(); }
  const std::vector<std::uint64_t>& bits() const { return bits_; }
  static std::uint64_t key_hash(BytesView key);

 private:
  std::vector<std::uint64_t> bits_;
  std::uint64_t bit_len_ = 0;
};

class SsTable;
using SsTablePtr = std::shared_ptr<const SsTable>;

class SsTable {
 public:
  static base::Result<SsTablePtr, KelmError> import(std::shared_ptr<const Bytes> bytes, bool deep_check,
                                                    bool verify_checksums, SharedBlockCache cache);

  std::uint64_t id() const { return id_; }
  const Bytes& bytes() const { return *backing_; }
  std::shared_ptr<const Bytes> shared_bytes() const { return backing_; }
  const Bytes& first_key() const { return first_key_; }
  const Bytes& last_key() const { return last_key_; }
  const std::vector<BlockMeta>& metas() const { return *meta_; }
  std::size_t block_count() const { return meta_->size(); }
  std::uint64_t meta_bytes() const { return meta_bytes_; }
  std::uint64_t meta_offset() const { return meta_offset_; }
  const std::optional<BloomFilter>& bloom() const { return bloom_; }
  const SharedBlockCache& block_cache() const { return cache_; }

  // Decodes block i without the cache; stops if the validated table does not decode.
  BlockPtr block_decode(std::size_t i) const;
  // The value of large block i piece by piece, never held whole; returns its length.
  base::Result<std::uint64_t, KelmError> stream_large_value(std::size_t i,
                                                            const std::function<void(BytesView)>& sink) const;
  // Through the cache (or its parent).
  BlockPtr block_cached(std::size_t i) const;
  BlockPtr fetch_block(std::size_t i, bool use_cache) const { return use_cache ? block_cached(i) : block_decode(i); }
  BytesView read_stored_block(std::size_t i) const;
  bool contains_key(BytesView key) const;
  // Shares everything but the cache, which is new with the same budget.
  SsTablePtr clone() const;
  // The same table seen through another cache.
  SsTablePtr with_cache(SharedBlockCache cache) const;
  // Blocks whose first key <= key, minus one, at least 0.
  std::size_t start_block_for(BytesView key) const;
  // Blocks whose last key <= key, at most count - 1.
  std::size_t end_block_for(BytesView key) const;

 private:
  friend class SsTableBuilder;
  std::pair<std::uint64_t, std::uint64_t> block_range(std::size_t i) const;
  std::uint64_t id_ = 0;
  std::shared_ptr<const Bytes> backing_;
  Bytes first_key_, last_key_;
  std::shared_ptr<const std::vector<BlockMeta>> meta_;
  std::uint64_t meta_bytes_ = 0;
  std::uint64_t meta_offset_ = 0;
  SharedBlockCache cache_ = SharedBlockCache::create();
  std::optional<BloomFilter> bloom_;
};

// The value the table holds for the key (possibly empty: a tombstone), or nothing.
std::optional<Bytes> table_get(const SsTable& table, BytesView key);

class SsTableBuilder {
 public:
  SsTableBuilder(std::uint64_t block_size, CompressionType compression, bool should_encode_none, bool with_bloom);

  // Refuses keys longer than 65535 bytes, which the index cannot hold.
  base::Result<void, KelmError> add(BytesView key, BytesView value);
  base::Result<void, KelmError> add_block(const BlockPtr& block);
  void add_encoded_block(const BlockMeta& meta, BytesView stored);
  // Whether any entry or block was added.
  bool received_entries() const { return received_; }
  // Refuses a table of 4 GiB or more, which the u32 offsets cannot address.
  base::Result<SsTablePtr, KelmError> finish(SharedBlockCache cache);

 private:
  void finish_current();
  void finish_block(const BlockPtr& block, const Bytes& first_key, std::optional<Bytes> last_key);
  BlockBuilder block_builder_;
  Bytes output_;
  std::vector<BlockMeta> metas_;
  std::optional<std::vector<std::uint64_t>> key_hashes_;
  Bytes first_key_, last_key_;
  std::uint64_t block_size_;
  CompressionType compression_;
  bool should_encode_none_;
  bool received_ = false;
};

}  // namespace kelm
