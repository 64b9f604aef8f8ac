// The worked examples of list op contents: slicing by atoms and the merge rule of runs.
#include <gtest/gtest.h>

#include "kelm/change/op.hpp"

namespace kelm::list_op_content_test {
namespace {

const ContainerIdx kList = ContainerIdx::from_parts(ContainerType::list(), 1);

TEST(ListOpContent, SlicesKeepTheSharedStorage) {
  auto arena = std::make_shared<ValueArena>(std::vector<KelmValue>(30, KelmValue(std::int64_t(1))));
  // Atoms 2 to 7 of a range starting at 10 are arena entries 12 to 17, and the insert position
  // moves from 5 to 7 by the two atoms cut off in front.
  OpContent range = ListInsert{ValueSlice::range(arena, 10, 20), 5};
  OpContent cut_content = op_content_slice(range, 2, 7);
  const auto& cut = std::get<ListInsert>(cut_content);
  EXPECT_EQ(cut.slice.arena(), arena);
  EXPECT_EQ(cut.slice.start(), 12u);
  EXPECT_EQ(cut.slice.end(), 17u);
  EXPECT_EQ(cut.pos, 7u);

  OpContent single = ListInsert{ValueSlice::single(KelmValue::string("x")), 0};
  EXPECT_EQ(std::get<ListInsert>(op_content_slice(single, 0, 1)).slice.values(),
            std::vector<KelmValue>{KelmValue::string("x")});
  // An empty cut of a single value has to give a slice of length 0, not the value again.
  EXPECT_EQ(std::get<ListInsert>(op_content_slice(single, 1, 1)).slice.len(), 0u);

  // The literal is split before the b because a hex escape takes every hex digit that follows it,
  // b included. The text has 4 code points in 7 bytes, and the cut from 1 to 3 counts code points:
  // it keeps 2 of them, which are 5 bytes.
  OpContent text = ListInsertText{TextSlice::from_text("a\xC3\xA9\xE6\xBC\xA2" "b"), 4, 2};
  OpContent mid_content = op_content_slice(text, 1, 3);
  const auto& mid = std::get<ListInsertText>(mid_content);
  EXPECT_EQ(mid.slice.bytes(), "\xC3\xA9\xE6\xBC\xA2");
  EXPECT_EQ(mid.unicode_len, 2u);
  EXPECT_EQ(mid.pos, 3u);

  // Cutting one atom off the front of a forward delete moves the id from 100 to 101 but leaves the
  // position at 3, since each removal happens at the same place. A backward delete also steps its
  // position down, from 9 to 8, and keeps the negative sign on its length.
  OpContent fwd = ListDelete{{ID{1, 100}, 3, 5}};
  EXPECT_EQ(std::get<ListDelete>(op_content_slice(fwd, 1, 4)).span, (CompactDeleteSpan{ID{1, 101}, 3, 3}));
  OpContent back = ListDelete{{ID{1, 100}, 9, -5}};
  EXPECT_EQ(std::get<ListDelete>(op_content_slice(back, 1, 4)).span, (CompactDeleteSpan{ID{1, 101}, 8, -3}));
}

// op_counter is the delete op's own counter, while id_counter belongs to the removed element.
// Container and peer are fixed, so they can't be what stops a merge.
Op del(Counter op_counter, Counter id_counter, std::int32_t pos, std::int32_t len) {
  return Op{op_counter, kList, ListDelete{{ID{7, id_counter}, pos, len}}};
}

TEST(ListOpContent, DeleteRunsMergeByTheSpanRule) {
  struct Case {
    const char* name;
    Op first, second;
    std::optional<CompactDeleteSpan> merged;
  };
  // A merged backward run takes the lower id but keeps the first position: ids 7 then 6 at
  // positions 4 then 3 become id 6, position 4, length -2. In the longest case 2147483647 atoms
  // grow by one, which fits only as INT32_MIN, a length with no positive 32-bit counterpart.
  const Case cases[] = {
      {"forward pair", del(0, 7, 4, 1), del(1, 8, 4, 1), CompactDeleteSpan{ID{7, 7}, 4, 2}},
      {"backward pair", del(0, 7, 4, 1), del(1, 6, 3, 1), CompactDeleteSpan{ID{7, 6}, 4, -2}},
      {"forward run grows", del(0, 10, 4, 3), del(3, 13, 4, 1), CompactDeleteSpan{ID{7, 10}, 4, 4}},
      {"counter gap", del(0, 10, 4, 3), del(3, 14, 4, 1), std::nullopt},
      {"position moved", del(0, 10, 4, 3), del(3, 13, 5, 1), std::nullopt},
      {"backward run grows", del(0, 10, 9, -3), del(3, 9, 6, 1), CompactDeleteSpan{ID{7, 9}, 9, -4}},
      {"a backward run reaches the longest span", del(0, 10, 9, INT32_MIN + 1), del(INT32_MAX, 9, 9 + INT32_MIN + 1, 1),
       CompactDeleteSpan{ID{7, 9}, 9, INT32_MIN}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The merge rewrites the last op in place, so the result is read from ops[0]. The case is
    // const, hence the copy of the second op.
    std::vector<Op> ops{c.first};
    EXPECT_EQ(push_op_merging(ops, Op(c.second)), c.merged.has_value());
    if (c.merged) EXPECT_EQ(std::get<ListDelete>(ops[0].content).span, *c.merged);
  }
}

// Positions are added in 64 bits: an insert at the last position is not continued by one at 0.
TEST(ListOpContent, InsertsAtTheLastPositionDoNotWrapToTheFirst) {
  std::vector<Op> ops{Op{0, kList, ListInsert{ValueSlice::single(KelmValue(std::int64_t(1))), UINT32_MAX}}};
  EXPECT_FALSE(push_op_merging(ops, Op{1, kList, ListInsert{ValueSlice::single(KelmValue(std::int64_t(2))), 0}}));
  EXPECT_EQ(ops.size(), 2u);
}

TEST(ListOpContent, SingleValueInsertsJoinIntoANewRange) {
  std::vector<Op> ops{Op{0, kList, ListInsert{ValueSlice::single(KelmValue(std::int64_t(1))), 0}}};
  EXPECT_TRUE(push_op_merging(ops, Op{1, kList, ListInsert{ValueSlice::single(KelmValue(std::int64_t(2))), 1}}));
  const ValueSlice& s = std::get<ListInsert>(ops[0].content).slice;
  EXPECT_FALSE(s.is_single());
  EXPECT_EQ(s.len(), 2u);
  // The joined arena must have room beyond its two values.
  EXPECT_GE(s.arena()->capacity(), 4u);
}

}  // namespace
}  // namespace kelm::list_op_content_test
