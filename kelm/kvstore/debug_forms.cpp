/*
 * Builds printable trees from the key-value table's records, each overload calling the others for
 * the records nested in its own. A store leads to its tables and settings, a table to its block
 * index, cache and filter, and a cache to its parent. The overloads only read their argument, and
 * the resulting tree is complete before anything is printed, so a large store gives a large tree.
 */
#include "kelm/kvstore/debug_forms.hpp"

namespace kelm {
namespace {

using F = DebugForm;

F cache_state_form(const SharedBlockCache::State::Cache& cache) {
  return F::record("WeightedCache", {{"capacity", F::unsigned_number(cache.capacity)},
                                     {"weight", F::unsigned_number(cache.weight)},
                                     {"len", F::unsigned_number(cache.blocks)}});
}

}  // namespace

// A value other than LZ4 prints as None.
DebugForm debug_form(CompressionType type) { return F::atom(type == CompressionType::LZ4 ? "LZ4" : "None"); }

DebugForm debug_form(const BlockMeta& meta) {
  return F::record("BlockMeta", {{"offset", F::unsigned_number(meta.offset)},
                                 {"is_large", F::boolean(meta.is_large)},
                                 {"compression_type", debug_form(meta.compression)},
                                 {"first_key", F::bytes(meta.first_key)},
                                 {"last_key", F::optional(meta.last_key, [](const Bytes& k) { return F::bytes(k); })}});
}

// The filter's words print as plain numbers in storage order, with the bit length beside them.
DebugForm debug_form(const BloomFilter& filter) {
  std::vector<F> words;
  for (std::uint64_t w : filter.bits()) words.push_back(F::unsigned_number(w));
  return F::record("BloomFilter", {{"bits", F::list(std::move(words))}, {"bit_len", F::unsigned_number(filter.bit_len())}});
}

DebugForm debug_form(const SharedBlockCache& cache) {
  // Works on a copy of the state, so no cache lock is held while the form is built or while the
  // parent's state is read. The recursion through parent ends at a cache that has none.
  const SharedBlockCache::State state = cache.state();
  F inner = F::record(
      "SharedBlockCacheInner",
      {{"max_bytes", F::unsigned_number(state.max_bytes)},
       {"cache", F::optional(state.cache, cache_state_form)},
       {"has_explicit_max", F::boolean(state.has_explicit_max)},
       {"has_parent", F::boolean(state.has_parent)},
       {"parent", F::optional(state.parent, [](const SharedBlockCache& p) { return debug_form(p); })}});
  return F::record("SharedBlockCache", {{"inner", std::move(inner)}});
}

// The whole table is printed as bytes under backing, next to the index decoded from it. The cache
// is printed in full as well, so tables that share one cache each repeat it.
DebugForm debug_form(const SsTable& table) {
  std::vector<F> metas;
  metas.reserve(table.metas().size());
  for (const BlockMeta& meta : table.metas()) metas.push_back(debug_form(meta));
  return F::record("SsTable", {{"id", F::unsigned_number(table.id())},
                               {"backing", F::bytes(table.bytes())},
                               {"first_key", F::bytes(table.first_key())},
                               {"last_key", F::bytes(table.last_key())},
                               {"meta", F::list(std::move(metas))},
                               {"meta_bytes", F::unsigned_number(table.meta_bytes())},
                               {"meta_offset", F::unsigned_number(table.meta_offset())},
                               {"block_cache", debug_form(table.block_cache())},
                               {"bloom", F::optional(table.bloom(), [](const BloomFilter& b) { return debug_form(b); })}});
}

// In-memory entries and tables keep the order in which the store holds them. The last four fields
// come from the store's settings but print as if they were the store's own.
DebugForm debug_form(const MemKvStore& store) {
  std::vector<std::pair<F, F>> entries;
  for (const auto& [key, value] : store.mem_table()) entries.emplace_back(F::bytes(key), F::bytes(value));
  std::vector<F> tables;
  for (const SsTablePtr& table : store.tables()) tables.push_back(debug_form(*table));
  const MemKvSettings& settings = store.settings();
  return F::record("MemKvStore", {{"mem_table", F::map(std::move(entries))},
                                  {"mem_table_bytes", F::unsigned_number(store.mem_table_bytes())},
                                  {"ss_table", F::list(std::move(tables))},
                                  {"block_size", F::unsigned_number(settings.block_size)},
                                  {"compression_type", debug_form(settings.compression)},
                                  {"should_encode_none", F::boolean(settings.should_encode_none)},
                                  {"block_cache", debug_form(settings.block_cache)}});
}

}  // namespace kelm
