/*
 * Keeps a sequence of slots in a tree beside hash maps from slot id to leaf, from element id to
 * element, and from child container to element. A new slot starts dead; set stores an element's
 * value and move points the slot at it, which makes it visible. Each mutation changes the tree and
 * the maps together and, while a journal is present, records the prior state. Rollback undoes
 * these records in reverse order.
 */
#include "kelm/container/movable_list/movable_list_inner.hpp"

#include "kelm/core/panic.hpp"

namespace kelm {
namespace {

std::uint64_t measure_of(const MovableListInner::Cache& c, IndexKind2 kind) {
  return kind == IndexKind2::IncludeDead ? c.include_dead_len : c.user_len;
}
// The pointer refers into v, so it must be used before v is moved or overwritten.
const ContainerID* container_of(const KelmValue& v) { return v.is_container() ? &v.as_container() : nullptr; }

}  // namespace

std::optional<Leaf> MovableListInner::leaf_at(std::uint64_t index, IndexKind2 kind) const {
  auto found = list_.find(index, [kind](const Cache& c) { return measure_of(c, kind); }, Bias::Left);
  if (!found || !found->inside) return std::nullopt;
  return found->leaf;
}

// Sums what lies before the leaf. In a list of live, dead, live, the third slot has index 2 with
// IncludeDead and 1 with User.
std::uint64_t MovableListInner::index_of(Leaf leaf, IndexKind2 kind) const {
  return list_.prefix(leaf, [kind](const Cache& c) { return measure_of(c, kind); });
}

// Positions count dead slots too, and one at or past the end appends. The caller has to store the
// returned leaf in items_.
Leaf MovableListInner::insert_leaf_at(std::uint64_t pos, ListItem item) {
  if (pos >= include_dead_len()) return list_.push_back(std::move(item));
  return list_.insert_before(*leaf_at(pos, IndexKind2::IncludeDead), std::move(item));
}

// Has to run before the element changes, since it copies the current one. An absent element is
// recorded as none, which rollback turns into an erase.
void MovableListInner::journal_elem(ElemId id) {
  if (!journal_) return;
  const MovableElement* e = element(id);
  record(movable_journal::ElementChanged{id, e ? std::optional<MovableElement>(*e) : std::nullopt});
}

void MovableListInner::journal_child(const ContainerID& c) {
  if (!journal_) return;
  auto it = children_.find(c);
  record(movable_journal::ChildChanged{c, it == children_.end() ? std::nullopt : std::optional<ElemId>(it->second)});
}

// The pointer survives insertions into the map but not the erasure of this element.
const MovableElement* MovableListInner::element(ElemId id) const {
  auto it = elements_.find(id);
  return it == elements_.end() ? nullptr : &it->second;
}

void MovableListInner::insert_item(std::uint64_t pos, IdFull id) {
  Leaf leaf = insert_leaf_at(pos, ListItem{std::nullopt, id});
  items_[id.idlp()] = leaf;
  record(movable_journal::ItemInserted{id.idlp()});
}

void MovableListInner::push(IdFull id, std::optional<PushedElement> element) {
  ListItem item{std::nullopt, id};
  if (element) {
    if (const ContainerID* c = container_of(element->value)) {
      journal_child(*c);
      children_[*c] = element->elem_id;
    }
    journal_elem(element->elem_id);
    elements_[element->elem_id] = MovableElement{std::move(element->value), element->value_id, id.idlp()};
    // Set before the item enters the tree, so that it is counted in user_len from the start.
    item.pointed_by = element->elem_id;
  }
  items_[id.idlp()] = list_.push_back(std::move(item));
  record(movable_journal::ItemInserted{id.idlp()});
}

// Removes the slots in [start, end), dead ones included, with the elements they hold. Child
// containers are handed to the caller through removed_children, while their entries in children_
// stay.
void MovableListInner::drain(std::uint64_t start, std::uint64_t end, std::vector<ContainerID>& removed_children) {
  if (start >= end) return;
  std::optional<Leaf> leaf = leaf_at(start, IndexKind2::IncludeDead);
  for (std::uint64_t i = start; i < end && leaf; ++i) {
    // The neighbour is fetched first because the current leaf is gone after the removal.
    std::optional<Leaf> next = list_.next(*leaf);
    ListItem item = *list_.remove(*leaf);
    items_.erase(item.id.idlp());
    // Each entry records start, since later slots shift down to it. Draining b and c from [a, b,
    // c] records 1 twice; rollback inserts c at 1, then b at 1, and the order is back.
    record(movable_journal::ItemRemoved{item.pointed_by, item.id, start});
    leaf = next;
    if (!item.pointed_by) continue;
    journal_elem(*item.pointed_by);
    auto it = elements_.find(*item.pointed_by);
    if (it == elements_.end()) panic("no entry found for key");
    if (const ContainerID* c = container_of(it->second.value)) removed_children.push_back(*c);
    elements_.erase(it);
  }
}

std::optional<KelmValue> MovableListInner::set(ElemId elem_id, KelmValue value, IdLp value_id) {
  const ContainerID* new_child = container_of(value);
  if (new_child) {
    journal_child(*new_child);
    children_[*new_child] = elem_id;
  }
  journal_elem(elem_id);
  auto it = elements_.find(elem_id);
  if (it == elements_.end()) {
    // The element has no slot yet and stays invisible until move gives it one.
    elements_.emplace(elem_id, MovableElement{std::move(value), value_id, kPlaceholderIdLp});
    return std::nullopt;
  }
  if (const ContainerID* old_child = container_of(it->second.value)) {
    // When the old and new value are the same container, its children_ entry was just written
    // above and erasing it would lose it.
    if (!(value.is_container() && value.as_container() == *old_child)) {
      journal_child(*old_child);
      children_.erase(*old_child);
    }
  }
  KelmValue old = std::move(it->second.value);
  it->second.value = std::move(value);
  it->second.value_id = value_id;
  return old;
}

// Points the slot new_pos at the element and releases the old slot, either by removing it or by
// leaving it dead. The result names the leaves touched, for move_positions to translate. A move to
// the current position changes nothing, journals nothing and returns an empty update.
PosUpdate MovableListInner::move(ElemId elem_id, IdLp new_pos, bool remove_old) {
  PosUpdate update;
  auto it = elements_.find(elem_id);
  if (it != elements_.end() && it->second.pos == new_pos) return update;
  journal_elem(elem_id);
  std::optional<IdLp> old_pos;
  if (it != elements_.end()) {
    old_pos = it->second.pos;
    it->second.pos = new_pos;
  } else {
    elements_.emplace(elem_id, MovableElement{KelmValue(), kPlaceholderIdLp, new_pos});
  }
  if (auto target = items_.find(new_pos); target != items_.end()) {
    const ListItem& item = *list_.get(target->second);
    record(movable_journal::PointedByChanged{new_pos, item.pointed_by});
    // Read before the update below, which overwrites pointed_by in the slot that item refers to.
    update.new_item_was_dead = !item.pointed_by;
    list_.update(target->second, [&](ListItem& i) { i.pointed_by = elem_id; });
    update.new_item = target->second;
  }
  // A placeholder position means the element never had a slot, so there is none to release.
  if (!old_pos || old_pos->peer == kPeerIdMax) return update;
  auto old = items_.find(*old_pos);
  if (remove_old) {
    if (old == items_.end() || !list_.contains(old->second)) panic(kUnwrapNone);
    // The index has to be taken while the leaf is still in the tree, and is needed just for the
    // journal entry.
    std::uint64_t at = journal_ ? index_of(old->second, IndexKind2::IncludeDead) : 0;
    ListItem removed = *list_.remove(old->second);
    items_.erase(old);
    if (removed.pointed_by != elem_id) panic("assertion `left == right` failed");
    record(movable_journal::ItemRemoved{removed.pointed_by, removed.id, at});
    return update;
  }
  if (old != items_.end()) {
    record(movable_journal::PointedByChanged{*old_pos, list_.get(old->second)->pointed_by});
    list_.update(old->second, [](ListItem& i) { i.pointed_by.reset(); });
    update.old_item = old->second;
  }
  return update;
}

// Reads the indexes after the move, for a reader who inserts first and deletes second. Moving x to
// the end of [x, y, z] and leaving its slot dead gives a = 2 and b = 0, so insert_at is 3 and
// delete_at 0. Moving z to the front gives 0 and 3, with no shift.
MovePositions MovableListInner::move_positions(const PosUpdate& update) const {
  MovePositions out;
  if (update.new_item_was_dead) {
    if (!update.new_item) panic(kUnwrapNone);
    std::uint64_t a = index_of(*update.new_item, IndexKind2::User);
    out.inserted = true;
    if (!update.old_item) {
      out.insert_at = a;
    } else {
      std::uint64_t b = index_of(*update.old_item, IndexKind2::User);
      out.delete_at = b;
      out.insert_at = b < a ? a + 1 : a;
    }
    return out;
  }
  if (update.old_item) out.delete_at = index_of(*update.old_item, IndexKind2::User);
  return out;
}

std::optional<std::uint64_t> MovableListInner::child_index(const ContainerID& container, IndexKind2 kind) const {
  auto entry = children_.find(container);
  if (entry == children_.end()) return std::nullopt;
  const MovableElement* e = element(entry->second);
  // An entry in children_ can outlast its element after a drain, so the element must still exist
  // and hold this very container.
  if (!e || !e->value.is_container() || !(e->value.as_container() == container)) return std::nullopt;
  auto item = items_.find(e->pos);
  if (item == items_.end() || !list_.contains(item->second)) return std::nullopt;
  if (list_.get(item->second)->pointed_by != entry->second) panic("assertion `left == right` failed");
  return index_of(item->second, kind);
}

std::optional<std::uint64_t> MovableListInner::item_index(IdLp id, IndexKind2 kind) const {
  auto item = items_.find(id);
  if (item == items_.end() || !list_.contains(item->second)) return std::nullopt;
  return index_of(item->second, kind);
}

// Walks slot by slot from a user index, forwards for a positive step and backwards otherwise. The
// step has to be 1 or -1 for the reported indexes to hold, as index changes by step at each live
// slot and not at dead ones.
std::vector<ElementView> MovableListInner::elems(std::int64_t start, int step, std::size_t limit) const {
  std::vector<ElementView> out;
  if (start < 0 || static_cast<std::uint64_t>(start) >= user_len()) return out;
  std::optional<Leaf> leaf = leaf_at(static_cast<std::uint64_t>(start), IndexKind2::User);
  std::int64_t index = start;
  while (leaf && out.size() < limit && index >= 0) {
    const ListItem& item = *list_.get(*leaf);
    if (item.pointed_by) {
      const MovableElement* e = element(*item.pointed_by);
      if (!e) panic("no entry found for key");
      out.push_back(ElementView{e->value, *item.pointed_by, static_cast<std::uint64_t>(index), e->pos, e->value_id});
      index += step;
    }
    leaf = step > 0 ? list_.next(*leaf) : list_.prev(*leaf);
  }
  return out;
}

KelmValue MovableListInner::get_value() const {
  KelmList values;
  list_.for_each([&](Leaf, const ListItem& item) {
    if (item.pointed_by) values.push_back(element(*item.pointed_by)->value);
  });
  return KelmValue::list(std::move(values));
}

std::vector<ListItem> MovableListInner::items() const {
  std::vector<ListItem> out;
  list_.for_each([&](Leaf, const ListItem& item) { out.push_back(item); });
  return out;
}

std::vector<MovableJournalEntry> MovableListInner::take_journal() {
  std::vector<MovableJournalEntry> out = journal_ ? std::move(*journal_) : std::vector<MovableJournalEntry>{};
  // A moved-from optional still holds a value, so the reset is what stops the recording.
  journal_.reset();
  return out;
}

void MovableListInner::rollback(std::vector<MovableJournalEntry> entries) {
  using namespace movable_journal;
  // Going backwards matters: a recorded position or pointed_by fits the list as it was at that
  // moment, after every later change has been undone.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (auto* e = std::get_if<ItemInserted>(&*it)) {
      auto item = items_.find(e->id);
      // The condition itself performs the removal.
      if (item == items_.end() || !list_.remove(item->second)) panic(kUnwrapNone);
      items_.erase(item);
    } else if (auto* e = std::get_if<ItemRemoved>(&*it)) {
      items_[e->id.idlp()] = insert_leaf_at(e->pos, ListItem{e->pointed_by, e->id});
    } else if (auto* e = std::get_if<PointedByChanged>(&*it)) {
      auto item = items_.find(e->id);
      if (item == items_.end() || !list_.contains(item->second)) panic(kUnwrapNone);
      list_.update(item->second, [&](ListItem& i) { i.pointed_by = e->old; });
    } else if (auto* e = std::get_if<ElementChanged>(&*it)) {
      if (e->old) {
        elements_[e->elem_id] = std::move(*e->old);
      } else {
        elements_.erase(e->elem_id);
      }
    } else if (auto* e = std::get_if<ChildChanged>(&*it)) {
      if (e->old) {
        children_[e->container] = *e->old;
      } else {
        children_.erase(e->container);
      }
    }
  }
}

// Checks that each slot is found through items_ at its own leaf and that a live slot's element
// points back to it. Elements without a slot are accepted, since set can create them.
bool MovableListInner::check_invariants() const {
  if (!list_.check_invariants() || items_.size() != list_.size()) return false;
  bool ok = true;
  list_.for_each([&](Leaf leaf, const ListItem& item) {
    auto it = items_.find(item.id.idlp());
    if (it == items_.end() || it->second != leaf) ok = false;
    if (item.pointed_by) {
      const MovableElement* e = element(*item.pointed_by);
      if (!e || !(e->pos == item.id.idlp())) ok = false;
    }
  });
  return ok;
}

}  // namespace kelm
