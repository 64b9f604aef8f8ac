// The state of one movable-list container: list items (slots of the sequence, never reordered)
// and elements (the values, each sitting on one item). An item that no element points at is
// invisible: it keeps its place but shows nothing. Item indexes count every item, user indexes
// only the visible ones. A journal, while started, records every change so that a rolled-back
// diff application restores the exact prior state.
//
//   kelm::MovableListState s;
//   s.apply_local_insert(0, {kelm::KelmValue(1)}, kelm::IdFull{7, 0, 0});
//   s.journal_start();  …changes…;  s.rollback(s.take_journal());
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "kelm/btree/btree.hpp"
#include "kelm/core/container_id.hpp"
#include "kelm/core/ids.hpp"
#include "kelm/core/kelm_value.hpp"
#include "kelm/core/panic.hpp"

namespace kelm {

struct MovableListItem {
  std::optional<CompactIdLp> pointed_by;  // none: an invisible item
  IdFull id;
};

struct MovableListElement {
  KelmValue value;
  IdLp value_id;  // the op that last set the value
  IdLp pos;       // the item the element sits on
};

// An element's value, as a decoder or a local insert hands it in.
struct NewMovableListElement {
  KelmValue value;
  CompactIdLp elem_id;
  IdLp value_id;
};

struct CompactIdLpHash {
  std::size_t operator()(const CompactIdLp& id) const {
    return static_cast<std::size_t>(peer_hash(id.peer()) ^ (std::uint64_t(id.lamport()) * kPeerHashMultiplier));
  }
};
struct IdLpHash {
  std::size_t operator()(const IdLp& id) const {
    return static_cast<std::size_t>(peer_hash(id.peer) ^ (std::uint64_t(id.lamport) * kPeerHashMultiplier));
  }
};

namespace movable_list_journal {
struct ItemInserted {
  IdLp id;
};
struct ItemRemoved {
  std::optional<CompactIdLp> pointed_by;
  IdFull id;
  std::uint32_t pos;
};
struct PointedByChanged {
  IdLp id;
  std::optional<CompactIdLp> old;
};
struct ElementChanged {
  CompactIdLp elem_id;
  std::optional<MovableListElement> old;
};
struct ChildChanged {
  ContainerID container;
  std::optional<CompactIdLp> old;
};
using Entry = std::variant<ItemInserted, ItemRemoved, PointedByChanged, ElementChanged, ChildChanged>;
}  // namespace movable_list_journal
using MovableListJournal = std::vector<movable_list_journal::Entry>;

enum class ListIndexKind : std::uint8_t { IncludeDead, User };

// One visible element as the undo code reads it.
struct MovableListElemView {
  KelmValue value;
  CompactIdLp elem_id;
  std::uint32_t user_index = 0;
  IdLp pos;
  IdLp value_id;
};

struct MovableListNeighbours {
  std::vector<MovableListElemView> views;  // at most two
  std::int64_t next = 0;                   // the user index after the last step
  int step = 1;
  bool exhausted = false;
};

// What a position change did: the item that now holds the element, the item that stopped
// holding it (kept in the list), and whether the new item was invisible before.
struct MovableListPosUpdate {
  std::optional<Leaf> new_item;
  std::optional<Leaf> old_item;
  bool new_item_was_dead = false;
};

// The item a visible element sits on, as local edits address it.
struct MovableListUserItem {
  CompactIdLp elem;
  IdFull item;
  std::uint32_t item_index = 0;
};

class MovableListState {
 public:
  // The peer of a placeholder: an element whose position (or value id) is not known yet.
  static constexpr PeerID kPlaceholderPeer = ~PeerID(0);

  std::uint32_t item_len() const { return list_.total().all; }
  std::uint32_t user_len() const { return list_.total().user; }
  std::size_t element_count() const { return elements_.size(); }
  // Slots, used or free, of the element table, the item index and the child-container index.
  struct TableSlots {
    std::uint64_t elements = 0, items = 0, children = 0;
  };
  TableSlots table_slots() const {
    auto slots = [](const auto& m) { return std::max<std::uint64_t>(m.bucket_count(), m.size()); };
    return TableSlots{slots(elements_), slots(items_), slots(children_)};
  }

  // ---- inner edits --------------------------------------------------------------------
  void insert_item(std::uint32_t pos, IdFull id);
  void push(IdFull id, std::optional<NewMovableListElement> element);
  // Removes the items of [start, end) with their elements; container values go to removed.
  void drain(std::uint32_t start, std::uint32_t end, std::vector<ContainerID>& removed);
  // The same, showing each removed element to on_element(key, element) before it goes.
  template <class F>
  void drain_with(std::uint32_t start, std::uint32_t end, F&& on_element);
  std::optional<KelmValue> set(CompactIdLp elem_id, KelmValue value, IdLp value_id);
  // Puts the element on the item new_pos; the old item is removed (a local move) or left
  // behind invisible.
  MovableListPosUpdate move(CompactIdLp elem_id, IdLp new_pos, bool remove_old);
  // Journals the element's before-image and removes it.
  void remove_element(CompactIdLp elem_id);

  // ---- local ops of a transaction (item indexes) ----------------------------------------
  void apply_local_insert(std::uint32_t pos, const std::vector<KelmValue>& values, IdFull first);
  std::vector<ContainerID> apply_local_delete(std::int64_t pos, std::int64_t signed_len);
  void apply_local_move(std::uint32_t from, CompactIdLp elem_id, std::uint32_t to, IdFull op);
  std::vector<ContainerID> apply_local_set(CompactIdLp elem_id, KelmValue value, IdLp op);

  // ---- journal ----------------------------------------------------------------------------
  void journal_start() { journal_.emplace(); }
  MovableListJournal take_journal();
  void rollback(MovableListJournal entries);

  // ---- reads ------------------------------------------------------------------------------
  KelmValue get_value() const;
  const MovableListElement* element(CompactIdLp id) const;
  // The element on the item at the index, or none past the end or on an invisible item.
  std::optional<CompactIdLp> element_at(std::uint32_t index, ListIndexKind kind) const;
  std::optional<std::uint32_t> item_index(IdLp id, ListIndexKind kind) const;
  // The visible element at a user index with its item; none past the end.
  std::optional<MovableListUserItem> user_item(std::uint32_t user_index) const;
  std::optional<std::uint32_t> child_index(const ContainerID& child, ListIndexKind kind) const;
  // An item index as a user index; the item length maps to the user length.
  std::uint32_t user_index_of_item(std::uint32_t item_index) const;
  std::uint32_t user_index_of(Leaf leaf) const { return index_of_leaf(leaf, ListIndexKind::User); }
  std::optional<Leaf> item_leaf(IdLp id) const;
  std::vector<ContainerID> child_containers() const;
  // Element walks from user index start in the direction of step (+1 or -1).
  std::vector<MovableListElemView> elems(std::uint32_t start, int step, std::size_t limit) const;
  void elem_ids(std::uint32_t start, int step, std::size_t limit,
                std::unordered_set<CompactIdLp, CompactIdLpHash>& ids, std::size_t& count) const;
  // Up to two elements not in exclude, walking from start; exhausted when start leaves the list.
  MovableListNeighbours neighbours(std::int64_t start, int step,
                                   const std::unordered_set<CompactIdLp, CompactIdLpHash>& exclude) const;
  template <class F>
  void for_each_item(F&& f) const {
    list_.for_each([&](Leaf, const MovableListItem& item) { f(item); });
  }

 private:
  struct Cache {
    std::uint32_t all = 0, user = 0;
    Cache& operator+=(const Cache& o) {
      all += o.all;
      user += o.user;
      return *this;
    }
  };
  struct Measure {
    using Agg = Cache;
    static Agg measure(const MovableListItem& item) { return Cache{1, item.pointed_by ? 1u : 0u}; }
  };
  using List = BTree<MovableListItem, Measure>;

  [[noreturn]] static void panic_no_entry();
  // Visits visible elements from user index start in the direction of step while visit says so.
  template <class F>
  void walk_visible(std::uint32_t start, int step, F&& visit) const;
  Leaf insert_leaf(std::uint32_t pos, MovableListItem item);
  Leaf leaf_of(IdLp id) const;
  std::uint32_t index_of_leaf(Leaf leaf, ListIndexKind kind) const;
  // Builds the entry in the journal itself: moving a whole Entry variant made GCC read the
  // inactive alternatives' bytes (-Wmaybe-uninitialized), and nothing is built when no journal
  // is kept.
  template <class E>
  void record(E&& entry) {
    if (journal_) journal_->emplace_back(std::forward<E>(entry));
  }
  void record_element(CompactIdLp elem_id);
  void record_child(const ContainerID& container);
  void set_pointed_by(Leaf leaf, std::optional<CompactIdLp> to);

  List list_;
  std::optional<MovableListJournal> journal_;
  std::unordered_map<IdLp, Leaf, IdLpHash> items_;
  std::unordered_map<CompactIdLp, MovableListElement, CompactIdLpHash> elements_;
  std::unordered_map<ContainerID, CompactIdLp, ContainerIDHash> children_;
};

template <class F>
void MovableListState::walk_visible(std::uint32_t start, int step, F&& visit) const {
  if (start >= user_len()) return;
  auto found = list_.find(start, [](const Cache& c) { return c.user; }, Bias::Left);
  std::int64_t index = start;
  for (std::optional<Leaf> leaf = found->leaf; leaf && index >= 0; leaf = step > 0 ? list_.next(*leaf) : list_.prev(*leaf)) {
    const MovableListItem& item = *list_.get(*leaf);
    if (!item.pointed_by) continue;
    auto it = elements_.find(*item.pointed_by);
    if (it == elements_.end()) panic_no_entry();
    if (!visit(*item.pointed_by, it->second, static_cast<std::uint32_t>(index))) return;
    index += step;
  }
}

template <class F>
void MovableListState::drain_with(std::uint32_t start, std::uint32_t end, F&& on_element) {
  if (start >= end) return;
  std::vector<Leaf> leaves;
  auto found = list_.find(start, [](const Cache& c) { return c.all; }, Bias::Left);
  std::optional<Leaf> leaf = found ? std::optional(found->leaf) : std::nullopt;
  for (std::uint32_t i = start; i < end && leaf; ++i, leaf = list_.next(*leaf)) leaves.push_back(*leaf);
  for (Leaf l : leaves) {
    MovableListItem item = *list_.remove(l);
    items_.erase(item.id.idlp());
    record(movable_list_journal::ItemRemoved{item.pointed_by, item.id, start});
    if (!item.pointed_by) continue;
    record_element(*item.pointed_by);
    auto it = elements_.find(*item.pointed_by);
    if (it == elements_.end()) panic_no_entry();
    on_element(*item.pointed_by, it->second);
    elements_.erase(it);
  }
}

}  // namespace kelm
