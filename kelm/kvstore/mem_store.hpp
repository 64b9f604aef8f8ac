// MemKvStore: recent writes in an ordered map over a stack of immutable tables (oldest first).
// An empty value is a tombstone that hides older content.
//
//   kelm::MemKvStore store(kelm::MemKvSettings::defaults());
//   store.set(key, value); store.get(key); store.remove(key);
//   auto it = store.scan(kelm::KvBound::unbounded(), kelm::KvBound::unbounded());
//   WF_TRY(kelm::Bytes table, store.export_bytes());       // one table's bytes (or empty)
//   auto err = store.import_bytes_verified(table);          // std::optional<std::string> error text
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "kelm/kvstore/kv_iter.hpp"
#include "kelm/kvstore/sstable.hpp"

namespace kelm {

struct MemKvSettings {
  std::uint64_t block_size = 4096;
  CompressionType compression = CompressionType::LZ4;
  bool should_encode_none = false;
  SharedBlockCache block_cache = SharedBlockCache::create();
  static MemKvSettings defaults() { return MemKvSettings{}; }
};

class MemKvStore {
 public:
  explicit MemKvStore(MemKvSettings settings = MemKvSettings::defaults());

  std::optional<Bytes> get(BytesView key) const;
  void set(BytesView key, BytesView value);
  bool compare_and_swap(BytesView key, const std::optional<Bytes>& expected, BytesView value);
  std::optional<Bytes> remove(BytesView key);
  bool contains_key(BytesView key) const;
  // Live items in ascending order; reads the memory table in place, so the store must not change
  // while the iterator is used.
  KvIteratorPtr scan(const KvBound& start, const KvBound& end) const;
  std::uint64_t len() const;
  bool is_empty() const { return len() == 0; }
  std::uint64_t data_size() const;
  // Also compacts the store into the one table it answers; fails only for content the table
  // format cannot represent (keys over 65535 bytes, tables of 4 GiB).
  base::Result<Bytes, KelmError> export_bytes();
  // Error texts are the display texts of the table reader's errors.
  std::optional<std::string> import_bytes_verified(const Bytes& bytes);
  std::optional<std::string> import_bytes(const Bytes& bytes);
  MemKvStore clone_store() const;
  MemKvStore new_empty() const;
  std::uint64_t memory_footprint() const;
  std::uint64_t extra_size() const { return 0; }
  void set_block_cache(SharedBlockCache cache);
  base::Result<void, KelmError> compact();

  std::size_t table_count() const { return tables_.size(); }
  const std::vector<SsTablePtr>& tables() const { return tables_; }
  std::uint64_t mem_table_bytes() const { return mem_table_bytes_; }
  const std::map<Bytes, Bytes>& mem_table() const { return mem_table_; }
  const MemKvSettings& settings() const { return settings_; }
  const SharedBlockCache& block_cache() const { return settings_.block_cache; }
  // The debug form (kvstore/debug_forms.hpp) on one line.
  std::string debug_string() const;

 private:
  std::optional<std::string> import_table(const Bytes& bytes, bool verify);
  std::vector<KvIteratorPtr> table_iters(const KvBound& start, const KvBound& end, bool use_cache,
                                         std::size_t from = 0) const;
  base::Result<void, KelmError> export_with_encoded_blocks(SsTableBuilder& builder);
  void clear_mem();

  std::map<Bytes, Bytes> mem_table_;
  std::uint64_t mem_table_bytes_ = 0;
  std::vector<SsTablePtr> tables_;  // oldest first
  MemKvSettings settings_;
};

}  // namespace kelm
