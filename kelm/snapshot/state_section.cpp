#include "kelm/snapshot/state_section.hpp"

#include "kelm/change_block/container_table.hpp"
#include "kelm/oplog/change_store/change_store.hpp"
#include "kelm/kvstore/mem_store.hpp"

namespace kelm {

base::Result<Bytes, KelmError> encode_oplog_section(const OpLog& log, const SharedArena& arena,
                                                    const VersionVector& vv, const Frontiers& frontiers) {
  SharedArenaTable table(arena);
  return log.store().export_from({}, {}, vv, frontiers, table);
}

base::Result<Bytes, KelmError> encode_state_section(const DocumentState& state) {
  MemKvStore kv;
  const RootVisibility* roots = state.root_visibility();
  for (ContainerIdx idx : state.container_indexes()) {
    std::optional<ContainerID> id = state.arena().idx_to_id(idx);
    if (!id) continue;
    // A root the document deleted has no record while it holds nothing, so that a copy loaded
    // from the snapshot does not show it again.
    if (roots && id->is_root()) {
      WF_TRY(std::optional<KelmValue> value, state.peek_value(idx));
      if (value && roots->deleted_and_empty(*id, *value)) continue;
    }
    kv.set(container_id_to_bytes(*id), state.record_bytes(idx));
  }
  // The version the table describes, under the key the change store uses for its own: no
  // container key is two bytes long.
  kv.set(as_bytes_view(kFrontiersKey), state.frontiers().encode());
  return kv.export_bytes();
}

base::Result<std::optional<Frontiers>, KelmError> decode_state_bytes(DocumentState& state, BytesView table) {
  MemKvStore kv;
  // The table's own text, as it reads: a state section is nothing but the table.
  if (auto error = kv.import_bytes_verified(Bytes(table.begin(), table.end()))) {
    return base::Err(KelmError::decode_error(*error));
  }
  std::optional<Frontiers> named;
  if (std::optional<Bytes> encoded = kv.remove(as_bytes_view(kFrontiersKey))) {
    auto decoded = Frontiers::decode(*encoded);
    if (!decoded) return base::Err(KelmError::decode_error("Decode Frontiers error"));
    named = std::move(*decoded);
  }
  auto it = kv.scan(KvBound::unbounded(), KvBound::unbounded());
  while (auto item = it->next()) {
    if (item->value.empty()) continue;
    auto id = read_container_id(item->key);
    if (!id) return base::Err(KelmError::decode_error("decode_snapshot: invalid container id in the state"));
    std::optional<ContainerIdx> idx = state.arena().try_register_container(*id);
    if (!idx) return base::Err(KelmError::decode_error("decode_snapshot: too many containers in the state"));
    WF_TRY_VOID(state.set_record(*idx, std::move(item->value)));
  }
  return named;
}

base::Result<void, KelmError> load_state_layers(DocumentState& state, BytesView state_bytes,
                                                BytesView shallow_root_bytes) {
  // The state holds one record per container, so the layer on top is simply loaded last.
  WF_TRY_VOID(decode_state_bytes(state, shallow_root_bytes));
  WF_TRY_VOID(decode_state_bytes(state, state_bytes));
  return {};
}

}  // namespace kelm
