// Movable lists built by random local inserts, deletes, moves and sets (and imported-style
// moves that leave invisible items) store and read back to identical bytes and equal values;
// rolling back a journalled run of edits restores the exact stored bytes.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include "kelm/container/movable_list/movable_list_diff.hpp"
#include "kelm/container/movable_list/movable_list_state_codec.hpp"
#include "base/testing/uniform_draws.hpp"

using base::testing::uniform_in_range;

namespace kelm::movable_list_properties_test {
namespace {

Bytes encode(const MovableListState& s) {
  Bytes out;
  movable_list_state_encode(s, out);
  return out;
}

// Lamport is carried in and out so a second call continues where the first stopped. It also serves
// as the counter, and since it grows after each step, no two ops share an id whichever peer is
// drawn.
void random_edits(MovableListState& s, Lamport& lamport, int steps) {
  for (int i = 0; i < steps; ++i) {
    PeerID peer = *uniform_in_range<PeerID>(1, 6);
    IdFull op{peer, lamport, Counter(lamport)};
    // Moves and sets need a visible element to act on, so a list without one can only be inserted
    // into. Otherwise the draw is 0 to 4, and 4 falls to the default case.
    int kind = s.user_len() == 0 ? 0 : *uniform_in_range(0, 5);
    std::uint32_t item = s.item_len() == 0 ? 0 : *uniform_in_range<std::uint32_t>(0, s.item_len());
    auto visible = [&]() { return s.element_at(*uniform_in_range<std::uint32_t>(0, s.user_len()), ListIndexKind::User); };
    switch (kind) {
      case 0: {
        int n = *rc::gen::inRange(1, 4);
        std::vector<KelmValue> values;
        for (int k = 0; k < n; ++k) values.push_back(KelmValue(std::int64_t(*rc::gen::arbitrary<std::int16_t>())));
        s.apply_local_insert(*uniform_in_range<std::uint32_t>(0, s.item_len() + 1), values, op);
        // Inserting n values uses up n lamports, and continue skips the shared increment below.
        // From lamport 5 with n = 3 the next op gets 8.
        lamport += static_cast<Lamport>(n);
        continue;
      }
      case 1: {
        // The upper bound is exclusive, so the range stays inside the list: with 5 items and item
        // = 3 the length is 1 or 2.
        std::uint32_t len = *uniform_in_range<std::uint32_t>(1, s.item_len() - item + 1);
        s.apply_local_delete(item, len);
        break;
      }
      case 2: {
        CompactIdLp elem = *visible();
        // Both ends of the move are counted over all items, including those that show no element,
        // so the element's own position is looked up in the same units.
        std::uint32_t from = *s.item_index(s.element(elem)->pos, ListIndexKind::IncludeDead);
        std::uint32_t to = *uniform_in_range<std::uint32_t>(0, s.item_len());
        s.apply_local_move(from, elem, to, op);
        break;
      }
      case 3: s.apply_local_set(*visible(), KelmValue::string("v"), op.idlp()); break;
      default: {
        CompactIdLp elem = *visible();
        // The new item has to be in the list before the element is pointed at its id. The item
        // that held the element until now stays behind without being visible.
        s.insert_item(*uniform_in_range<std::uint32_t>(0, s.item_len() + 1), op);
        s.move(elem, op.idlp(), false);
        break;
      }
    }
    ++lamport;
  }
}

RC_GTEST_PROP(MovableListProperties, RandomEditsRoundTripByteForByte, ()) {
  MovableListState s;
  Lamport lamport = 0;
  random_edits(s, lamport, *rc::gen::inRange(0, 50));
  Bytes first = encode(s);
  auto back = decode_movable_list_state_body(first);
  RC_ASSERT(back.ok());
  RC_ASSERT(back->get_value() == s.get_value());
  // Equal values say nothing about items that show no element, so the item counts are compared as
  // well.
  RC_ASSERT(back->item_len() == s.item_len());
  RC_ASSERT(encode(*back) == first);
}

RC_GTEST_PROP(MovableListProperties, RollbackRestoresTheStoredBytes, ()) {
  MovableListState s;
  Lamport lamport = 0;
  random_edits(s, lamport, *rc::gen::inRange(0, 30));
  Bytes before = encode(s);
  // The journal starts after the first batch, so the rollback has to stop at a state that already
  // holds items rather than at an empty list.
  s.journal_start();
  random_edits(s, lamport, *rc::gen::inRange(0, 30));
  s.rollback(s.take_journal());
  RC_ASSERT(encode(s) == before);
}

// An imported diff of random moves (a new item, the old one kept), sets and item deletions.
MovableListInnerDelta random_diff(const MovableListState& s, Lamport& lamport) {
  MovableListInnerDelta diff;
  std::uint32_t len = s.item_len();
  std::uint32_t at = len == 0 ? 0 : *uniform_in_range<std::uint32_t>(0, len + 1);
  std::vector<IdFull> new_items;
  const int moves = s.user_len() == 0 ? 0 : *rc::gen::inRange(0, 3);
  for (int i = 0; i < moves; ++i) {
    CompactIdLp elem = *s.element_at(*uniform_in_range<std::uint32_t>(0, s.user_len()), ListIndexKind::User);
    // Peer 7 is never drawn by random_edits, so these ids cannot meet local ones. Braces evaluate
    // left to right: at lamport 10 the item gets lamport 10 and counter 11.
    IdFull item{7, lamport++, Counter(lamport)};
    new_items.push_back(item);
    // The same element can be drawn twice. Both new items are then inserted, but the single entry
    // keeps only the later position.
    ElementDelta& d = diff.elements[elem];
    d.pos = item.idlp();
    if (*rc::gen::arbitrary<bool>()) {
      d.value = KelmValue::string("moved");
      d.value_id = IdLp{7, lamport++};
      d.value_updated = true;
    }
  }
  std::uint32_t tail = len - at;
  if (at > 0) diff.list.push_back({MovableListItemDelta::Kind::Retain, at, {}});
  if (!new_items.empty()) diff.list.push_back({MovableListItemDelta::Kind::Insert, 0, new_items});
  if (tail > 0 && *rc::gen::arbitrary<bool>()) {
    // Deletion starts right behind the insertion point and counts old items only, from one up to
    // the whole tail.
    diff.list.push_back({MovableListItemDelta::Kind::Delete, *uniform_in_range<std::uint32_t>(1, tail + 1), {}});
  }
  return diff;
}

RC_GTEST_PROP(MovableListProperties, ImportedDiffsRoundTripAndRollBack, ()) {
  MovableListState s;
  Lamport lamport = 0;
  random_edits(s, lamport, *rc::gen::inRange(1, 30));
  lamport += 100;
  for (int round = 0; round < 3; ++round) {
    Bytes before = encode(s);
    MovableListInnerDelta diff = random_diff(s, lamport);
    RC_ASSERT(movable_list_check_diff(s, diff).ok());
    s.journal_start();
    movable_list_apply_diff_and_convert(s, diff, DiffApplyMode::Import);
    MovableListJournal journal = s.take_journal();
    Bytes after = encode(s);
    auto back = decode_movable_list_state_body(after);
    RC_ASSERT(back.ok());
    RC_ASSERT(back->get_value() == s.get_value());
    RC_ASSERT(encode(*back) == after);
    // Each element must still be shown by exactly one item after the import, so the two counts
    // agree.
    RC_ASSERT(s.user_len() == s.element_count());
    // Undoing only some rounds makes later diffs start both from applied and from restored states.
    // The lamport is not wound back, so ids stay fresh either way.
    if (*rc::gen::arbitrary<bool>()) {
      s.rollback(std::move(journal));
      RC_ASSERT(encode(s) == before);
    }
  }
}

}  // namespace
}  // namespace kelm::movable_list_properties_test
