// The history cache's indexes, their filling and the queries over them (see history_cache.hpp).
//
// A map query builds the indexes before it seeds the map from the state at the shallow root, not
// after: seeding marks the map as seeded, and seeds put into an index that does not exist yet
// would be lost with it, so the values set before the root would never be answered. A state at
// the root that does not decode fails the query with its error rather than stopping the
// program: it comes from stored bytes, which may be corrupt.
#include "kelm/oplog/history_cache/history_cache.hpp"

#include <algorithm>

#include "kelm/core/panic.hpp"

namespace kelm {

namespace {

// These must equal what ContainerIdx::kind_code() returns for the three indexed kinds. record_op
// and touches_indexed_kinds both choose by them.
constexpr std::uint8_t kMapCode = 0;
constexpr std::uint8_t kTreeCode = 3;
constexpr std::uint8_t kMovableListCode = 4;

// The stored op holding id; the indexes only name ops the store holds.
const Op& stored_op(const ChangeStore& store, ID id, std::optional<ChangeRef>& holder) {
  // The returned Op lives inside the change that holder keeps, so the caller declares holder first
  // and keeps it as long as it uses the reference. An id the store lacks means index and store
  // disagree, and that panics instead of returning an error.
  holder = store.get_change(id);
  if (!holder) panic(kUnwrapNone);
  const Op* op = change_op_at(holder->change(), id.counter);
  if (!op) panic(kUnwrapNone);
  return *op;
}

// None here means that the op deleted the key. Only records holding MapValueInStore may be looked
// up this way; a seeded record carries its value inline.
std::optional<KelmValue> stored_map_value(const ChangeStore& store, ID id) {
  std::optional<ChangeRef> holder;
  const auto* map_op = std::get_if<MapOp>(&stored_op(store, id, holder).content);
  if (!map_op) panic(kUnreachable);
  return map_op->op->value;
}

KelmValue stored_set_value(const ChangeStore& store, ID id) {
  std::optional<ChangeRef> holder;
  const auto* set = std::get_if<ListSet>(&stored_op(store, id, holder).content);
  if (!set) panic(kUnreachable);
  return set->op->value;
}

KelmValue stored_inserted_value(const ChangeStore& store, ID id) {
  std::optional<ChangeRef> holder;
  const Op& op = stored_op(store, id, holder);
  const auto* insert = std::get_if<ListInsert>(&op.content);
  if (!insert) panic(kUnreachable);
  // One insert op can create a run of elements with consecutive counters, so the distance from the
  // op's first counter picks the element. With the op at counter 10, id counter 12 and a slice
  // starting at 5, offset is 2 and the value is arena[7].
  auto offset = static_cast<std::uint32_t>(id.counter - op.counter);
  if (insert->slice.is_single()) return insert->slice.single_value();
  const ValueArena& arena = *insert->slice.arena();
  // Added in 64 bits so that a large start plus offset cannot wrap round and pass the bounds check
  // below.
  std::uint64_t at = std::uint64_t(insert->slice.start()) + offset;
  if (at >= arena.size()) panic("range end index out of range for slice");
  return arena[static_cast<std::size_t>(at)];
}

Bytes tree_position_bytes(const std::optional<Bytes>& position) { return position ? *position : Bytes(); }

}  // namespace

// A node whose parent is kDeletedTreeRoot becomes a Delete without a parent; other nodes become a
// Move to their parent, and a node with no parent keeps none. A missing position turns into empty
// bytes.
std::shared_ptr<const TreeOpData> tree_op_at_root(const ShallowTreeNode& node) {
  bool deleted = node.parent == kDeletedTreeRoot;
  return std::make_shared<const TreeOpData>(TreeOpData{deleted ? TreeOpKind::Delete : TreeOpKind::Move, node.target,
                                                       deleted ? std::nullopt : node.parent,
                                                       tree_position_bytes(node.position)});
}

// The flags are taken before the indexes are created, so fill only visits those this call made.
// After free_checkout_index, for example, the import index is still there: for_import is false and
// its ops are not recorded twice. On failure, too, only the new indexes are dropped.
base::Result<void, KelmError> HistoryCache::ensure_indexes(const ChangeStore& store) {
  bool for_checkout = !checkout_index_;
  bool for_import = !import_index_;
  if (for_checkout) checkout_index_.emplace();
  if (for_import) import_index_.emplace();
  auto filled = fill(store, for_checkout, for_import);
  if (!filled) {
    // A half-filled index would answer wrongly from then on.
    if (for_checkout) free_checkout_index();
    if (for_import) import_index_.reset();
    return filled;
  }
  if (!checkout_index_) panic(kUnwrapNone);
  return {};
}

// A flag alone creates nothing: an index that does not exist is skipped, so the caller makes it
// first, as ensure_indexes does. With no flag set or no index present the call succeeds without
// visiting the store.
base::Result<void, KelmError> HistoryCache::fill(const ChangeStore& store, bool for_checkout, bool for_import) {
  if (!(for_checkout || for_import) || !(checkout_index_ || import_index_)) return {};
  store.for_each_change([&](const Change& change) { record_change_ops(change, for_checkout, for_import); });
  return seed_from_shallow_root(for_checkout, for_import);
}

// Map entries are not seeded here but one map at a time by seed_map. Lists and texts have no
// index; the shallow_* reads fetch their root contents on demand. An error part way leaves the
// earlier containers seeded, which is why ensure_indexes discards the index.
base::Result<void, KelmError> HistoryCache::seed_from_shallow_root(bool for_checkout, bool for_import) {
  if (!shallow_root_state_) return {};
  std::lock_guard<std::mutex> root_lock(shallow_root_state_->mutex());
  for (ContainerIdx c : shallow_root_state_->containers()) {
    if (c.is_unknown()) continue;
    if (c.kind_code() == kMovableListCode && for_checkout && checkout_index_) {
      WF_TRY(auto elements, shallow_root_state_->movable_list_elements(c));
      for (ShallowListElement& e : elements) {
        checkout_index_->movable_list.insert_seeded(e.element, std::move(e.value), e.value_id, e.pos);
      }
    } else if (c.kind_code() == kTreeCode && for_import && import_index_) {
      WF_TRY(auto nodes, shallow_root_state_->tree_nodes(c));
      auto tree = import_index_->get_or_create(c);
      // Taken while the root lock is held, so the order is root state first, then tree. Code that
      // holds a tree's mutex must not go on to lock the root state, or the two could deadlock.
      std::lock_guard<std::mutex> tree_lock(tree->mutex);
      tree->diff.reset();  // made again over the seeded nodes
      for (const ShallowTreeNode& node : nodes) {
        // Ops are keyed by (lamport, peer), with the counter stored beside the op. The node enters
        // as its last move before the root, so later ops from the store sort around it by lamport.
        tree->ops[{node.last_move.lamport, node.last_move.peer}] = {tree_op_at_root(node), node.last_move.counter};
        tree->max_lamport = std::max(tree->max_lamport, node.last_move.lamport);
        // Both the op that created the node and its last move count as known, and they may come
        // from different peers. The vector stores exclusive ends, so an id with counter 4 extends
        // its peer to 5; the saturating add keeps the largest counter from overflowing.
        for (ID id : {node.target.id(), node.last_move.id()}) {
          tree->vv.extend_to_include_end(id.peer, saturating_counter_add(id.counter, 1));
        }
      }
    }
  }
  return {};
}

void HistoryCache::record_change_ops(const Change& change, bool for_checkout, bool for_import) {
  for (const Op& op : change.ops) record_op(SlicedOp::whole(change, op), for_checkout, for_import);
}

// Applies the same filter as record_op, without needing the lock. The two must stay in step: a
// kind handled there but missing here would be indexed when the history is replayed, yet lost for
// new changes that hold only that kind.
bool SharedHistoryCache::touches_indexed_kinds(const Change& change) {
  return std::any_of(change.ops.begin(), change.ops.end(), [](const Op& op) {
    ContainerIdx c = op.container;
    if (c.to_u32() >> 31) return false;
    std::uint32_t code = c.kind_code();
    return code == kMapCode || code == kMovableListCode || code == kTreeCode;
  });
}

// Containers whose index has the top bit set are left out before their kind is looked at. Within
// an indexed kind, the op goes to the index that serves it: maps and movable lists to the checkout
// index, trees to the import index.
void HistoryCache::record_op(const SlicedOp& op, bool for_checkout, bool for_import) {
  ContainerIdx c = op.op().container;
  if (c.to_u32() >> 31) return;
  switch (c.kind_code()) {
    case kMapCode:
      if (for_checkout && checkout_index_) map_index_insert(op);
      return;
    case kMovableListCode:
      if (for_checkout && checkout_index_) movable_list_index_insert(op);
      return;
    case kTreeCode:
      if (for_import && import_index_) {
        const auto* tree_op = std::get_if<TreeOp>(&op.op().content);
        if (!tree_op) panic(kUnreachable);
        auto tree = import_index_->get_or_create(c);
        // tree_cache hands this object out as a shared pointer, so the history-cache lock alone
        // does not keep other users away from it.
        std::lock_guard<std::mutex> tree_lock(tree->mutex);
        tree->add(tree_op->op, IdFull{op.peer, op.lamport_start(), op.counter_start()});
      }
      return;
    default:
      return;
  }
}

void HistoryCache::map_index_insert(const SlicedOp& op) {
  if (!checkout_index_) panic(kUnwrapNone);
  checkout_index_->map.insert(op);
}

// The checkout index must exist by now, or this panics; map_values_between makes sure of that by
// calling ensure_indexes before seed_map.
void HistoryCache::map_index_insert_seeded(ContainerIdx container, const ShallowMapEntry& entry) {
  if (!checkout_index_) panic(kUnwrapNone);
  checkout_index_->map.insert_seeded(container, entry.key, entry.value, entry.peer, entry.lamport);
}

void HistoryCache::movable_list_index_insert(const SlicedOp& op) {
  if (!checkout_index_) panic(kUnwrapNone);
  checkout_index_->movable_list.insert(op);
}

namespace {

// A read of the shallow-root state under its lock; the empty answer without one.
template <class Answer, class Read>
base::Result<Answer, KelmError> read_at_root(const std::shared_ptr<ShallowRootState>& root, Read&& read) {
  if (!root) return Answer{};
  // Held for the whole read even though root is passed as const: a state may decode a stored body
  // on first read and so change its own contents. The mutex is not recursive, so the read must not
  // call another shallow_* method.
  std::lock_guard<std::mutex> root_lock(root->mutex());
  return read(*root);
}

}  // namespace

// Like the other shallow_* reads below, this goes straight to the root state and touches neither
// index, so it needs no ensure_indexes call first.
base::Result<std::vector<ShallowListItem>, KelmError> HistoryCache::shallow_list_elements_in_span(
    ContainerIdx list, ShallowSpan span) const {
  return read_at_root<std::vector<ShallowListItem>>(
      shallow_root_state_, [&](const ShallowRootState& root) { return root.list_items_in_span(list, span); });
}

base::Result<std::vector<RichtextElement>, KelmError> HistoryCache::shallow_text_chunks_in_span(
    ContainerIdx text, ShallowSpan span) const {
  return read_at_root<std::vector<RichtextElement>>(
      shallow_root_state_, [&](const ShallowRootState& root) { return root.text_chunks_in_span(text, span); });
}

base::Result<std::vector<RichtextElement>, KelmError> HistoryCache::shallow_text_chunks(ContainerIdx text) const {
  return read_at_root<std::vector<RichtextElement>>(shallow_root_state_,
                                                    [&](const ShallowRootState& root) { return root.text_chunks(text); });
}

base::Result<std::optional<std::pair<SharedStyleOp, std::uint64_t>>, KelmError> HistoryCache::shallow_style_start(
    ContainerIdx text, ID anchor) const {
  return read_at_root<std::optional<std::pair<SharedStyleOp, std::uint64_t>>>(
      shallow_root_state_, [&](const ShallowRootState& root) { return root.style_start(text, anchor); });
}

base::Result<std::vector<ShallowListElement>, KelmError> HistoryCache::shallow_movable_list_elements(
    ContainerIdx list) const {
  return read_at_root<std::vector<ShallowListElement>>(
      shallow_root_state_, [&](const ShallowRootState& root) { return root.movable_list_elements(list); });
}

base::Result<std::vector<ShallowTreeNode>, KelmError> HistoryCache::shallow_tree_nodes(ContainerIdx tree) const {
  return read_at_root<std::vector<ShallowTreeNode>>(
      shallow_root_state_, [&](const ShallowRootState& root) { return root.tree_nodes(tree); });
}

// The map is marked as seeded only after its entries were read and inserted. If the read fails,
// nothing has been added and the next query tries again. A map with no entries at the root is
// marked too, so it is read once per checkout index.
base::Result<void, KelmError> HistoryCache::seed_map(ContainerIdx map) {
  if (!shallow_root_state_ || seeded_maps_.count(map)) return {};
  std::lock_guard<std::mutex> root_lock(shallow_root_state_->mutex());
  WF_TRY(auto entries, shallow_root_state_->map_entries(map));
  for (const ShallowMapEntry& entry : entries) map_index_insert_seeded(map, entry);
  seeded_maps_.insert(map);
  return {};
}

base::Result<std::vector<MapValueChange>, KelmError> HistoryCache::map_values_between(
    const ChangeStore& store, ContainerIdx map, const std::vector<InternalString>& keys, const VersionVector& from,
    const VersionVector& to) {
  WF_TRY_VOID(ensure_indexes(store));
  WF_TRY_VOID(seed_map(map));
  // Bound only after both calls above, since ensure_indexes may be what creates checkout_index_.
  const MapOpIndex& index = checkout_index_->map;
  std::vector<MapValueChange> out;
  for (const InternalString& key : keys) {
    auto key_index = index.key_index(key);
    if (!key_index) continue;
    const MapOpRecord* last_from = index.last_visible(map, *key_index, from);
    const MapOpRecord* last_to = index.last_visible(map, *key_index, to);
    if (!last_from && !last_to) continue;
    // Compares the winning ops, not their values: two different ops that set the same value still
    // count as a change.
    if (last_from && last_to && last_from->idlp() == last_to->idlp()) continue;
    // No op on the key is visible at the target version, so the outer value is none. When the
    // latest visible op is a deletion, the entry below has a HistoryMapValue instead, with an
    // empty value and that op's idlp.
    if (!last_to) {
      out.push_back(MapValueChange{key, std::nullopt});
      continue;
    }
    std::optional<KelmValue> value;
    if (const auto* in_store = std::get_if<MapValueInStore>(&last_to->value)) {
      value = stored_map_value(store, ID{last_to->peer, in_store->counter});
    } else {
      value = *std::get<MapValueInline>(last_to->value).value;
    }
    out.push_back(MapValueChange{key, HistoryMapValue{std::move(value), last_to->idlp()}});
  }
  return out;
}

namespace {

// The insert that created the element, when v holds it; every element the index is asked
// about was created by an op the store holds.
std::optional<ID> creation_in(const MovableListOpIndex& index, CompactIdLp element, const VersionVector& v) {
  // Asked only after no visible move or set was found. An element that no recorded insert covers
  // panics here, while one created outside v gives none.
  auto created = index.creation_of(element);
  if (!created) panic(kUnwrapNone);
  return v.includes_id(*created) ? created : std::nullopt;
}

}  // namespace

base::Result<std::optional<IdFull>, KelmError> HistoryCache::element_position_at(const ChangeStore& store,
                                                                                 CompactIdLp element,
                                                                                 const VersionVector& v) {
  WF_TRY_VOID(ensure_indexes(store));
  const MovableListOpIndex& index = checkout_index_->movable_list;
  std::optional<IdFull> out;
  if (const ElementMoveRecord* move = index.last_visible_move(element, v)) {
    // The store's lamport for the op is preferred; when the store does not know the id, the one
    // kept in the record is used.
    auto known = store.lamport_and_timestamp_of(ID{move->op_peer, move->op_counter});
    out = IdFull{move->op_peer, known ? known->lamport : move->op_lamport, move->op_counter};
  } else if (auto created = creation_in(index, element, v)) {
    // An element is named by the peer and lamport of the op that created it, so its own lamport is
    // also the lamport of its creation.
    out = IdFull{created->peer, element.lamport(), created->counter};
  }
  return out;
}

base::Result<std::optional<ElementValue>, KelmError> HistoryCache::element_value_at(const ChangeStore& store,
                                                                                    CompactIdLp element,
                                                                                    const VersionVector& v) {
  WF_TRY_VOID(ensure_indexes(store));
  const MovableListOpIndex& index = checkout_index_->movable_list;
  std::optional<ElementValue> out;
  if (const ElementSetRecord* set = index.last_visible_set(element, v)) {
    // A set seeded from the shallow root carries its value; any other is read from its ListSet op
    // in the store, which must still hold that op.
    const auto* seeded = std::get_if<ElementValueInline>(&set->value);
    out = ElementValue{seeded ? *seeded->value : stored_set_value(store, ID{set->op_peer, set->op_counter}),
                       set->op_idlp()};
  } else if (auto created = creation_in(index, element, v)) {
    out = ElementValue{stored_inserted_value(store, *created), element.to_idlp()};
  }
  return out;
}

// Never builds the index: null also comes back when no import index exists yet, so callers run
// ensure_indexes first. The shared pointer keeps the cache alive for its holder even after
// clear().
std::shared_ptr<TreeOpCache> HistoryCache::tree_cache(ContainerIdx tree) const {
  return import_index_ ? import_index_->get(tree) : nullptr;
}

void HistoryCache::free_checkout_index() {
  // Both go together. If a map stayed marked as seeded, seed_map would skip it for the rebuilt
  // index and its values from before the root would be missing.
  checkout_index_.reset();
  seeded_maps_.clear();
}

// The shallow-root state is kept, so the next ensure_indexes can seed the new indexes from it.
void HistoryCache::clear() {
  free_checkout_index();
  import_index_.reset();
}

}  // namespace kelm
