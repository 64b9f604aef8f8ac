// The change store's key-value table: flush, import_all and the lookups that read it.
#include <algorithm>

#include "kelm/core/panic.hpp"
#include "kelm/oplog/change_store/change_store.hpp"

namespace kelm {

namespace {

KelmError corrupt() { return KelmError::decode_data_corruption_error(); }
BytesView key_view(std::string_view key) { return as_bytes_view(key); }

// A stored block parsed and checked against the key it is stored under.
base::Result<std::shared_ptr<ChangesBlock>, KelmError> block_from_stored_bytes(ID key, Bytes bytes,
                                                                              ContainerTable& table) {
  WF_TRY(auto header, read_block_header(bytes));
  if (header.counters.size() < 2) return base::Err(KelmError::decode_error("Decode block error: missing counters"));
  if (header.lamports.empty()) return base::Err(KelmError::decode_error("Decode block error: missing lamports"));
  const std::int64_t last_len = std::int64_t(header.counters.back()) - header.counters[header.counters.size() - 2];
  const std::int64_t lamport_end = std::int64_t(header.lamports.back()) + last_len;
  if (lamport_end > std::int64_t(UINT32_MAX)) return base::Err(KelmError::decode_error("Decode block error: lamport overflow"));
  // A block is found by its key; one stored under another ID would be found for the wrong ops.
  if (ID{header.peer, header.counter} != key) return base::Err(corrupt());
  WF_TRY(auto changes, decode_block(bytes, table, &header));
  register_op_children(changes, table);
  auto block = std::make_shared<ChangesBlock>();
  block->peer = header.peer;
  block->counter_start = header.counter;
  block->counter_end = header.counters.back();
  block->lamport_start = header.lamports.front();
  block->lamport_end = static_cast<Lamport>(lamport_end);
  for (const Change& c : changes) block->estimated_size += change_estimated_storage_size(c);
  block->changes = std::move(changes);
  block->bytes = std::make_shared<const Bytes>(std::move(bytes));
  block->flushed = true;
  return block;
}

// A version entry of the table: absent or empty is the empty version unless it is required.
template <class T>
base::Result<T, KelmError> read_version(const MemKvStore& kv, std::string_view key, bool required) {
  auto bytes = kv.get(key_view(key));
  if (!bytes || bytes->empty()) {
    if (required) return base::Err(corrupt());
    return T();
  }
  auto value = T::decode(*bytes);
  if (!value) return base::Err(corrupt());
  return std::move(*value);
}

}  // namespace

base::Result<void, KelmError> ChangeStore::flush_to_kv(const VersionVector& vv, const Frontiers& frontiers,
                                                       const ContainerTable& table) {
  for (auto& [key, block] : blocks_) {
    if (block->flushed) continue;
    std::shared_ptr<const Bytes> bytes = block->bytes;
    if (!bytes) {
      WF_TRY(auto encoded, encode_change_block(block->changes, table, false));
      bytes = std::make_shared<const Bytes>(std::move(encoded.bytes));
    }
    kv_.set(id_to_key_bytes(key), *bytes);
    if (block.use_count() > 1) block = std::make_shared<ChangesBlock>(*block);
    block->bytes = std::move(bytes);
    block->flushed = true;
    kv_vv_.extend_to_include_end(block->peer, block->counter_end);
  }
  if (!written_vv_ || !(*written_vv_ == vv)) {
    kv_.set(key_view(kVersionVectorKey), vv.encode());
    written_vv_ = vv;
  }
  if (!written_frontiers_ || !(*written_frontiers_ == frontiers)) {
    kv_.set(key_view(kFrontiersKey), frontiers.encode());
    written_frontiers_ = frontiers;
  }
  return {};
}

base::Result<ImportedVersion, KelmError> ChangeStore::import_all(BytesView table_bytes, ContainerTable& table) {
  if (!blocks_.empty() || !kv_.is_empty()) panic("assertion failed: import_all into an empty change store");
  if (auto error = kv_.import_bytes_verified(Bytes(table_bytes.begin(), table_bytes.end()))) {
    return base::Err(KelmError::decode_error(*error));
  }
  WF_TRY(auto vv, read_version<VersionVector>(kv_, kVersionVectorKey, true));
  WF_TRY(auto sv, read_version<VersionVector>(kv_, kStartVersionKey, false));
  WF_TRY(auto frontiers, read_version<Frontiers>(kv_, kFrontiersKey, true));
  WF_TRY(auto start_frontiers, read_version<Frontiers>(kv_, kStartFrontiersKey, false));
  // A trimmed history starts at a single version of one operation.
  if (start_frontiers.len() > 1) return base::Err(corrupt());

  BlockMap loaded;
  auto it = kv_.scan(KvBound::unbounded(), KvBound::unbounded());
  while (auto item = it->next()) {
    if (item->key.size() != 12) continue;
    const ID key = id_from_key_bytes(item->key);
    WF_TRY(auto block, block_from_stored_bytes(key, std::move(item->value), table));
    loaded.emplace(key, std::move(block));
  }
  // The blocks of each peer must run without gap or overlap from the start version to the
  // stored version: a version that claims more (or less) than the blocks hold is refused.
  VersionVector held;
  for (const auto& [key, block] : loaded) {
    const Counter expected = held.get(key.peer).value_or(std::max<Counter>(sv.get_or_zero(key.peer), 0));
    if (block->counter_start != expected) return base::Err(corrupt());
    held.insert(key.peer, block->counter_end);
  }
  for (const auto& [peer, end] : vv) {
    const Counter start = std::max<Counter>(sv.get_or_zero(peer), 0);
    if (end > start ? held.get(peer) != end : held.get(peer).has_value()) return base::Err(corrupt());
  }
  for (const auto& [peer, end] : held) {
    if (vv.get_or_zero(peer) != end) return base::Err(corrupt());
  }

  blocks_ = std::move(loaded);
  kv_vv_ = vv;
  written_vv_ = vv;
  written_frontiers_ = frontiers;
  ImportedVersion out;
  if (!sv.empty()) {
    start_vv_ = sv;
    start_frontiers_ = start_frontiers;
    out.start_version = std::make_pair(sv, start_frontiers);
  }
  for (const ID& id : frontiers.to_sorted_ids()) {
    auto found = lamport_and_timestamp_of(id);
    if (!found) return base::Err(corrupt());
    out.next_lamport = std::max<Lamport>(out.next_lamport, found->lamport + 1);
    out.max_timestamp = std::max(out.max_timestamp, found->timestamp);
  }
  out.frontiers = std::move(frontiers);
  out.vv = std::move(vv);
  return out;
}

std::optional<LamportAndTimestamp> ChangeStore::lamport_and_timestamp_of(ID id) const {
  if (id.counter < 0) return std::nullopt;
  auto ref = get_change(id);
  if (!ref) return std::nullopt;
  const Change& c = ref->change();
  return LamportAndTimestamp{c.lamport + static_cast<Lamport>(id.counter - c.id.counter), c.timestamp};
}

bool ChangeStore::holds_identical_block(ID key, BytesView bytes) const {
  auto it = blocks_.find(key);
  if (it != blocks_.end()) {
    const auto& stored = it->second->bytes;
    return stored && stored->size() == bytes.size() && std::equal(stored->begin(), stored->end(), bytes.begin());
  }
  auto value = kv_.get(id_to_key_bytes(key));
  return value && value->size() == bytes.size() && std::equal(value->begin(), value->end(), bytes.begin());
}

}  // namespace kelm
