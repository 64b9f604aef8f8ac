/*
 * Drives MovableListInner directly, using LocalList to issue ids and turn user indexes into
 * include-dead ones. The first tests pin the positions a move reports, the placeholders an element
 * gets while its item or value is unknown, and the lookup of child containers. The last makes
 * random edits under a journal and requires a rollback to bring back the items, elements and value
 * recorded before them.
 */
#include "kelm/container/movable_list/movable_list_inner.hpp"

#include <gtest/gtest.h>

#include <random>

namespace kelm {
namespace {

KelmValue num(int i) { return KelmValue(std::int64_t{i}); }
KelmValue child(Counter c) { return KelmValue::container(ContainerID::normal(ID{3, c}, ContainerType::map())); }

// Local edits as a transaction makes them: inserts, moves and deletes by include-dead index.
class LocalList {
 public:
  MovableListInner inner;
  // Lamport and counter advance together for the single peer 1, so no id repeats. The counter
  // lives outside the journal: a rollback does not rewind it, and undone ids are not issued again.
  IdFull next_id() {
    IdFull id{1, lamport_, static_cast<Counter>(lamport_)};
    ++lamport_;
    return id;
  }
  // Three steps make a visible element: an empty item, an element holding the value, and the link
  // between them. set() on an unknown element leaves its position a placeholder, so the value
  // shows only after move(). The item, the element and the value share one id.
  void insert(std::uint64_t user_pos, KelmValue v) {
    IdFull id = next_id();
    inner.insert_item(dead_index(user_pos), id);
    inner.set(id.idlp(), std::move(v), id.idlp());
    inner.move(id.idlp(), id.idlp(), false);
  }
  PosUpdate move(std::uint64_t from_user, std::uint64_t to_user, bool remove_old = true) {
    // The element is looked up before the insert, which would shift the user indexes. to_user
    // names a gap in the list as it stood before the move: with three elements, 3 means the end.
    ElemId elem = inner.elems(static_cast<std::int64_t>(from_user), 1, 1)[0].id;
    IdFull id = next_id();
    inner.insert_item(dead_index(to_user), id);
    return inner.move(elem, id.idlp(), remove_old);
  }
  // user_pos must be below user_len(), since the first view is read unchecked. drain() takes a
  // half-open range of include-dead indexes, so at to at + 1 is one item.
  void erase(std::uint64_t user_pos) {
    IdLp pos = inner.elems(static_cast<std::int64_t>(user_pos), 1, 1)[0].pos;
    std::uint64_t at = *inner.item_index(pos, IndexKind2::IncludeDead);
    std::vector<ContainerID> removed;
    inner.drain(at, at + 1, removed);
  }
  // The include-dead index of the item at a user index (the end when past the last element).
  std::uint64_t dead_index(std::uint64_t user_pos) {
    // The end lies behind trailing dead items as well, so an append becomes the last item of all.
    if (user_pos >= inner.user_len()) return inner.include_dead_len();
    return *inner.item_index(inner.elems(static_cast<std::int64_t>(user_pos), 1, 1)[0].pos, IndexKind2::IncludeDead);
  }

 private:
  Lamport lamport_ = 0;
};

// Reported positions fit a reader that inserts first and deletes second. Moving 0 behind 2 inserts
// at 3, while the old slot still counts, and then deletes at 0. Moving it back inserts at 0, which
// pushes the old slot from 2 to 3.
TEST(MovableListInner, MovesReportUserPositions) {
  LocalList l;
  for (int i = 0; i < 3; ++i) l.insert(static_cast<std::uint64_t>(i), num(i));
  // Moving the first element behind the last, keeping the old slot dead.
  PosUpdate up = l.move(0, 3, false);
  MovePositions pos = l.inner.move_positions(up);
  EXPECT_EQ(pos.insert_at, std::optional<std::uint64_t>(3));
  EXPECT_EQ(pos.delete_at, std::optional<std::uint64_t>(0));
  EXPECT_TRUE(pos.inserted);
  EXPECT_EQ(l.inner.get_value(), KelmValue::list({num(1), num(2), num(0)}));
  EXPECT_EQ(l.inner.include_dead_len(), 4u);
  EXPECT_EQ(l.inner.user_len(), 3u);
  // Backward move.
  PosUpdate back = l.move(2, 0, false);
  MovePositions bpos = l.inner.move_positions(back);
  EXPECT_EQ(bpos.insert_at, std::optional<std::uint64_t>(0));
  EXPECT_EQ(bpos.delete_at, std::optional<std::uint64_t>(3));
  // A local move drops the old item.
  l.move(0, 2, true);
  // One item was added and one dropped, so the length stays at the 5 the two earlier moves left.
  EXPECT_EQ(l.inner.include_dead_len(), 5u);
  // Moving to the item it sits in changes nothing.
  ElementView v = l.inner.elems(0, 1, 1)[0];
  // The journal is on only to show that the move recorded no change at all.
  l.inner.journal_start();
  PosUpdate same = l.inner.move(v.id, v.pos, false);
  EXPECT_FALSE(same.new_item || same.old_item);
  EXPECT_TRUE(l.inner.take_journal().empty());
  EXPECT_TRUE(l.inner.check_invariants());
}

// Setting or moving an unknown element creates it with placeholders for what is missing. Without a
// real position it does not count toward user_len().
TEST(MovableListInner, PlaceholdersAndTheChildIndex) {
  MovableListInner inner;
  EXPECT_FALSE(inner.set(IdLp{2, 5}, num(1), IdLp{2, 5}).has_value());
  EXPECT_EQ(inner.element(IdLp{2, 5})->pos, kPlaceholderIdLp);
  EXPECT_EQ(inner.user_len(), 0u);
  inner.move(IdLp{2, 9}, IdLp{7, 7}, false);
  EXPECT_TRUE(inner.element(IdLp{2, 9})->value.is_null());
  EXPECT_EQ(inner.element(IdLp{2, 9})->value_id, kPlaceholderIdLp);

  inner.push(IdFull{1, 0, 0}, PushedElement{child(1), IdLp{1, 0}, IdLp{1, 0}});
  // An item without an element: the second child is then at user index 1 but include-dead index 2.
  inner.push(IdFull{1, 1, 1}, std::nullopt);
  inner.push(IdFull{1, 2, 2}, PushedElement{child(2), IdLp{1, 2}, IdLp{1, 2}});
  EXPECT_EQ(inner.child_index(child(2).as_container(), IndexKind2::User), std::optional<std::uint64_t>(1));
  EXPECT_EQ(inner.child_index(child(2).as_container(), IndexKind2::IncludeDead), std::optional<std::uint64_t>(2));
  // Overwriting a child with a plain value must also drop it from the child index, or lookups
  // would find a container no longer in the list.
  inner.set(IdLp{1, 0}, num(3), IdLp{1, 3});
  EXPECT_FALSE(inner.child_index(child(1).as_container(), IndexKind2::User).has_value());
  std::vector<ContainerID> removed;
  inner.drain(2, 3, removed);
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_FALSE(inner.child_index(child(2).as_container(), IndexKind2::User).has_value());
  // An empty range removes nothing: the two items left by the first drain remain.
  inner.drain(1, 1, removed);
  EXPECT_EQ(inner.include_dead_len(), 2u);
}

// Random local edits under a journal; rolling back restores the exact prior state.
TEST(MovableListInner, RollbackRestoresTheExactPriorState) {
  // The fixed seed makes a failing run repeatable.
  std::mt19937 rng(17);
  LocalList l;
  for (int i = 0; i < 6; ++i) l.insert(static_cast<std::uint64_t>(i), num(i));
  for (int round = 0; round < 200; ++round) {
    auto items = l.inner.items();
    auto elements = l.inner.elements();
    KelmValue value = l.inner.get_value();
    l.inner.journal_start();
    for (int k = 0, n = 1 + static_cast<int>(rng() % 5); k < n; ++k) {
      std::uint64_t len = l.inner.user_len();
      int op = static_cast<int>(rng() % 4);
      // An empty list forces an insert, which also keeps the other branches from taking a
      // remainder by zero.
      if (len == 0 || op == 0) {
        l.insert(len ? rng() % (len + 1) : 0, rng() % 3 ? num(round) : child(static_cast<Counter>(round)));
      } else if (op == 1) {
        l.move(rng() % len, rng() % (len + 1), rng() % 2 == 0);
      } else if (op == 2) {
        l.erase(rng() % len);
      } else {
        ElemId id = l.inner.elems(static_cast<std::int64_t>(rng() % len), 1, 1)[0].id;
        // Adding 1000 keeps these children apart from the inserted ones, numbered 0 to 199.
        l.inner.set(id, child(static_cast<Counter>(1000 + round)), IdLp{9, static_cast<Lamport>(round)});
      }
    }
    ASSERT_TRUE(l.inner.check_invariants());
    // The journal is taken even when the edits stay, so the next round starts a fresh one. The
    // rounds that keep their edits let later rounds begin with dead items and replaced values.
    auto journal = l.inner.take_journal();
    if (rng() % 3 == 0) continue;  // keep the edits
    l.inner.rollback(std::move(journal));
    ASSERT_TRUE(l.inner.check_invariants());
    ASSERT_EQ(l.inner.get_value(), value);
    auto after = l.inner.items();
    ASSERT_EQ(after.size(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      ASSERT_EQ(after[i].id, items[i].id);
      ASSERT_EQ(after[i].pointed_by, items[i].pointed_by);
    }
    // Equal sizes plus a match for each old element rule out leftovers from the undone edits.
    ASSERT_EQ(l.inner.elements().size(), elements.size());
    for (auto& [id, e] : elements) {
      const MovableElement* now = l.inner.element(id);
      ASSERT_TRUE(now);
      ASSERT_EQ(now->value, e.value);
      ASSERT_EQ(now->pos, e.pos);
      ASSERT_EQ(now->value_id, e.value_id);
    }
  }
}

}  // namespace
}  // namespace kelm
