/*
 * Decides which container entries of an encoded state table survive a trimmed export, and rewrites
 * tables to match. Reachability needs a decoded state, so it is judged by loading the table into a
 * scratch DocumentState, while selection by creation time reads just the container ids in the
 * keys. Key sets can be built up over several calls before retain_keys applies them. Style
 * redaction is a separate pass that rewrites the bodies of text entries and keeps their keys.
 */
#include "kelm/doc/state_trimming.hpp"

#include <functional>

#include "kelm/core/diagnostics.hpp"
#include "kelm/doc/export_mode.hpp"
#include "kelm/container/richtext/state/richtext_encoding.hpp"
#include "kelm/doc_state/document_state.hpp"
#include "kelm/doc_state/shallow_root_check.hpp"
#include "kelm/kvstore/mem_store.hpp"
#include "kelm/snapshot/state_section.hpp"
#include "kelm/state_frame/container_frame.hpp"
#include "kelm/txn/doc_core.hpp"

namespace kelm {
namespace {

KelmEncodeError table_error(const std::string& error) {
  return KelmEncodeError::decode_error("export: a state table does not read: " + error);
}

base::Result<MemKvStore, KelmEncodeError> read_table(BytesView bytes) {
  MemKvStore kv;
  if (auto error = kv.import_bytes_verified(Bytes(bytes.begin(), bytes.end()))) return base::Err(table_error(*error));
  return kv;
}

// Every container entry of a table with its id; keys that are no container id (the root
// table's frontiers) are passed over.
base::Result<void, KelmEncodeError> for_each_container(BytesView table,
                                                       const std::function<void(const Bytes&, const ContainerID&)>& f) {
  WF_TRY(MemKvStore kv, read_table(table));
  auto it = kv.scan(KvBound::unbounded(), KvBound::unbounded());
  while (auto item = it->next()) {
    if (auto id = read_container_id(item->key)) f(item->key, *id);
  }
  return {};
}

// The keys of the containers of a loaded state that its roots reach.
base::Result<ContainerKeySet, KelmEncodeError> live_keys_of(DocumentState& scratch) {
  auto live = scratch.live_containers();
  if (!live) return base::Err(encode_error_from_engine_error(live.error()));
  ContainerKeySet keys;
  for (ContainerIdx idx : **live) {
    if (idx.is_unknown()) return base::Err(KelmEncodeError::unknown_container());
    if (std::optional<ContainerID> id = scratch.arena().idx_to_id(idx)) keys.insert(container_id_to_bytes(*id));
  }
  return keys;
}

// A version vector entry counts ops, so its value is the first counter outside it: with peer 1 at
// 5, a container made by op 4 is inside and one made by op 5 is not. Root containers are never
// inside, which is why add_keys_created_since takes them and add_keys_created_within passes them
// over.
bool created_before(const ContainerID& id, const VersionVector& vv) {
  return id.is_normal() && id.counter() >= 0 && !vv.empty() && id.counter() < vv.get_or_zero(id.peer());
}

}  // namespace

base::Result<ContainerKeySet, KelmEncodeError> live_container_keys(const SharedArena& arena, PeerID peer,
                                                                  BytesView state_table) {
  DocumentState scratch(arena, peer);
  auto loaded = decode_state_bytes(scratch, state_table);
  if (!loaded) return base::Err(encode_error_from_engine_error(loaded.error()));
  return live_keys_of(scratch);
}

base::Result<ContainerKeySet, KelmEncodeError> kept_root_keys(const SharedArena& arena, PeerID peer,
                                                             BytesView root_state_table, const VersionVector& root_vv,
                                                             ShallowRootCheck& check) {
  if (!check.done) {
    DocumentState scratch(arena, peer);
    // Three outcomes: an error means the table cannot be checked, false that nothing is unreached,
    // true that the table must be trimmed. The lambda also catches the early returns of WF_TRY, so
    // a decode failure ends in the warning below instead of failing the export.
    auto checked = [&]() -> base::Result<bool, KelmError> {
      WF_TRY_VOID(decode_state_bytes(scratch, root_state_table));
      WF_TRY(std::vector<Bytes> unreached, check_shallow_root_table(scratch, root_vv));
      if (unreached.empty()) return false;
      // Asked for here so that a failure counts as uncheckable; in live_keys_of the same failure
      // would become an export error.
      auto live = scratch.live_containers();
      if (!live) return base::Err(live.error());
      return true;
    }();
    if (!checked) {
      emit_warning("kelm_internal::encoding::shallow_snapshot", "cached shallow root cannot be checked; exporting it verbatim",
                   {{"err", checked.error().to_string()}});
    } else if (*checked) {
      // An unknown kind returns from here before done is set, so the next call runs the check
      // again.
      WF_TRY(ContainerKeySet live, live_keys_of(scratch));
      check.live_keys = std::move(live);
    }
    check.done = true;
  }
  // Absent live_keys stand for keeping everything, whether the check passed or could not be made.
  // The caller gets a copy and may add keys to it without touching the cached set.
  if (check.live_keys) return *check.live_keys;
  ContainerKeySet keys;
  bool unknown = false;
  WF_TRY_VOID(for_each_container(root_state_table, [&](const Bytes& key, const ContainerID& id) {
    unknown = unknown || id.container_type().is_unknown();
    keys.insert(key);
  }));
  if (unknown) return base::Err(KelmEncodeError::unknown_container());
  return keys;
}

base::Result<void, KelmEncodeError> add_keys_created_since(BytesView state_table, const VersionVector& vv,
                                                           ContainerKeySet& keys) {
  return for_each_container(state_table, [&](const Bytes& key, const ContainerID& id) {
    if (!created_before(id, vv)) keys.insert(key);
  });
}

base::Result<void, KelmEncodeError> add_keys_created_within(BytesView state_table, const VersionVector& vv,
                                                            ContainerKeySet& keys) {
  bool unknown = false;
  WF_TRY_VOID(for_each_container(state_table, [&](const Bytes& key, const ContainerID& id) {
    // Tested first, so an unknown kind created outside vv does not refuse the export.
    if (!created_before(id, vv)) return;
    unknown = unknown || id.container_type().is_unknown();
    keys.insert(key);
  }));
  if (unknown) return base::Err(KelmEncodeError::unknown_container());
  return {};
}

base::Result<Bytes, KelmEncodeError> retain_keys(BytesView table, const ContainerKeySet& keys) {
  WF_TRY(MemKvStore kv, read_table(table));
  // Keys are gathered first and removed after the scan, so the store does not change under its
  // iterator.
  std::vector<Bytes> dropped;
  auto it = kv.scan(KvBound::unbounded(), KvBound::unbounded());
  while (auto item = it->next()) {
    if (read_container_id(item->key) && !keys.count(item->key)) dropped.push_back(item->key);
  }
  for (const Bytes& key : dropped) kv.remove(key);
  auto out = kv.export_bytes();
  if (!out) return base::Err(encode_error_from_engine_error(out.error()));
  return std::move(*out);
}

namespace {

// The text entries' dead style values cleared (all, or those of `only`); the ids cleared, or none
// when no entry changed.
base::Result<std::optional<std::set<ID>>, KelmEncodeError> redact_dead_styles_in_table(Bytes& table,
                                                                                     const std::optional<std::set<ID>>& only) {
  WF_TRY(MemKvStore kv, read_table(table));
  std::vector<std::pair<Bytes, Bytes>> rewritten;
  std::set<ID> cleared;
  auto it = kv.scan(KvBound::unbounded(), KvBound::unbounded());
  while (auto item = it->next()) {
    auto id = read_container_id(item->key);
    if (!id || id->container_type() != ContainerType::text() || item->value.empty()) continue;
    auto engine = [](const KelmError& e) { return encode_error_from_engine_error(e); };
    auto header = read_container_frame_header(item->value);
    if (!header) return base::Err(engine(header.error()));
    auto redacted = redact_dead_style_values(BytesView(item->value).subspan(header->header_len), only);
    if (!redacted) return base::Err(engine(redacted.error()));
    if (!*redacted) continue;
    // An entry is a frame header followed by the text body. The header bytes are carried over as
    // they are and the redacted body is appended.
    Bytes value(item->value.begin(), item->value.begin() + static_cast<std::ptrdiff_t>(header->header_len));
    value.insert(value.end(), (*redacted)->body.begin(), (*redacted)->body.end());
    rewritten.emplace_back(item->key, std::move(value));
    cleared.insert((*redacted)->redacted.begin(), (*redacted)->redacted.end());
  }
  // No value means that no entry changed and the table's bytes stay as they were; an empty set
  // would mean entries were rewritten without an id being reported.
  if (rewritten.empty()) return std::optional<std::set<ID>>();
  for (const auto& [key, value] : rewritten) kv.set(key, value);
  auto out = kv.export_bytes();
  if (!out) return base::Err(encode_error_from_engine_error(out.error()));
  // Replaced only once the export has succeeded, so an error leaves the caller's table as it was.
  table = std::move(*out);
  return std::optional<std::set<ID>>(std::move(cleared));
}

}  // namespace

base::Result<bool, KelmEncodeError> redact_dead_styles(Bytes& root_table, Bytes* state_table) {
  // The root table is searched without a limit, and the ids found there become the limit for the
  // state table, whose own result does not affect the return value.
  WF_TRY(std::optional<std::set<ID>> cleared, redact_dead_styles_in_table(root_table, std::nullopt));
  if (!cleared) return false;
  // An empty set would mean every style to the redaction: nothing was cleared then.
  if (state_table && !cleared->empty()) WF_TRY_VOID(redact_dead_styles_in_table(*state_table, cleared));
  return true;
}

}  // namespace kelm
