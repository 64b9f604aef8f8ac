// The change store's key-value table: flush, import_all and the lookups that read block headers.
//
// import_all also checks that the blocks of every peer run without gap or overlap from the start
// version ("sv") to the stored version ("vv"), reading only each block's leading numbers: the
// op log takes that version as the ops it holds, so a table claiming ops no block holds would
// later stop the process at the first lookup of one of them. Such a table is refused as corrupt.
#include <algorithm>

#include "kelm/core/panic.hpp"
#include "kelm/oplog/change_store/change_store.hpp"

namespace kelm {

namespace {

KelmError corrupt() { return KelmError::decode_data_corruption_error(); }
BytesView key_view(std::string_view key) { return as_bytes_view(key); }

// A version entry of the table: absent or empty is the empty version unless it is required.
template <class T>
base::Result<T, KelmError> read_version(const SharedKvStore& kv, std::string_view key, bool required) {
  auto bytes = kv_locked_get(kv, key_view(key));
  if (!bytes || bytes->empty()) {
    if (required) return base::Err(corrupt());
    return T();
  }
  auto value = T::decode(*bytes);
  if (!value) return base::Err(corrupt());
  return std::move(*value);
}

std::string range_text(Counter start, Counter end) {
  return "(" + std::to_string(start) + ", " + std::to_string(end) + ")";
}

bool same_counters(const VersionVector& a, const VersionVector& b) {
  auto positive = [](const VersionVector& v) {
    std::vector<std::pair<PeerID, Counter>> out;
    for (const auto& [peer, end] : v.sorted_entries()) {
      if (end > 0) out.emplace_back(peer, end);
    }
    return out;
  };
  return positive(a) == positive(b);
}

}  // namespace

base::Result<void, KelmError> ChangeStore::flush_to_kv(const VersionVector& vv, const Frontiers& frontiers,
                                                       const ContainerTable& table) {
  Lock kv(kv_mutex_.m);
  Lock inner(inner_mutex_.m);
  Lock vv_lock(vv_mutex_.m);
  for (auto& [key, block] : inner_.blocks) {
    if (block->flushed) continue;
    const Counter stored = kv_vv_.get_or_zero(block->peer);
    if (stored >= block->counter_end) {
      panic("Peer=" + std::to_string(block->peer) + " Block Counter Range=" +
            range_text(block->counter_start, block->counter_end) + ", counter_start=" + std::to_string(stored));
    }
    const Bytes key_bytes = id_to_key_bytes(key);
    if (stored > block->counter_start && !kv_.with([&](MemKvStore& s) { return s.contains_key(key_bytes); })) {
      panic("assertion failed: store.get(&id_bytes).is_some()");
    }
    BlockBytesPtr bytes = block->bytes;
    if (!bytes) {
      WF_TRY(auto encoded, encode_change_block(block->change_list(), table, true));
      bytes = std::make_shared<const BlockBytes>(std::move(encoded.bytes), true, std::move(encoded.header));
    }
    kv_vv_.insert(block->peer, block->counter_end);
    if (block.use_count() > 1) block = std::make_shared<ChangesBlock>(*block);
    if (block->changes) block->parsed_bytes = ParsedBytesCache{};
    // The parsed changes return on demand; without an arena to parse with they stay.
    if (arena_) block->changes.reset();
    block->bytes = bytes;
    kv_locked_set(kv_, key_bytes, bytes->bytes());
    block->flushed = true;
  }
  if (inner_.start_vv.empty() && !same_counters(kv_vv_, vv)) {
    panic("the change store's table version differs from the op log's after a flush");
  }
  if (!inner_.written_vv || !same_counters(*inner_.written_vv, vv)) {
    kv_locked_set(kv_, key_view(kVersionVectorKey), vv.encode());
    inner_.written_vv = vv;
  }
  if (!inner_.written_frontiers || !(*inner_.written_frontiers == frontiers)) {
    kv_locked_set(kv_, key_view(kFrontiersKey), frontiers.encode());
    inner_.written_frontiers = frontiers;
  }
  return {};
}

base::Result<ImportedVersion, KelmError> ChangeStore::import_all(BytesView table_bytes) {
  if (!arena_) panic("import_all needs a change store with an arena to parse its blocks later");
  DiagnosticSpan span(kExternalKvTarget, "change_store import_all", DiagnosticLevel::Debug);
  bool has_vv = false, has_fr = false;
  {
    Lock kv(kv_mutex_.m);
    auto error = kv_.with([&](MemKvStore& s) -> std::optional<std::string> {
      if (s.len() > 2) panic("kv store should be empty when using decode_all");
      if (auto error = s.import_bytes_verified(Bytes(table_bytes.begin(), table_bytes.end()))) return error;
      has_vv = s.contains_key(key_view(kVersionVectorKey));
      has_fr = s.contains_key(key_view(kFrontiersKey));
      return std::nullopt;
    });
    if (error) return base::Err(KelmError::decode_error(*error));
  }
  {
    // The imported blocks name roots the set has not seen: it is built again when next asked.
    Lock names(root_names_mutex_.m);
    root_names_ = RootNames{};
  }
  WF_TRY(auto vv, read_version<VersionVector>(kv_, kVersionVectorKey, true));
  WF_TRY(auto sv, read_version<VersionVector>(kv_, kStartVersionKey, false));
  WF_TRY(auto frontiers, read_version<Frontiers>(kv_, kFrontiersKey, true));
  WF_TRY(auto start_frontiers, read_version<Frontiers>(kv_, kStartFrontiersKey, false));
  // An empty start version is a complete history, whatever "sf" holds; a start version without
  // start frontiers is refused by the trimmed load, which needs the operations it starts at.

  // The blocks of each peer must run without gap or overlap from the start version to the
  // stored version: a version that claims more (or less) than the blocks hold is refused. Only
  // the leading numbers of each block are read; nothing is parsed.
  {
    Lock kv(kv_mutex_.m);
    VersionVector held;
    const bool gap_free = kv_.with([&](MemKvStore& s) {
      auto it = s.scan(KvBound::unbounded(), KvBound::unbounded());
      while (auto item = it->next()) {
        if (item->key.size() != 12) continue;
        const ID key = id_from_key_bytes(item->key);
        auto range = read_block_range(item->value);
        if (!range || range->counter_start != key.counter || range->counter_end <= range->counter_start) return false;
        const Counter expected = held.get(key.peer).value_or(std::max<Counter>(sv.get_or_zero(key.peer), 0));
        if (key.counter != expected) return false;
        held.insert(key.peer, range->counter_end);
      }
      return true;
    });
    if (!gap_free) return base::Err(corrupt());
    for (const auto& [peer, end] : vv) {
      const Counter start = std::max<Counter>(sv.get_or_zero(peer), 0);
      if (end > start ? held.get(peer) != end : held.get(peer).has_value()) return base::Err(corrupt());
    }
    for (const auto& [peer, end] : held) {
      if (vv.get_or_zero(peer) != end) return base::Err(corrupt());
    }
  }
  {
    Lock inner(inner_mutex_.m);
    inner_.unchecked_blocks = !vv.empty();
    inner_.written_frontiers = has_fr ? std::optional<Frontiers>(frontiers) : std::nullopt;
    inner_.written_vv = has_vv ? std::optional<VersionVector>(vv) : std::nullopt;
  }
  {
    Lock vv_lock(vv_mutex_.m);
    kv_vv_ = vv;
  }
  ImportedVersion out;
  for (const ID& id : frontiers.to_sorted_ids()) {
    auto found = id.counter < 0 ? std::nullopt : lamport_and_timestamp_of(id);
    if (!found) return base::Err(corrupt());
    out.next_lamport = std::max<Lamport>(out.next_lamport, found->lamport + 1);
    out.max_timestamp = std::max(out.max_timestamp, found->timestamp);
  }
  if (!sv.empty()) {
    Lock inner(inner_mutex_.m);
    inner_.start_vv = sv;
    inner_.start_frontiers = start_frontiers;
    out.start_version = std::make_pair(sv, start_frontiers);
  }
  out.frontiers = std::move(frontiers);
  out.vv = std::move(vv);
  return out;
}

std::optional<LamportAndTimestamp> ChangeStore::lamport_and_timestamp_of(ID id) const {
  if (id.counter < 0) return std::nullopt;
  // From memory: a parsed block answers at once; a block of bytes answers from its header.
  auto from_memory = [&](BlockMap::iterator it, BlockBytesPtr& bytes, ID& key) -> std::optional<LamportAndTimestamp> {
    const ChangesBlock& block = *it->second;
    if (block.parsed()) {
      const std::vector<Change>& changes = block.change_list();
      auto c = first_change_ending_after(changes, id.counter);
      if (c == changes.end()) return std::nullopt;
      return LamportAndTimestamp{c->lamport + static_cast<Lamport>(id.counter - c->id.counter), c->timestamp};
    }
    bytes = block.bytes;
    key = it->first;
    return std::nullopt;
  };
  BlockBytesPtr bytes;
  ID key;
  Bytes stored;
  {
    Lock inner(inner_mutex_.m);
    if (inner_.cleared) return std::nullopt;
    if (auto it = mem_block_of(id); it != inner_.blocks.end()) {
      if (auto found = from_memory(it, bytes, key)) return found;
      if (!bytes) return std::nullopt;
    }
  }
  if (!bytes) {
    Lock kv(kv_mutex_.m);
    Lock inner(inner_mutex_.m);
    if (inner_.cleared) return std::nullopt;
    if (auto it = mem_block_of(id); it != inner_.blocks.end()) {
      if (auto found = from_memory(it, bytes, key)) return found;
      if (!bytes) return std::nullopt;
    } else {
      auto entry = stored_block_before(id);
      if (!entry) return std::nullopt;
      key = entry->first;
      stored = std::move(entry->second);
    }
  }
  base::Result<std::optional<LamportAndTimestamp>, KelmError> found =
      bytes ? [&]() -> base::Result<std::optional<LamportAndTimestamp>, KelmError> {
        WF_TRY(const DecodedBlockHeader* header, bytes->header());
        return lookup_counter_in_block(bytes->bytes(), id.peer, id.counter, header);
      }()
            : lookup_counter_in_block(stored, id.peer, id.counter, nullptr);
  if (!found) {
    record_block_failure(key, found.error());
    return std::nullopt;
  }
  return *found;
}

bool ChangeStore::holds_identical_block(ID key, BytesView bytes) const {
  auto equal = [&](const Bytes& stored) {
    return stored.size() == bytes.size() && std::equal(stored.begin(), stored.end(), bytes.begin());
  };
  Lock kv(kv_mutex_.m);
  Lock inner(inner_mutex_.m);
  auto it = inner_.blocks.find(key);
  if (it != inner_.blocks.end()) return it->second->bytes && equal(it->second->bytes->bytes());
  auto value = kv_locked_get(kv_, id_to_key_bytes(key));
  return value && equal(*value);
}

}  // namespace kelm
