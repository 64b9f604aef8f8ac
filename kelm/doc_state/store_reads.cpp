// The container store's lookups and peeks that leave it as it is, its load bookkeeping and
// emptiness test, and the creation of a missing container's empty state.
#include <algorithm>

#include "kelm/container_state/container_record.hpp"
#include "kelm/container_state/container_wrapper.hpp"
#include "kelm/core/panic.hpp"
#include "kelm/doc_state/document_state.hpp"
#include "kelm/doc_state/child_containers.hpp"
#include "kelm/doc_state/whole_state.hpp"
#include "kelm/state_frame/container_frame.hpp"

namespace kelm {

namespace {

// Kinds whose states can hold child containers.
bool may_hold_children(ContainerKind kind) {
  return kind == ContainerKind::List || kind == ContainerKind::MovableList || kind == ContainerKind::Map ||
         kind == ContainerKind::Tree;
}

// Expresses the whole state as a difference and gathers the ids it brings in, so the rules for
// finding children stay in one place. Kinds that cannot hold children return before that
// difference is built.
std::vector<ContainerID> children_of_state(ContainerState& state) {
  std::vector<ContainerID> children;
  if (!may_hold_children(container_state_kind(state))) return children;
  visit_child_container_ids(whole_state_diff(state), [&](const ContainerID& child) { children.push_back(child); });
  return children;
}

}  // namespace

bool DocumentState::contains_id(const ContainerID& id) const {
  std::optional<ContainerIdx> idx = arena_.id_to_idx(id);
  // Two sources count: a slot in the store, or an entry in the table of record parents, which may
  // know an id the arena has no index for.
  return (idx && has_container(*idx)) || record_parents_->contains(id);
}

// The two optionals mean different things: an empty outer one says the store has no slot for idx,
// an empty inner one that the container is held but has no known parent. A header that does not
// read is an error, not an absence.
base::Result<std::optional<std::optional<ContainerID>>, KelmError> DocumentState::peek_parent(ContainerIdx idx) const {
  using Answer = std::optional<std::optional<ContainerID>>;
  auto it = store_.find(idx);
  if (it == store_.end()) return Answer();
  // A record is kept only while it describes the container, header included.
  if (const auto& record = it->second.record) {
    WF_TRY(ContainerFrameHeader header, read_container_frame_header(*record));
    return Answer(std::move(header.parent));
  }
  std::optional<ContainerID> parent;
  // Without a record the arena is asked instead; a lookup of another kind than Parent leaves the
  // inner answer empty.
  if (ParentLookup p = arena_.get_parent(idx); p.kind == ParentLookup::Kind::Parent) parent = arena_.idx_to_id(p.parent);
  return Answer(std::move(parent));
}

base::Result<std::optional<DocumentState::ParentAndValue>, KelmError> DocumentState::peek_value_and_parent(
    ContainerIdx idx) const {
  WF_TRY(auto parent, peek_parent(idx));
  if (!parent) return std::optional<ParentAndValue>();
  // The inner optional is dereferenced below without a test, so this relies on peek_value
  // answering for a container with a slot, which the parent check has just established.
  WF_TRY(std::optional<KelmValue> value, peek_value(idx));
  return std::optional<ParentAndValue>(ParentAndValue{std::move(*parent), std::move(*value)});
}

base::Result<std::optional<DocumentState::ParentAndChildren>, KelmError> DocumentState::peek_parent_and_children(
    ContainerIdx idx) {
  WF_TRY(auto parent, peek_parent(idx));
  if (!parent) return std::optional<ParentAndChildren>();
  ParentAndChildren out{std::move(*parent), {}};
  // at() cannot throw here, as peek_parent has already found the slot.
  Stored& slot = store_.at(idx);
  if (slot.state) {
    out.children = children_of_state(*slot.state);
  } else if (slot.record && may_hold_children(idx.container_type().kind())) {
    // The record is decoded into a local that ends with this block, so the slot stays encoded. A
    // slot with neither state nor record reports no children.
    WF_TRY(DecodedContainerRecord decoded, decode_container_record(*slot.record, peer_));
    out.children = children_of_state(decoded.state);
  }
  return std::optional<ParentAndChildren>(std::move(out));
}

std::vector<ContainerID> DocumentState::visit_container_ids() const {
  std::vector<ContainerIdx> held = container_indexes();
  // Sorted by index so that the result does not depend on the order of the store's hash map.
  std::sort(held.begin(), held.end(), [](ContainerIdx a, ContainerIdx b) { return a.to_index() < b.to_index(); });
  std::vector<ContainerID> ids;
  ids.reserve(held.size());
  for (ContainerIdx idx : held) {
    std::optional<ContainerID> id = arena_.idx_to_id(idx);
    if (!id) panic("InternalError: a held container is not registered in the arena");
    ids.push_back(std::move(*id));
  }
  return ids;
}

// ---- load bookkeeping ----

bool DocumentState::evicted_since_load_all() const {
  // Evictions are noted in two places, the value cache and the compaction book, and either one
  // counts.
  return value_cache_.evicted_since_mark() || book_.evicted_since_load_all;
}

// Does nothing at level 2 unless something was evicted since. Both eviction notes are cleared
// together, or the next call would see an old one.
void DocumentState::load_all() {
  if (load_level_ == 2 && !evicted_since_load_all()) return;
  value_cache_.mark();
  book_.evicted_since_load_all = false;
  load_level_ = 2;
}

void DocumentState::register_table_roots() {
  // Only raises 0 to 1, so a store already at level 2 is not set back.
  if (load_level_ == 0) load_level_ = 1;
}

void DocumentState::note_state_section_read() {
  install_parent_resolver();
  // Starts the levels over: 0 after a section is read, 1 once its roots are registered, 2 after
  // load_all.
  load_level_ = 0;
}

// Installed once until reset_state clears the flag. The resolver captures a copy of the table's
// pointer rather than this object, so it also sees parents added to that table later.
void DocumentState::install_parent_resolver() {
  if (parent_resolver_installed_) return;
  parent_resolver_installed_ = true;
  arena_.set_parent_resolver(
      [parents = record_parents_](const ContainerID& id) -> std::optional<ContainerID> { return parents->parent_of(id); });
}

// ---- emptiness and kinds ----

bool DocumentState::is_all_empty() {
  // One recorded parent is enough to count as content, whatever the slots hold.
  if (!record_parents_->empty()) return false;
  for (auto& [idx, slot] : store_) {
    if (slot.state) {
      if (!state_is_empty(*slot.state)) return false;
      continue;
    }
    if (!slot.record) continue;  // never filled: the empty value of its kind
    auto decoded = decode_container_record(*slot.record, peer_);
    // A record that does not decode counts as content, so a damaged store is not reported as
    // empty.
    if (!decoded || !state_is_empty(decoded->state)) return false;
  }
  return true;
}

// The kind is part of the index, so the keys suffice and no state is decoded.
std::unordered_set<ContainerIdx> DocumentState::history_kind_ids() const {
  std::unordered_set<ContainerIdx> out;
  for (const auto& entry : store_) {
    const ContainerKind kind = entry.first.container_type().kind();
    if (kind == ContainerKind::Tree || kind == ContainerKind::MovableList) out.insert(entry.first);
  }
  return out;
}

// ---- creation ----

ContainerIdx DocumentState::ensure_container(const ContainerID& id) {
  ContainerIdx idx = arena_.register_container(id);
  ensure_wrapper(idx);
  return idx;
}

void DocumentState::ensure_wrapper(ContainerIdx idx) {
  // Leaving early for a held container keeps its content and avoids a second undo or journal
  // entry.
  if (has_container(idx)) return;
  // The undo list and the journal, where active, are told before the slot exists, so the creation
  // can be taken back.
  if (local_undo_) local_undo_->emplace_back(idx, std::nullopt);
  if (journal_) journal_->push_back(JournalEntry{idx, std::monostate{}, true});
  changed(idx);
  store_[idx].state = empty_container_state(idx.container_type(), peer_);
}

}  // namespace kelm
