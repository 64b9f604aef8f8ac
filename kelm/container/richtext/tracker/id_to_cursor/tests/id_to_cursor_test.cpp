/*
 * Checks how the index groups ops into entries and how it answers lookups, using made-up leaf
 * handles so that no rope is needed. The tests push ops in ascending counter order, re-point some
 * of the inserted units, then look at entry shapes, single-id lookups or clipped spans. The last
 * test covers calls that break a precondition and must end the process.
 */
#include "kelm/container/richtext/tracker/id_to_cursor/id_to_cursor.hpp"

#include <gtest/gtest.h>

namespace kelm::id_to_cursor_test {
namespace {

// The tests only compare these handles with each other; none is looked up in a tree.
Leaf leaf(std::uint32_t slot) { return Leaf{slot, 0}; }

// Gives the first counter and length of each entry, which shows where pushes merged or split. An
// unknown peer gives an empty list.
std::vector<std::pair<Counter, std::uint32_t>> shape(const IdToCursor& index, PeerID peer) {
  std::vector<std::pair<Counter, std::uint32_t>> out;
  if (const auto* entries = index.entries(peer)) {
    for (const CursorEntry& e : *entries) out.emplace_back(e.counter, e.cursor.rle_len());
  }
  return out;
}

using Shape = std::vector<std::pair<Counter, std::uint32_t>>;

// Typing and pasting hit different limits: 300 single units merge up to 255 and leave 45, while
// one push of 600 is cut into 256, 256 and 88. In the mixed case the two-unit push starts its own
// entry although its leaf matches, yet a single unit after it still joins.
TEST(IdToCursor, PushCapsAndMergesEntries) {
  IdToCursor typed;
  for (Counter c = 0; c < 300; ++c) typed.push(ID{1, c}, Cursor::insert(leaf(3), 1));
  EXPECT_EQ(shape(typed, 1), (Shape{{0, 255}, {255, 45}}));

  IdToCursor pasted;
  pasted.push(ID{1, 10}, Cursor::insert(leaf(3), 600));
  EXPECT_EQ(shape(pasted, 1), (Shape{{10, 256}, {266, 256}, {522, 88}}));

  IdToCursor mixed;
  mixed.push(ID{1, 0}, Cursor::insert(leaf(3), 1));
  mixed.push(ID{1, 1}, Cursor::insert(leaf(4), 1));  // another leaf
  mixed.push(ID{1, 2}, Cursor::insert(leaf(4), 2));  // two units
  mixed.push(ID{1, 4}, Cursor::insert(leaf(4), 1));  // typing on after it joins that entry
  EXPECT_EQ(shape(mixed, 1), (Shape{{0, 1}, {1, 1}, {2, 3}}));
}

// A backward span starts at its highest counter and excludes its end, so 9 to 6 covers 9, 8, 7 and
// continues with 6 to 4. A single unit has no direction yet: 5 followed by 4 becomes the backward
// span 5 to 3.
TEST(IdToCursor, DeletesMergeOnlyInOneDirection) {
  struct Case {
    const char* name;
    IdSpan first, second;
    Shape want;
    IdSpan merged;
  };
  const std::vector<Case> cases = {
      {"forward continues forward", IdSpan(7, 0, 3), IdSpan(7, 3, 5), {{0, 5}}, IdSpan(7, 0, 5)},
      {"backward continues backward", IdSpan(7, 9, 6), IdSpan(7, 6, 4), {{0, 5}}, IdSpan(7, 9, 4)},
      {"opposite directions stay apart", IdSpan(7, 0, 3), IdSpan(7, 3, 1), {{0, 3}, {3, 2}}, IdSpan(7, 0, 3)},
      {"two single units run down", IdSpan(7, 5, 6), IdSpan(7, 4, 5), {{0, 2}}, IdSpan(7, 5, 3)},
      {"other peers stay apart", IdSpan(7, 0, 3), IdSpan(8, 3, 5), {{0, 3}, {3, 2}}, IdSpan(7, 0, 3)},
  };
  for (const Case& c : cases) {
    IdToCursor index;
    index.push(ID{2, 0}, Cursor::remove(c.first));
    // The second op starts right after the first one's ids, so a refusal to merge comes from the
    // targets and not from a gap in op counters.
    index.push(ID{2, static_cast<Counter>(c.first.atom_len())}, Cursor::remove(c.second));
    EXPECT_EQ(shape(index, 2), c.want) << c.name;
    EXPECT_EQ(std::get<DeleteCursor>(index.entries(2)->front().cursor.v).target, c.merged) << c.name;
  }
}

TEST(IdToCursor, LeafOfIdFollowsInsertsAndMoves) {
  IdToCursor index;
  index.push(ID{1, 0}, Cursor::insert(leaf(1), 10));
  index.push(ID{1, 10}, Cursor::move(ID{1, 2}, leaf(9)));
  // The end is exclusive: units 4 to 7 move, while 3 and 8 on either side keep the old leaf.
  index.update_insert(IdSpan(1, 4, 8), leaf(2));
  EXPECT_EQ(index.leaf_of_id(ID{1, 3}), leaf(1));
  EXPECT_EQ(index.leaf_of_id(ID{1, 4}), leaf(2));
  EXPECT_EQ(index.leaf_of_id(ID{1, 8}), leaf(1));
  EXPECT_EQ(index.leaf_of_id(ID{1, 10}), leaf(9));
  EXPECT_EQ(index.leaf_of_id(ID{1, 11}), std::nullopt);
  EXPECT_EQ(index.leaf_of_id(ID{5, 0}), std::nullopt);
}

TEST(IdToCursor, UpdatesCrossEntriesAndBatchesGroupByEntry) {
  IdToCursor index;
  index.push(ID{1, 0}, Cursor::insert(leaf(1), 4));
  index.push(ID{1, 4}, Cursor::insert(leaf(2), 4));
  // The range takes the last two units of the first entry and the first two of the second, so one
  // call has to edit both.
  index.update_insert(IdSpan(1, 2, 6), leaf(3));
  for (Counter c : {2, 3, 4, 5}) EXPECT_EQ(index.leaf_of_id(ID{1, c}), leaf(3)) << c;
  EXPECT_EQ(index.leaf_of_id(ID{1, 6}), leaf(2));

  index.push(ID{2, 0}, Cursor::insert(leaf(5), 3));
  // Peer 2 sits between two items of peer 1, so items for one peer need not be adjacent in a
  // batch.
  index.update_insert_many({{IdSpan(1, 0, 1), leaf(6)}, {IdSpan(2, 1, 3), leaf(7)}, {IdSpan(1, 7, 8), leaf(8)}});
  EXPECT_EQ(index.leaf_of_id(ID{1, 0}), leaf(6));
  EXPECT_EQ(index.leaf_of_id(ID{1, 1}), leaf(1));
  EXPECT_EQ(index.leaf_of_id(ID{1, 7}), leaf(8));
  EXPECT_EQ(index.leaf_of_id(ID{2, 0}), leaf(5));
  EXPECT_EQ(index.leaf_of_id(ID{2, 2}), leaf(7));
}

TEST(IdToCursor, IterSpanClipsAndKeepsTheDeleteDirection) {
  IdToCursor index;
  index.push(ID{1, 0}, Cursor::insert(leaf(1), 6));
  index.update_insert(IdSpan(1, 3, 6), leaf(2));
  index.push(ID{1, 6}, Cursor::remove(IdSpan(4, 20, 15)));  // a backward delete of five units
  index.push(ID{1, 11}, Cursor::move(ID{4, 1}, leaf(3)));
  auto forward = index.iter_span(IdSpan(1, 2, 9));
  auto backward = index.iter_span(IdSpan(1, 8, 1));  // covers 2..8 as well
  ASSERT_EQ(forward.size(), 3u);
  ASSERT_EQ(backward.size(), 3u);
  for (const auto& pieces : {forward, backward}) {
    EXPECT_EQ(std::get<InsertPiece>(pieces[0]).span, IdSpan(1, 2, 3));
    EXPECT_EQ(std::get<InsertPiece>(pieces[0]).leaf, leaf(1));
    EXPECT_EQ(std::get<InsertPiece>(pieces[1]).span, IdSpan(1, 3, 6));
    EXPECT_EQ(std::get<InsertPiece>(pieces[1]).leaf, leaf(2));
    EXPECT_EQ(std::get<DeletePiece>(pieces[2]).target, IdSpan(4, 20, 17));
  }
  // The span runs past the last recorded op, 11, and is cut there. Op 10 is the fifth unit of the
  // delete, hence target 16.
  auto tail = index.iter_span(IdSpan(1, 10, 20));
  ASSERT_EQ(tail.size(), 2u);
  EXPECT_EQ(std::get<DeletePiece>(tail[0]).target, IdSpan(4, 16, 15));
  const auto& mv = std::get<MovePiece>(tail[1]);
  EXPECT_EQ(mv.id, (ID{1, 11}));
  EXPECT_EQ(mv.from, (ID{4, 1}));
  EXPECT_EQ(mv.to, leaf(3));
  EXPECT_TRUE(index.iter_span(IdSpan(9, 0, 5)).empty());
}

#if GTEST_HAS_DEATH_TEST
// Units 2 and 3 are valid in both cases; the fault lies in the rest of the span. It meets a move
// entry in the first index and runs out of entries in the second.
TEST(IdToCursor, UpdatesPastTheRecordedOpsAreCallerFaults) {
  IdToCursor index;
  index.push(ID{1, 0}, Cursor::insert(leaf(1), 4));
  index.push(ID{1, 4}, Cursor::move(ID{1, 0}, leaf(2)));
  EXPECT_DEATH(index.update_insert(IdSpan(1, 2, 6), leaf(3)), "update_insert on Move");
  IdToCursor plain;
  plain.push(ID{1, 0}, Cursor::insert(leaf(1), 4));
  EXPECT_DEATH(plain.update_insert(IdSpan(1, 2, 6), leaf(3)), "left == right");
}
#endif

}  // namespace
}  // namespace kelm::id_to_cursor_test
