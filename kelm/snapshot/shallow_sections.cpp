/*
 * Converts between encoded state tables and the root and difference tables of a shallow snapshot.
 * Each function loads its input into a temporary in-memory store, edits or compares entries there
 * and exports the result, so the caller's bytes are never changed. A table that fails to load ends
 * the call with a decode error.
 */
#include "kelm/snapshot/shallow_sections.hpp"

#include "kelm/kvstore/mem_store.hpp"

namespace kelm {
namespace {

base::Result<MemKvStore, KelmError> load_table(BytesView bytes) {
  MemKvStore kv;
  if (auto error = kv.import_bytes_verified(Bytes(bytes.begin(), bytes.end()))) {
    return base::Err(KelmError::decode_error("decode_snapshot: " + *error));
  }
  return kv;
}

template <class F>
void for_each_entry(const MemKvStore& kv, F&& f) {
  auto it = kv.scan(KvBound::unbounded(), KvBound::unbounded());
  while (auto item = it->next()) f(item->key, item->value);
}

}  // namespace

base::Result<Bytes, KelmError> root_table_with_frontiers(BytesView state_table, const Frontiers& root) {
  WF_TRY(MemKvStore kv, load_table(state_table));
  kv.set(as_bytes_view(kShallowRootFrontiersKey), root.encode());
  return kv.export_bytes();
}

base::Result<ShallowRootTable, KelmError> read_root_table(BytesView root_table) {
  WF_TRY(MemKvStore kv, load_table(root_table));
  // Removing the entry also hands back its value, so the table exported below holds container
  // records alone.
  std::optional<Bytes> encoded = kv.remove(as_bytes_view(kShallowRootFrontiersKey));
  if (!encoded) return base::Err(KelmError::decode_error("decode_snapshot: shallow root frontiers are missing"));
  ShallowRootTable out;
  WF_TRY(out.frontiers, Frontiers::decode(*encoded));
  WF_TRY(out.state_table, kv.export_bytes());
  return out;
}

base::Result<KeptRootTable, KelmError> keep_root_table(BytesView root_table, const Frontiers& given) {
  WF_TRY(MemKvStore kv, load_table(root_table));
  KeptRootTable out;
  if (std::optional<Bytes> encoded = kv.get(as_bytes_view(kShallowRootFrontiersKey))) {
    auto found = Frontiers::decode(*encoded);
    if (!found) return base::Err(KelmError::decode_error("Decode Frontiers error"));
    out.found = std::move(*found);
  }
  // A table without the entry never matches, even when the given frontiers are empty; it is
  // exported again with the entry added.
  if (out.found && *out.found == given) {
    out.table.assign(root_table.begin(), root_table.end());
    return out;
  }
  kv.set(as_bytes_view(kShallowRootFrontiersKey), given.encode());
  WF_TRY(out.table, kv.export_bytes());
  return out;
}

base::Result<Bytes, KelmError> table_difference(BytesView table, BytesView base) {
  WF_TRY(MemKvStore all, load_table(table));
  WF_TRY(MemKvStore known, load_table(base));
  MemKvStore out;
  for_each_entry(all, [&](const Bytes& key, const Bytes& value) {
    // A key missing from the base compares as no value and is kept. Keys that only the base holds
    // leave no trace in the result, so deletions are not expressed.
    if (known.get(key) != value) out.set(key, value);
  });
  return out.export_bytes();
}

}  // namespace kelm
