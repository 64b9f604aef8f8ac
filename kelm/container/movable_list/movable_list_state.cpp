/*
 * Holds the movable list that local operations and diffs act on: slots in a tree, elements and
 * child containers in maps keyed by id. Local operations are built from insert_item, set, move and
 * drain, which keep tree and maps in step and journal what they change. Positions given to local
 * operations count dead slots, while queries choose between item and user indexes. Rollback takes
 * the entries of take_journal and undoes them from last to first.
 */
#include "kelm/container/movable_list/movable_list_state.hpp"

#include <algorithm>


namespace kelm {

namespace {

using namespace movable_list_journal;

constexpr std::string_view kNoEntry = "no entry found for key";

const ContainerID* container_of(const KelmValue& v) { return v.is_container() ? &v.as_container() : nullptr; }

CompactIdLp compact(IdLp id) { return CompactIdLp::make(id.peer, id.lamport); }

}  // namespace

Leaf MovableListState::insert_leaf(std::uint32_t pos, MovableListItem item) {
  // The key is copied out before the item is moved into the tree.
  IdLp key = item.id.idlp();
  Leaf leaf;
  if (pos >= item_len()) {
    // Appending is right at exactly item_len; a larger position would leave a gap and panics.
    if (pos > item_len()) panic("assertion failed: pos <= item_len");
    leaf = list_.push_back(std::move(item));
  } else {
    auto found = list_.find(pos, [](const Cache& c) { return c.all; }, Bias::Left);
    leaf = list_.insert_before(found->leaf, std::move(item));
  }
  items_[key] = leaf;
  return leaf;
}

// For ids that must have a slot; item_leaf is the lookup for ids that may lack one.
Leaf MovableListState::leaf_of(IdLp id) const {
  auto it = items_.find(id);
  if (it == items_.end() || !list_.contains(it->second)) panic(kNoEntry);
  return it->second;
}

std::uint32_t MovableListState::index_of_leaf(Leaf leaf, ListIndexKind kind) const {
  if (kind == ListIndexKind::IncludeDead) {
    return static_cast<std::uint32_t>(list_.prefix(leaf, [](const Cache& c) { return c.all; }));
  }
  return static_cast<std::uint32_t>(list_.prefix(leaf, [](const Cache& c) { return c.user; }));
}

// Call before the change, as the entry keeps a copy of the current element, or none if there is
// none. The same order holds for record_child.
void MovableListState::record_element(CompactIdLp elem_id) {
  if (!journal_) return;
  auto it = elements_.find(elem_id);
  record(ElementChanged{elem_id, it == elements_.end() ? std::nullopt : std::optional(it->second)});
}

void MovableListState::record_child(const ContainerID& container) {
  if (!journal_) return;
  auto it = children_.find(container);
  record(ChildChanged{container, it == children_.end() ? std::nullopt : std::optional(it->second)});
}

void MovableListState::set_pointed_by(Leaf leaf, std::optional<CompactIdLp> to) {
  list_.update(leaf, [&](MovableListItem& item) { item.pointed_by = to; });
}

// The slot starts dead, so item_len grows while user_len stays the same until a move points it at
// an element.
void MovableListState::insert_item(std::uint32_t pos, IdFull id) {
  insert_leaf(pos, MovableListItem{std::nullopt, id});
  record(ItemInserted{id.idlp()});
}

// Appends a slot, with its element already in place when one is given and dead otherwise.
void MovableListState::push(IdFull id, std::optional<NewMovableListElement> element) {
  MovableListItem item{std::nullopt, id};
  if (element) {
    if (const ContainerID* c = container_of(element->value)) {
      record_child(*c);
      children_.insert_or_assign(*c, element->elem_id);
    }
    record_element(element->elem_id);
    elements_.insert_or_assign(element->elem_id,
                               MovableListElement{std::move(element->value), element->value_id, id.idlp()});
    item.pointed_by = element->elem_id;
  }
  insert_leaf(item_len(), std::move(item));
  record(ItemInserted{id.idlp()});
}

void MovableListState::panic_no_entry() { panic(kNoEntry); }

void MovableListState::drain(std::uint32_t start, std::uint32_t end, std::vector<ContainerID>& removed) {
  drain_with(start, end, [&](CompactIdLp, const MovableListElement& e) {
    if (const ContainerID* c = container_of(e.value)) removed.push_back(*c);
  });
}

// Erases the element alone and leaves slots and children_ as they are. No slot may still point at
// it afterwards, because get_value panics on such a slot.
void MovableListState::remove_element(CompactIdLp elem_id) {
  if (!elements_.count(elem_id)) return;
  record_element(elem_id);
  elements_.erase(elem_id);
}

// Counts the visible items before a slot. For live, dead, live the item indexes 0, 1, 2, 3 give 0,
// 1, 1, 2. The end position is allowed so that an exclusive range end can be converted too.
std::uint32_t MovableListState::user_index_of_item(std::uint32_t item_index) const {
  if (item_index >= item_len()) {
    if (item_index > item_len()) panic("assertion failed: index <= item_len");
    return user_len();
  }
  auto found = list_.find(item_index, [](const Cache& c) { return c.all; }, Bias::Left);
  return index_of_leaf(found->leaf, ListIndexKind::User);
}

std::optional<Leaf> MovableListState::item_leaf(IdLp id) const {
  auto it = items_.find(id);
  if (it == items_.end() || !list_.contains(it->second)) return std::nullopt;
  return it->second;
}

// Stores a value and its id and returns the value it replaces, or none for a new element. It
// neither compares ids nor makes the element visible; callers decide which value wins.
std::optional<KelmValue> MovableListState::set(CompactIdLp elem_id, KelmValue value, IdLp value_id) {
  const ContainerID* new_child = container_of(value);
  if (new_child) {
    record_child(*new_child);
    children_.insert_or_assign(*new_child, elem_id);
  }
  record_element(elem_id);
  auto it = elements_.find(elem_id);
  if (it == elements_.end()) {
    elements_.emplace(elem_id, MovableListElement{std::move(value), value_id, IdLp{kPlaceholderPeer, 0}});
    return std::nullopt;
  }
  const ContainerID* old_child = container_of(it->second.value);
  // Setting the same container again must keep the children_ entry written above.
  if (old_child && !(new_child && *new_child == *old_child)) {
    record_child(*old_child);
    children_.erase(*old_child);
  }
  KelmValue old = std::move(it->second.value);
  it->second.value = std::move(value);
  it->second.value_id = value_id;
  return old;
}

MovableListPosUpdate MovableListState::move(CompactIdLp elem_id, IdLp new_pos, bool remove_old) {
  MovableListPosUpdate update;
  auto it = elements_.find(elem_id);
  // Already there: returning early also keeps the slot from being released below as the old one.
  if (it != elements_.end() && it->second.pos == new_pos) return update;
  record_element(elem_id);
  std::optional<IdLp> old_pos;
  if (it != elements_.end()) {
    old_pos = it->second.pos;
    it->second.pos = new_pos;
  } else {
    elements_.emplace(elem_id, MovableListElement{KelmValue(), IdLp{kPlaceholderPeer, 0}, new_pos});
  }
  if (auto target = items_.find(new_pos); target != items_.end()) {
    const auto& before = list_.get(target->second)->pointed_by;
    record(PointedByChanged{new_pos, before});
    // The change from dead to live tells the caller whether an insertion became visible.
    update.new_item_was_dead = !before.has_value();
    update.new_item = target->second;
    set_pointed_by(target->second, elem_id);
  }
  // An element created by set has a placeholder position and so no old slot to release.
  if (!old_pos || old_pos->peer == kPlaceholderPeer) return update;
  if (remove_old) {
    Leaf old_leaf = leaf_of(*old_pos);
    // Taken before the removal, while the leaf still has a place. The new slot is already in the
    // list and counts here, which fits rollback: it puts this slot back before it undoes that
    // insertion.
    std::uint32_t index = journal_ ? index_of_leaf(old_leaf, ListIndexKind::IncludeDead) : 0;
    items_.erase(*old_pos);
    MovableListItem removed = *list_.remove(old_leaf);
    // Removing a slot that another element had taken over would make that element vanish, so this
    // panics.
    if (removed.pointed_by != std::optional(elem_id)) panic("assertion failed: removed item pointed to the element");
    record(ItemRemoved{removed.pointed_by, removed.id, index});
    return update;
  }
  if (auto old_item = items_.find(*old_pos); old_item != items_.end()) {
    // The old slot stays in the list as a dead one, and its leaf is returned so that the caller
    // can work out the index of the deletion.
    record(PointedByChanged{*old_pos, list_.get(old_item->second)->pointed_by});
    set_pointed_by(old_item->second, std::nullopt);
    update.old_item = old_item->second;
  }
  return update;
}

// Gives each value its own id, counted up from first: with lamport 7 and counter 4, three values
// get lamports 7 to 9 and counters 4 to 6. The slot has to exist before the move, which looks it
// up by id to make it live.
void MovableListState::apply_local_insert(std::uint32_t pos, const std::vector<KelmValue>& values, IdFull first) {
  for (std::uint32_t i = 0; i < values.size(); ++i) {
    IdFull id{first.peer, first.lamport + i, first.counter + static_cast<Counter>(i)};
    CompactIdLp elem = compact(id.idlp());
    insert_item(pos + i, id);
    set(elem, values[i], id.idlp());
    move(elem, id.idlp(), false);
  }
}

std::vector<ContainerID> MovableListState::apply_local_delete(std::int64_t pos, std::int64_t signed_len) {
  // A negative length deletes backwards from pos, with pos included. Position 5 with length -3
  // gives [3, 6), with length 3 it gives [5, 8); length 0 gives the empty range [6, 6).
  std::int64_t start = signed_len > 0 ? pos : pos + signed_len + 1;
  std::int64_t end = signed_len > 0 ? pos + signed_len : pos + 1;
  std::vector<ContainerID> removed;
  drain(static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end), removed);
  return removed;
}

void MovableListState::apply_local_move(std::uint32_t from, CompactIdLp elem_id, std::uint32_t to, IdFull op) {
  // The old slot is still present when the new one goes in. Moving x from 0 to 2 in [x, y, z]
  // inserts at 3; once the old slot is removed, x stands at 2. A move towards the front needs no
  // such shift.
  insert_item(from < to ? to + 1 : to, op);
  move(elem_id, op.idlp(), true);
}

// Returns the container the element held before, if its old value was one, so that the caller can
// deal with it.
std::vector<ContainerID> MovableListState::apply_local_set(CompactIdLp elem_id, KelmValue value, IdLp op) {
  std::vector<ContainerID> removed;
  std::optional<KelmValue> old = set(elem_id, std::move(value), op);
  if (old && old->is_container()) removed.push_back(old->as_container());
  return removed;
}

// Translates a user index into the element, its slot id and its item index. In live, dead, live,
// user index 1 gives item index 2, the kind of position that the local operations take.
std::optional<MovableListUserItem> MovableListState::user_item(std::uint32_t user_index) const {
  std::optional<CompactIdLp> elem = element_at(user_index, ListIndexKind::User);
  if (!elem) return std::nullopt;
  Leaf leaf = leaf_of(element(*elem)->pos);
  return MovableListUserItem{*elem, list_.get(leaf)->id, index_of_leaf(leaf, ListIndexKind::IncludeDead)};
}

MovableListJournal MovableListState::take_journal() {
  MovableListJournal out = journal_ ? std::move(*journal_) : MovableListJournal{};
  journal_.reset();
  return out;
}

void MovableListState::rollback(MovableListJournal entries) {
  // Recording is set aside while the entries are undone and restored at the end. The reset is
  // needed because a moved-from optional still holds a value.
  std::optional<MovableListJournal> paused = std::move(journal_);
  journal_.reset();
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    std::visit(
        [&](auto& e) {
          using T = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<T, ItemInserted>) {
            // The leaf is looked up first, since it can no longer be found by id once the entry is
            // erased.
            Leaf leaf = leaf_of(e.id);
            items_.erase(e.id);
            list_.remove(leaf);
          } else if constexpr (std::is_same_v<T, ItemRemoved>) {
            // Brings back the slot with its old pointed_by and its entry in items_. The element
            // itself comes back through its own journal entry.
            insert_leaf(e.pos, MovableListItem{e.pointed_by, e.id});
          } else if constexpr (std::is_same_v<T, PointedByChanged>) {
            set_pointed_by(leaf_of(e.id), e.old);
          } else if constexpr (std::is_same_v<T, ElementChanged>) {
            if (e.old) {
              elements_.insert_or_assign(e.elem_id, std::move(*e.old));
            } else {
              elements_.erase(e.elem_id);
            }
          } else {
            if (e.old) {
              children_.insert_or_assign(e.container, *e.old);
            } else {
              children_.erase(e.container);
            }
          }
        },
        *it);
  }
  journal_ = std::move(paused);
}

KelmValue MovableListState::get_value() const {
  KelmList values;
  values.reserve(user_len());
  list_.for_each([&](Leaf, const MovableListItem& item) {
    if (!item.pointed_by) return;
    auto it = elements_.find(*item.pointed_by);
    if (it == elements_.end()) panic(kNoEntry);
    values.push_back(it->second.value);
  });
  return KelmValue::list(std::move(values));
}

const MovableListElement* MovableListState::element(CompactIdLp id) const {
  auto it = elements_.find(id);
  return it == elements_.end() ? nullptr : &it->second;
}

// Returns none past the end and, with IncludeDead, also for a dead slot; a caller cannot tell the
// two apart from the result.
std::optional<CompactIdLp> MovableListState::element_at(std::uint32_t index, ListIndexKind kind) const {
  std::uint32_t len = kind == ListIndexKind::User ? user_len() : item_len();
  if (index >= len) return std::nullopt;
  auto found = kind == ListIndexKind::User ? list_.find(index, [](const Cache& c) { return c.user; }, Bias::Left)
                                           : list_.find(index, [](const Cache& c) { return c.all; }, Bias::Left);
  return list_.get(found->leaf)->pointed_by;
}

std::optional<std::uint32_t> MovableListState::item_index(IdLp id, ListIndexKind kind) const {
  auto it = items_.find(id);
  if (it == items_.end()) return std::nullopt;
  return index_of_leaf(it->second, kind);
}

std::optional<std::uint32_t> MovableListState::child_index(const ContainerID& child, ListIndexKind kind) const {
  auto entry = children_.find(child);
  if (entry == children_.end()) return std::nullopt;
  const MovableListElement* e = element(entry->second);
  // The entry may be out of date, so the element must still hold this container before its slot is
  // used.
  if (!e || !e->value.is_container() || !(e->value.as_container() == child)) return std::nullopt;
  auto item = items_.find(e->pos);
  if (item == items_.end() || !list_.contains(item->second)) return std::nullopt;
  if (list_.get(item->second)->pointed_by != std::optional(entry->second)) panic("assertion failed: pointed_by == elem_id");
  return index_of_leaf(item->second, kind);
}

std::vector<MovableListElemView> MovableListState::elems(std::uint32_t start, int step, std::size_t limit) const {
  std::vector<MovableListElemView> out;
  // The walk tests the limit after adding a view, so a limit of 0 has to be handled here.
  if (limit == 0) return out;
  walk_visible(start, step, [&](CompactIdLp id, const MovableListElement& e, std::uint32_t index) {
    out.push_back(MovableListElemView{e.value, id, index, e.pos, e.value_id});
    return out.size() < limit;
  });
  return out;
}

// The count carries over between calls and limits them together: with count 3 and limit 5, at most
// two more elements are visited. An id that is already in the set still raises the count.
void MovableListState::elem_ids(std::uint32_t start, int step, std::size_t limit,
                                std::unordered_set<CompactIdLp, CompactIdLpHash>& ids, std::size_t& count) const {
  if (count >= limit) return;
  walk_visible(start, step, [&](CompactIdLp id, const MovableListElement&, std::uint32_t) {
    ids.insert(id);
    return ++count < limit;
  });
}

// Collects up to two elements that are not excluded, starting at start itself. Excluded ones are
// passed over but still advance next, from which a later call can resume. With 5 visible elements,
// start 3, step 1 and no exclusions, it returns 3 and 4, sets next to 5 and reports exhausted.
MovableListNeighbours MovableListState::neighbours(std::int64_t start, int step,
                                                  const std::unordered_set<CompactIdLp, CompactIdLpHash>& exclude) const {
  MovableListNeighbours out;
  out.step = step;
  out.next = start;
  if (start < 0 || start >= std::int64_t(user_len())) {
    out.exhausted = true;
    return out;
  }
  walk_visible(static_cast<std::uint32_t>(start), step, [&](CompactIdLp id, const MovableListElement& e, std::uint32_t index) {
    if (!exclude.count(id)) out.views.push_back(MovableListElemView{e.value, id, index, e.pos, e.value_id});
    out.next = std::int64_t(index) + step;
    return out.views.size() < 2;
  });
  out.exhausted = out.next < 0 || out.next >= std::int64_t(user_len());
  return out;
}

std::vector<ContainerID> MovableListState::child_containers() const {
  std::vector<ContainerID> out;
  for (const auto& [id, elem] : children_) out.push_back(id);
  // Sorted so that the result does not depend on the iteration order of the map.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace kelm
