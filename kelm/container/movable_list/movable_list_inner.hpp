// The inner state of a movable list: list items (the never-reordered slots of the sequence) kept
// apart from elements (the values), each element pointing at the item it sits in. A move makes a
// new item and repoints the element; the old item stays as a dead slot, or goes for a local move.
// While a journal is present every mutation records how to undo itself; a rollback replays the
// journal from its last entry to its first.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <variant>
#include <vector>

#include "kelm/btree/btree.hpp"
#include "kelm/core/container_id.hpp"
#include "kelm/core/ids.hpp"
#include "kelm/core/kelm_value.hpp"

namespace kelm {

// An element, or an item, is addressed by the peer and Lamport time of the op that made it.
using ElemId = IdLp;
struct IdLpHash {
  std::size_t operator()(const IdLp& id) const {
    return static_cast<std::size_t>(peer_hash(id.peer) ^ (std::uint64_t{id.lamport} * 0x9E3779B97F4A7C15ull));
  }
};

// The peer that marks "no position yet" or "no value yet".
inline constexpr IdLp kPlaceholderIdLp{kPeerIdMax, 0};

struct ListItem {
  std::optional<ElemId> pointed_by;
  IdFull id;
};

struct MovableElement {
  KelmValue value;
  IdLp value_id = kPlaceholderIdLp;
  IdLp pos = kPlaceholderIdLp;
};

struct PosUpdate {
  std::optional<Leaf> new_item;
  std::optional<Leaf> old_item;
  bool new_item_was_dead = false;
};

struct MovePositions {
  std::optional<std::uint64_t> insert_at;
  std::optional<std::uint64_t> delete_at;
  bool inserted = false;
};

enum class IndexKind2 : std::uint8_t { IncludeDead, User };

struct ElementView {
  KelmValue value;
  ElemId id;
  std::uint64_t user_index;
  IdLp pos;
  IdLp value_id;
};

namespace movable_journal {
struct ItemInserted { IdLp id; };
struct ItemRemoved { std::optional<ElemId> pointed_by; IdFull id; std::uint64_t pos; };
struct PointedByChanged { IdLp id; std::optional<ElemId> old; };
struct ElementChanged { ElemId elem_id; std::optional<MovableElement> old; };
struct ChildChanged { ContainerID container; std::optional<ElemId> old; };
}  // namespace movable_journal
using MovableJournalEntry = std::variant<movable_journal::ItemInserted, movable_journal::ItemRemoved,
                                         movable_journal::PointedByChanged, movable_journal::ElementChanged,
                                         movable_journal::ChildChanged>;

struct PushedElement {
  KelmValue value;
  ElemId elem_id;
  IdLp value_id;
};

class MovableListInner {
 public:
  struct Cache {
    std::uint32_t include_dead_len = 0;
    std::uint32_t user_len = 0;
    Cache& operator+=(const Cache& o) {
      include_dead_len += o.include_dead_len;
      user_len += o.user_len;
      return *this;
    }
    friend bool operator==(const Cache&, const Cache&) = default;
  };

  // Mutations.
  void insert_item(std::uint64_t pos, IdFull id);
  void push(IdFull id, std::optional<PushedElement> element);
  void drain(std::uint64_t start, std::uint64_t end, std::vector<ContainerID>& removed_children);
  std::optional<KelmValue> set(ElemId elem_id, KelmValue value, IdLp value_id);
  PosUpdate move(ElemId elem_id, IdLp new_pos, bool remove_old);

  // Queries.
  MovePositions move_positions(const PosUpdate& update) const;
  std::optional<std::uint64_t> child_index(const ContainerID& container, IndexKind2 kind) const;
  std::optional<std::uint64_t> item_index(IdLp id, IndexKind2 kind) const;
  std::vector<ElementView> elems(std::int64_t start, int step, std::size_t limit) const;
  std::uint64_t user_len() const { return list_.total().user_len; }
  std::uint64_t include_dead_len() const { return list_.total().include_dead_len; }
  const MovableElement* element(ElemId id) const;
  KelmValue get_value() const;
  std::vector<ListItem> items() const;
  const std::unordered_map<ElemId, MovableElement, IdLpHash>& elements() const { return elements_; }
  bool check_invariants() const;

  // Journal.
  void journal_start() { journal_.emplace(); }
  std::vector<MovableJournalEntry> take_journal();
  bool journal_present() const { return journal_.has_value(); }
  void rollback(std::vector<MovableJournalEntry> entries);

 private:
  struct Traits {
    using Agg = Cache;
    static Agg measure(const ListItem& item) { return {1, item.pointed_by ? 1u : 0u}; }
  };
  using Tree = BTree<ListItem, Traits>;

  void record(MovableJournalEntry entry) {
    if (journal_) journal_->push_back(std::move(entry));
  }
  void journal_elem(ElemId id);
  void journal_child(const ContainerID& c);
  std::optional<Leaf> leaf_at(std::uint64_t index, IndexKind2 kind) const;
  std::uint64_t index_of(Leaf leaf, IndexKind2 kind) const;
  Leaf insert_leaf_at(std::uint64_t pos, ListItem item);

  Tree list_;
  std::unordered_map<IdLp, Leaf, IdLpHash> items_;
  std::unordered_map<ElemId, MovableElement, IdLpHash> elements_;
  std::unordered_map<ContainerID, ElemId, ContainerIDHash> children_;
  std::optional<std::vector<MovableJournalEntry>> journal_;
};

}  // namespace kelm
