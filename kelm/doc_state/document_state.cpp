// The document state: applying batches of container diffs, local ops and their events.
//
// A container of a batch's whole-content set whose own change in the batch is empty reports an
// own change that is present and empty, as the recorded batches and their events give it; the
// rule for applying one container's diff would leave it out (none). The two disagree; the first
// is followed, so that such a container always tells that it belongs to the set.
#include "kelm/doc_state/document_state.hpp"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "kelm/container_state/container_record.hpp"
#include "kelm/container_state/container_wrapper.hpp"
#include "kelm/core/diagnostics.hpp"
#include "kelm/core/mergeable_child.hpp"
#include "kelm/core/panic.hpp"
#include "kelm/doc_state/child_containers.hpp"
#include "kelm/doc_state/deep_value.hpp"
#include "kelm/doc_state/diff_recorder.hpp"
#include "kelm/doc_state/whole_state.hpp"

namespace kelm {
namespace {

constexpr std::string_view kStateTarget = "kelm_internal::state";
constexpr std::string_view kMovableListStateTarget = "kelm_internal::state::movable_list_state";

}  // namespace

bool external_diff_is_empty(const ExternalDiff& diff) {
  return std::visit(
      [](const auto& d) -> bool {
        using D = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<D, ListDelta> || std::is_same_v<D, TextDelta>) {
          return d.is_empty();
        } else if constexpr (std::is_same_v<D, ResolvedMapDelta> || std::is_same_v<D, TreeDiff>) {
          return d.empty();
        } else if constexpr (std::is_same_v<D, CounterDiff>) {
          return d.delta == 0.0;
        } else {
          return true;
        }
      },
      diff);
}

// ---- the container store ----

base::Result<DocumentState::Stored*, KelmError> DocumentState::load_slot(ContainerIdx idx) {
  Stored* slot = &store_[idx];
  if (!slot->state) {
    if (slot->record) {
      WF_TRY(DecodedContainerRecord decoded, decode_container_record(*slot->record, peer_));
      slot->state = std::move(decoded.state);
      value_cache_.forget(slot->cached);
      book_.note_reload(idx);
    } else {
      slot->state = empty_container_state(idx.container_type(), peer_);
    }
  }
  last_.idx = idx;
  last_.slot = slot;
  return slot;
}

// The last container served is asked for again most of the time: that path stays short.
template <bool kForChange>
base::Result<ContainerState*, KelmError> DocumentState::serve(ContainerIdx idx) {
  Stored* slot = last_.slot;
  if (!slot || idx != last_.idx) {
    auto loaded = load_slot(idx);
    if (!loaded) return base::Err(loaded.error());
    slot = *loaded;
  }
  mark_used(*slot);
  if constexpr (kForChange) {
    if (slot->record) slot->record.reset();
    changed(idx);
  }
  return &*slot->state;
}

base::Result<ContainerState*, KelmError> DocumentState::state_mut(ContainerIdx idx) { return serve<true>(idx); }

base::Result<ContainerState*, KelmError> DocumentState::state_for_read(ContainerIdx idx) { return serve<false>(idx); }

bool DocumentState::made_by_reads(ContainerIdx idx) const {
  std::optional<ContainerID> id = arena_.idx_to_id(idx);
  // A root whose name no export can carry is read as empty and never made.
  return id && id->is_root() && is_valid_root_name(id->name().view());
}

base::Result<ContainerState*, KelmError> DocumentState::held_state_for_read(ContainerIdx idx) {
  if (!has_container(idx) && !made_by_reads(idx)) return static_cast<ContainerState*>(nullptr);
  return serve<false>(idx);
}

base::Result<void, KelmError> DocumentState::set_record(ContainerIdx idx, Bytes record) {
  WF_TRY(ContainerFrameHeader header, read_container_frame_header(record));
  // Stored bytes may file a record of one kind under a container of another; decoded, it would
  // stand where the other kind's state is expected.
  std::optional<ContainerID> id = arena_.idx_to_id(idx);
  if (!id || !(header.type == id->container_type())) {
    return base::Err(KelmError::decode_error("Decode container state failed: a " + to_string(header.type) +
                                             " record is stored for " + (id ? to_string(*id) : std::string("?"))));
  }
  record_parents_->add(*id, std::move(header.parent));
  Stored& slot = store_[idx];
  last_.slot = nullptr;
  changed(idx);
  dead_.forget_alive();
  slot.state.reset();
  slot.state_size.reset();
  value_cache_.forget(slot.cached);
  slot.record = std::make_shared<const Bytes>(std::move(record));
  return {};
}

std::vector<ContainerIdx> DocumentState::container_indexes() const {
  std::vector<ContainerIdx> out;
  out.reserve(store_.size());
  for (const auto& entry : store_) out.push_back(entry.first);
  std::sort(out.begin(), out.end(), [](ContainerIdx a, ContainerIdx b) { return a.to_u32() < b.to_u32(); });
  return out;
}

Bytes DocumentState::record_bytes(ContainerIdx idx) const {
  const Stored& slot = store_.at(idx);
  // A record is kept only while it describes the content.
  if (slot.record) return *slot.record;
  const ContainerID id = *arena_.idx_to_id(idx);
  // A parent the arena has not learned (a record from outside that no op explains) is written
  // as none rather than stopping the export.
  std::optional<ContainerID> parent;
  if (ParentLookup p = arena_.get_parent(idx); p.kind == ParentLookup::Kind::Parent) parent = arena_.idx_to_id(p.parent);
  if (!slot.state) {
    return encode_container_record(empty_container_state(id.container_type(), peer_), id.container_type(),
                                   arena_.get_depth(idx), parent);
  }
  return encode_container_record(*slot.state, id.container_type(), arena_.get_depth(idx), parent);
}

const Bytes* DocumentState::undecoded_record(ContainerIdx idx) const {
  auto it = store_.find(idx);
  if (it == store_.end() || it->second.state || !it->second.record) return nullptr;
  return &*it->second.record;
}

void DocumentState::clear() {
  last_.slot = nullptr;
  store_.clear();
  value_cache_.clear();
  deep_cache_.clear();
  book_.reset();
  dead_.clear();
  live_cache_.reset();
  record_parents_->clear();
  load_level_ = 2;
}

// ---- values ----

const ValueCacheLimits DocumentState::kDefaultValueCacheLimits;

CachedValue* DocumentState::cached_value_of(ContainerIdx idx) {
  auto it = store_.find(idx);
  return it == store_.end() ? nullptr : &it->second.cached;
}

void DocumentState::drop_slot(ContainerIdx idx) {
  auto it = store_.find(idx);
  if (it == store_.end()) return;
  if (last_.slot == &it->second) last_.slot = nullptr;
  changed(idx);
  value_cache_.forget(it->second.cached);
  store_.erase(it);
}

void DocumentState::replace_slot(ContainerIdx idx, Stored stored) {
  Stored& slot = store_[idx];
  if (last_.slot == &slot) last_.slot = nullptr;
  changed(idx);
  value_cache_.forget(slot.cached);
  // The queue may still list the container: its entry stays the slot's.
  stored.cached.queued = slot.cached.queued;
  slot = std::move(stored);
}

std::size_t DocumentState::evict_cached_values(std::uint64_t max_count, std::uint64_t max_bytes) {
  return value_cache_.evict(max_count, max_bytes, [this](ContainerIdx i) { return cached_value_of(i); });
}

base::Result<KelmValue, KelmError> DocumentState::get_value(ContainerIdx idx) {
  auto it = store_.find(idx);
  if (it == store_.end() && !made_by_reads(idx)) return empty_value_of_kind(idx.container_type());
  if (it == store_.end()) {
    WF_TRY(ContainerState * state, state_for_read(idx));
    return container_state_get_value(*state);
  }
  Stored& slot = it->second;
  if (slot.state || !slot.record || idx.container_type().kind() == ContainerKind::Tree) {
    WF_TRY(ContainerState * state, state_for_read(idx));
    return container_state_get_value(*state);
  }
  WF_TRY(LazyValue * lazy, cached_lazy_value(slot));
  KelmValue value = lazy_value_take(*lazy);
  touch_cached(idx, slot);
  return value;
}

base::Result<LazyValue*, KelmError> DocumentState::cached_lazy_value(Stored& slot) {
  if (!slot.cached.value) {
    WF_TRY(LazyValue value, decode_record_lazy_value(*slot.record));
    slot.cached.value = std::move(value);
  }
  return &*slot.cached.value;
}

base::Result<bool, KelmError> DocumentState::read_undecoded_value(ContainerIdx idx,
                                                                  const std::function<void(const LazyValue&)>& read) {
  auto it = store_.find(idx);
  if (it == store_.end() || it->second.state || !it->second.record) return false;
  if (idx.container_type().kind() == ContainerKind::Tree) return false;
  Stored& slot = it->second;
  WF_TRY(LazyValue * lazy, cached_lazy_value(slot));
  // Read before the queue is touched: touching may give this very value back.
  read(*lazy);
  touch_cached(idx, slot);
  return true;
}

base::Result<std::optional<KelmValue>, KelmError> DocumentState::peek_value(ContainerIdx idx) const {
  auto it = store_.find(idx);
  if (it == store_.end()) return std::optional<KelmValue>();
  const Stored& slot = it->second;
  if (slot.state) return std::optional<KelmValue>(container_state_get_value(*slot.state));
  if (slot.cached.value) return std::optional<KelmValue>(lazy_value_peek(*slot.cached.value));
  if (!slot.record) return std::optional<KelmValue>(empty_value_of_kind(idx.container_type()));
  WF_TRY(KelmValue value, peek_record_value(slot.record, peer_));
  return std::optional<KelmValue>(std::move(value));
}

base::Result<std::optional<MapEntries>, KelmError> DocumentState::peek_map_entries(ContainerIdx idx) const {
  auto it = store_.find(idx);
  if (it == store_.end()) return std::optional<MapEntries>();
  const Stored& slot = it->second;
  if (slot.state) {
    const auto* map = std::get_if<MapState>(&*slot.state);
    return map ? std::optional<MapEntries>(MapEntries(*map)) : std::optional<MapEntries>();
  }
  if (slot.cached.value) {
    const auto* map = std::get_if<LazyMap>(&*slot.cached.value);
    return map ? std::optional<MapEntries>(MapEntries(*map)) : std::optional<MapEntries>();
  }
  if (!slot.record) return std::optional<MapEntries>();
  WF_TRY(std::optional<LazyMap> read, decode_map_record_entries(*slot.record));
  if (!read) return std::optional<MapEntries>();
  return std::optional<MapEntries>(MapEntries(std::make_unique<const LazyMap>(std::move(*read))));
}

base::Result<KelmValue, KelmError> DocumentState::get_deep_value(ContainerIdx idx) {
  return deep_value_of_container(*this, idx);
}

base::Result<KelmValue, KelmError> DocumentState::get_root_deep_value() {
  return roots_deep_value(*this, /*held_only=*/false);
}

// ---- local edits ----

base::Result<void, KelmError> DocumentState::start_txn() {
  if (in_txn_) return base::Err(KelmError::duplicated_transaction_error());
  in_txn_ = true;
  book_.advance_access_epoch();
  return {};
}

namespace {

template <class S>
S& state_of_kind(ContainerState& state) {
  S* s = std::get_if<S>(&state);
  if (!s) panic("internal error: entered unreachable code: op of another container kind");
  return *s;
}

}  // namespace

DocumentState::Stored DocumentState::copy_of(const Stored& stored) {
  Stored copy;
  copy.record = stored.record;
  if (!stored.state) return copy;
  copy.state = std::visit(
      [](const auto& state) -> ContainerState {
        using S = std::decay_t<decltype(state)>;
        if constexpr (std::is_same_v<S, ListState>) {
          // A list state owns its index; a copy is rebuilt element by element.
          ListState list;
          std::uint64_t at = 0;
          state.for_each([&](const ListElem& e) { list.insert(at++, e.v, e.id); });
          return list;
        } else {
          return state;
        }
      },
      *stored.state);
  return copy;
}

void DocumentState::roll_back_local_undo() {
  if (!local_undo_) return;
  // The last state served may be one that is replaced or dropped now; a removal taken back
  // makes its containers alive again.
  last_ = LastState{};
  dead_.clear();
  live_cache_.reset();
  for (auto it = local_undo_->rbegin(); it != local_undo_->rend(); ++it) {
    if (it->second) {
      replace_slot(it->first, std::move(*it->second));
    } else {
      drop_slot(it->first);
    }
  }
  local_undo_.reset();
  arena_.rollback_to(local_undo_arena_);
}

namespace {

// Only an op that can take a child out of its container can cut containers off: an insert into a
// list, or a map key set where no child (nor a mergeable child's marker) stood, leaves every
// live container alive. Building a document nests maps one set at a time.
bool may_cut_off(const OpContent& content, ContainerState& state) {
  if (std::holds_alternative<ListInsert>(content)) return false;
  if (const auto* map_op = std::get_if<MapOp>(&content)) {
    const auto* map = std::get_if<MapState>(&state);
    const KelmValue* current = map ? map->get(map_op->op->key.str()) : nullptr;
    return current && (current->is_container() || current->is_binary());
  }
  return true;
}

}  // namespace

base::Result<void, KelmError> DocumentState::apply_local_op(const Op& op, IdFull id) {
  if (local_undo_) {
    auto& saved = *local_undo_;
    bool known = std::any_of(saved.begin(), saved.end(), [&](const auto& e) { return e.first == op.container; });
    if (!known) {
      auto it = store_.find(op.container);
      saved.emplace_back(op.container, it == store_.end() ? std::nullopt : std::optional<Stored>(copy_of(it->second)));
    }
  }
  WF_TRY(ContainerState * state, state_mut(op.container));
  // Noted before the state's own checks: a refused op's container stays noted.
  if (in_txn_) changed_in_txn_.note(op.container);
  const OpContent& content = op.content;
  if (can_hold_children(op.container) && may_cut_off(content, *state)) dead_.forget_alive();
  if (const auto* tree_op = std::get_if<TreeOp>(&content)) {
    // A node moved out of a deleted subtree brings its metadata map back.
    if (tree_op->op->kind == TreeOpKind::Move) dead_.clear_tree_or_movable_list();
    WF_TRY_VOID(tree_apply_local_op(state_of_kind<TreeState>(*state), *tree_op->op, id));
  } else if (const auto* map_op = std::get_if<MapOp>(&content)) {
    (void)state_of_kind<MapState>(*state).apply_local_set(map_op->op->key.str(), map_op->op->value, id.idlp());
  } else if (const auto* counter_op = std::get_if<CounterOp>(&content)) {
    state_of_kind<CounterState>(*state).value += counter_op->delta;
  } else if (auto* text = std::get_if<RichtextState>(state)) {
    text->apply_local_op(id, content);
  } else if (auto* movable = std::get_if<MovableListState>(state)) {
    const DiagnosticSpan span(kMovableListStateTarget, "apply_local_op", DiagnosticLevel::Info);
    if (const auto* insert = std::get_if<ListInsert>(&content)) {
      movable->apply_local_insert(insert->pos, insert->slice.values(), id);
    } else if (const auto* del = std::get_if<ListDelete>(&content)) {
      (void)movable->apply_local_delete(del->span.pos, del->span.signed_len);
    } else if (const auto* move = std::get_if<ListMove>(&content)) {
      movable->apply_local_move(move->from, CompactIdLp::make(move->elem_id.peer, move->elem_id.lamport), move->to, id);
    } else if (const auto* set = std::get_if<ListSet>(&content)) {
      (void)movable->apply_local_set(CompactIdLp::make(set->op->elem_id.peer, set->op->elem_id.lamport),
                                     set->op->value, id.idlp());
    } else {
      panic(kUnreachable);
    }
  } else {
    auto& list = state_of_kind<ListState>(*state);
    if (const auto* insert = std::get_if<ListInsert>(&content)) {
      list_state_local_insert(list, insert->pos, insert->slice.values(), id);
    } else if (const auto* del = std::get_if<ListDelete>(&content)) {
      list_state_local_delete(list, del->span.pos, del->span.signed_len);
    } else {
      panic(kUnreachable);
    }
  }
  // Containers the op brings in hang below its container from now on.
  for_each_op_container(content, [&](const ContainerID& child) { arena_.register_with_parent(child, op.container); });
  if (const auto* tree_op = std::get_if<TreeOp>(&content)) {
    arena_.register_with_parent(ContainerID::normal(tree_op->op->target.id(), ContainerType::map()), op.container);
  }
  return {};
}

void DocumentState::commit_txn(Frontiers new_version, std::optional<DocEvent> event) {
  in_txn_ = false;
  changed_in_txn_.reset();
  frontiers_ = std::move(new_version);
  if (recording_ && event && !event->diffs.empty()) events_.push_back(std::move(*event));
}

// ---- batches ----

base::Result<void, KelmError> DocumentState::register_diff_children(ContainerIdx idx, const InternalDiff& diff) {
  bool loops = false;
  auto link = [&](const ContainerID& child) { loops = loops || !arena_.register_child_link(child, idx); };
  auto child = [&](const KelmValue& v) {
    if (v.is_container()) link(v.as_container());
  };
  std::visit(
      [&](const auto& d) {
        using D = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<D, ListRawDiff>) {
          for (const ListRawItem& item : d) {
            if (item.kind != ListRawItem::Kind::Insert || !item.values) continue;
            for (std::uint32_t i = item.start; i < item.end && i < item.values->size(); ++i) child((*item.values)[i]);
          }
        } else if constexpr (std::is_same_v<D, MapDelta>) {
          for (const auto& [key, entry] : d) {
            if (entry && entry->value) child(*entry->value);
          }
        } else if constexpr (std::is_same_v<D, MovableListInnerDelta>) {
          for (const auto& [id, element] : d.elements) {
            if (element.value_id) child(element.value);
          }
        } else if constexpr (std::is_same_v<D, TreeDelta>) {
          for (const TreeDeltaItem& item : d) {
            if (std::holds_alternative<tree_delta::Create>(item.action)) {
              link(ContainerID::normal(item.target.id(), ContainerType::map()));
            }
          }
        }
      },
      diff);
  if (loops) return base::Err(KelmError::decode_error(std::string(kContainerOwnAncestor)));
  return {};
}

base::Result<JournalEntry, KelmError> DocumentState::journal_entry_for(ContainerIdx idx, ContainerState& state,
                                                                       const InternalDiff& diff) {
  JournalEntry entry{idx, std::monostate{}};
  if (auto* list = std::get_if<ListState>(&state)) {
    entry.record = list_state_record_rollback(*list, std::get<ListRawDiff>(diff));
  } else if (auto* map = std::get_if<MapState>(&state)) {
    entry.record = map->journal_entry(std::get<MapDelta>(diff));
  } else if (auto* text = std::get_if<RichtextState>(&state)) {
    entry.record = text->record_text_journal(std::get<ChunkDelta>(diff));
  } else if (auto* tree = std::get_if<TreeState>(&state)) {
    entry.record = tree_save_touched_nodes(*tree, std::get<TreeDelta>(diff));
  } else if (auto* movable = std::get_if<MovableListState>(&state)) {
    // Filled from the list's own journal once the diff is applied.
    movable->journal_start();
    entry.record = MovableListJournal{};
  } else if (auto* counter = std::get_if<CounterState>(&state)) {
    entry.record = counter->value;
  }
  return entry;
}

// A child container that the batch brings into view is reported with its whole content, and so
// is every child that content holds, layer by layer: a subscriber that saw it go never saw what it
// held, and the child may have no diff of its own in the batch (its content did not change).
// Whether the batch's own change of such a child is also reported beside its content depends on
// how it came: the metadata maps of tree nodes an import creates, mergeable children, and the
// children a container so reported gains beyond what its own change inserted keep their change
// (the whole-content set); every other child reports its content in place of its change.
void DocumentState::report_brought_back(DocEvent& event, ContainerPathCache& paths) {
  // A layer's children in the order met; whole_set holds the children that keep their change.
  std::vector<ContainerIdx> layer;
  std::unordered_set<ContainerIdx> whole_set;
  const std::unordered_set<ContainerIdx> none_before;
  auto& diffs = event.diffs;
  for (const ContainerDiffEvent& e : diffs) {
    ChildTracking flags;
    flags.track_all_children = std::holds_alternative<TreeDiff>(e.diff) && event.by == TriggerKind::Import;
    visit_child_containers(e.diff, arena_, collect_children_filtered(flags, arena_, layer, none_before, whole_set));
  }
  // Hash lookups keep a batch that brings back many children linear in their number.
  std::unordered_map<ContainerID, std::size_t> position;
  for (std::size_t i = 0; i < diffs.size(); ++i) position.emplace(diffs[i].id, i);
  std::unordered_set<ContainerIdx> seen;
  // Positions of diffs replaced by a whole content; dropped once at the end.
  std::vector<bool> moved(diffs.size(), false);
  while (!layer.empty()) {
    std::vector<ContainerIdx> current = std::exchange(layer, {});
    for (ContainerIdx idx : current) {
      if (!seen.insert(idx).second || !has_container(idx)) continue;
      std::optional<ContainerID> child = arena_.idx_to_id(idx);
      if (!child) continue;
      auto state = state_for_read(idx);
      if (!state || state_is_empty(**state)) continue;
      std::optional<ContainerPath> path = container_path(*this, idx, &paths);
      if (!path) continue;
      ExternalDiff whole = whole_state_diff(**state);
      resolve_mergeable_children(whole, *child, arena_);
      const bool in_whole_set = whole_set.count(idx) != 0;
      // The children the batch's own change inserted were reported with that change.
      std::unordered_set<ContainerIdx> inserted_by_change;
      std::optional<OwnChange> own;
      if (in_whole_set) own.emplace();
      auto earlier = position.find(*child);
      if (earlier != position.end() && earlier->second < moved.size() && !moved[earlier->second]) {
        moved[earlier->second] = true;
        if (in_whole_set) {
          visit_child_containers(diffs[earlier->second].diff, arena_, collect_children(inserted_by_change));
          own->diff = std::move(diffs[earlier->second].diff);
        }
      }
      ChildTracking flags;
      flags.parent_tracked = true;
      flags.track_tracked_children = in_whole_set;
      visit_child_containers(whole, arena_, collect_children_filtered(flags, arena_, layer, inserted_by_change, whole_set));
      position.insert_or_assign(*child, diffs.size());
      diffs.push_back(ContainerDiffEvent{std::move(*child), std::move(whole), std::move(*path), std::move(own), true});
    }
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < diffs.size(); ++i) {
    if (i < moved.size() && moved[i]) continue;
    if (kept != i) diffs[kept] = std::move(diffs[i]);
    ++kept;
  }
  diffs.erase(diffs.begin() + static_cast<std::ptrdiff_t>(kept), diffs.end());
}

base::Result<void, KelmError> DocumentState::check_diff(const ContainerDiff& d) {
  // A container the store does not hold yet is checked against an empty one of its kind, made
  // for the check alone.
  std::optional<ContainerState> scratch;
  ContainerState* state = nullptr;
  if (has_container(d.idx)) {
    WF_TRY(ContainerState * held, state_for_read(d.idx));
    state = held;
  } else {
    scratch = empty_container_state(d.idx.container_type(), peer_);
    state = &*scratch;
  }
  if (auto* list = std::get_if<ListState>(state)) {
    if (const auto* diff = std::get_if<ListRawDiff>(&d.diff)) return list_state_check_diff(*list, *diff);
  } else if (auto* movable = std::get_if<MovableListState>(state)) {
    if (const auto* diff = std::get_if<MovableListInnerDelta>(&d.diff)) return movable_list_check_diff(*movable, *diff);
  } else if (auto* text = std::get_if<RichtextState>(state)) {
    if (const auto* diff = std::get_if<ChunkDelta>(&d.diff)) return text->check_text_diff(*diff);
  } else {
    return {};
  }
  const std::optional<ContainerID> id = arena_.idx_to_id(d.idx);
  return base::Err(KelmError::decode_error("a diff of another kind is given to " + (id ? debug_string(*id) : "?")));
}

base::Result<void, KelmError> DocumentState::apply_diff(DocumentDiff batch) {
  const DiagnosticSpan span(kStateTarget, "apply_diff", DiagnosticLevel::Info);
  if (in_txn_) return base::Err(KelmError::transaction_error("apply_diff should not be called in a transaction"));
  dead_.forget_alive();
  // Checks before any content changes: a refused batch leaves every container's content as it
  // found it, though a held record the check needed is decoded now.
  for (const ContainerDiff& d : batch.diffs) WF_TRY_VOID(check_diff(d));
  // A checkout can bring any removed container back; otherwise only trees and movable lists can.
  bool checkout = batch.by == TriggerKind::Checkout;
  bool moves_children = false;
  for (const ContainerDiff& d : batch.diffs) {
    checkout = checkout || d.mode == DiffApplyMode::Checkout;
    moves_children = moves_children || d.idx.kind_code() == 3 || d.idx.kind_code() == 4;
  }
  if (checkout) {
    dead_.clear();
  } else if (moves_children) {
    dead_.clear_tree_or_movable_list();
  }
  book_.advance_access_epoch();
  // Tree nodes' metadata maps get their parent before the depths are read.
  for (const ContainerDiff& d : batch.diffs) {
    if (std::holds_alternative<TreeDelta>(d.diff)) WF_TRY_VOID(register_diff_children(d.idx, d.diff));
  }
  // Parents before children, ties in input order; a container of unknown depth is passed over.
  std::vector<std::pair<std::uint32_t, std::size_t>> order;
  order.reserve(batch.diffs.size());
  for (std::size_t i = 0; i < batch.diffs.size(); ++i) order.emplace_back(arena_.get_depth(batch.diffs[i].idx), i);
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  DocEvent event{batch.by, batch.origin, frontiers_, batch.new_version, {}, nullptr};
  event.diffs.reserve(batch.diffs.size());
  ContainerPathCache paths;
  for (const auto& [depth, i] : order) {
    ContainerDiff& d = batch.diffs[i];
    if (depth == 0) {
      // No root above it can be found: a container deleted before the history kept starts.
      const std::optional<ContainerID> id = arena_.idx_to_id(d.idx);
      emit_warning(kStateTarget, (id ? "Some(" + debug_string(*id) + ")" : std::string("None")) +
                                     " is not in arena. It could be a dangling container that was deleted before the "
                                     "shallow start version.");
      continue;
    }
    if (record_changed_) changed_by_apply_.note(d.idx);
    WF_TRY_VOID(register_diff_children(d.idx, d.diff));
    if (journal_ && !has_container(d.idx)) journal_->push_back(JournalEntry{d.idx, std::monostate{}, true});
    WF_TRY(ContainerState * state, state_mut(d.idx));
    if (journal_) {
      WF_TRY(JournalEntry entry, journal_entry_for(d.idx, *state, d.diff));
      journal_->push_back(std::move(entry));
    }
    // A movable list's journal entry takes what the list recorded, whether the apply worked or not.
    auto finish_journal = [&] {
      auto* movable = std::get_if<MovableListState>(state);
      if (journal_ && movable && !journal_->empty()) journal_->back().record = movable->take_journal();
    };
    std::optional<DiagnosticSpan> apply_span(std::in_place, kStateTarget, "apply diff on", DiagnosticLevel::Info, [&] {
      const std::optional<ContainerID> id = arena_.idx_to_id(d.idx);
      return DiagnosticFields{{"container_id", id ? debug_string(*id) : std::string("None")}};
    });
    if (!recording_) {
      auto applied = container_state_apply_diff(*state, d.diff, d.mode);
      finish_journal();
      WF_TRY_VOID(applied);
      continue;
    }
    if (auto* tree = std::get_if<TreeState>(state)) {
      // The tree's refusal comes back before its event is built: a trial apply, then undone.
      const auto& delta = std::get<TreeDelta>(d.diff);
      TreeRollback before = tree_save_touched_nodes(*tree, delta);
      auto tried = tree_apply_diff(*tree, delta, d.mode);
      tree_restore_touched_nodes(*tree, std::move(before));
      WF_TRY_VOID(tried);
    }
    ExternalDiff converted = container_state_apply_diff_and_convert(*state, d.diff, d.mode);
    finish_journal();
    apply_span.reset();
    std::optional<ContainerID> id = arena_.idx_to_id(d.idx);
    if (!id || external_diff_is_empty(converted)) continue;
    resolve_mergeable_children(converted, *id, arena_);
    // Parents are applied first, so the path reads every parent as the batch leaves it.
    if (std::optional<ContainerPath> path = container_path(*this, d.idx, &paths)) {
      event.diffs.push_back(ContainerDiffEvent{*id, std::move(converted), std::move(*path), std::nullopt});
    }
  }
  if (recording_) report_brought_back(event, paths);
  frontiers_ = std::move(batch.new_version);
  if (recording_ && !event.diffs.empty()) {
    event.to = frontiers_;
    events_.push_back(std::move(event));
  }
  return {};
}

std::vector<JournalEntry> DocumentState::take_journal() {
  std::vector<JournalEntry> out = journal_ ? std::move(*journal_) : std::vector<JournalEntry>{};
  journal_.reset();
  return out;
}

void DocumentState::roll_back_journal(std::vector<JournalEntry> entries, Frontiers frontiers) {
  for (std::size_t i = entries.size(); i-- > 0;) {
    JournalEntry& entry = entries[i];
    // Its undo entries come later in the journal and have been undone by now.
    if (entry.created) {
      drop_slot(entry.idx);
      continue;
    }
    auto state = state_mut(entry.idx);
    if (!state) panic("internal error: a journalled container no longer decodes");
    std::visit(
        [&](auto& record) {
          using R = std::decay_t<decltype(record)>;
          if constexpr (std::is_same_v<R, ListRollback>) {
            list_state_apply_rollback(std::get<ListState>(**state), std::move(record));
          } else if constexpr (std::is_same_v<R, MapJournalEntry>) {
            std::get<MapState>(**state).undo_journal_entry(record);
          } else if constexpr (std::is_same_v<R, TextJournal>) {
            std::get<RichtextState>(**state).revert_text_journal(record);
          } else if constexpr (std::is_same_v<R, TreeRollback>) {
            tree_restore_touched_nodes(std::get<TreeState>(**state), std::move(record));
          } else if constexpr (std::is_same_v<R, MovableListJournal>) {
            std::get<MovableListState>(**state).rollback(std::move(record));
          } else if constexpr (std::is_same_v<R, double>) {
            std::get<CounterState>(**state).value = record;
          }
        },
        entry.record);
  }
  frontiers_ = std::move(frontiers);
  dead_.clear();
  live_cache_.reset();
  if (events_.size() > events_at_journal_start_) events_.resize(events_at_journal_start_);
}

std::vector<DocEvent> DocumentState::take_events() {
  std::vector<DocEvent> out = std::move(events_);
  events_.clear();
  events_at_journal_start_ = 0;
  return convert_diffs_to_events(std::move(out));
}

}  // namespace kelm
