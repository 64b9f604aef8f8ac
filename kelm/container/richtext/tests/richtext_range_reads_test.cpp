#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kelm/container/richtext/richtext_rope.hpp"

namespace kelm {
namespace {

SharedStyleOp bold(PeerID peer) {
  auto op = std::make_shared<RichtextStyleOp>();
  op->key = "bold";
  op->value = KelmValue(true);
  op->info = 0x84;
  op->peer = peer;
  return op;
}

// "abcdef" typed by peer 1 in one go, then the middle third made bold.
struct Fixture {
  AppendOnlyBytes buffer;
  RichtextRope rope;
  Fixture() {
    auto [s, e] = buffer.append("abcdef");
    rope.insert(0, TextChunk::make(buffer, s, e, IdFull{1, 0, 0}));
    rope.mark_range(2, 4, bold(2));  // ab <cd> ef
  }
};

TEST(RichtextRangeReads, SliceDeltaGivesRunsOfEqualStyles) {
  Fixture f;
  auto runs = f.rope.slice_delta(0, 6, IndexKind::Unicode);
  ASSERT_TRUE(runs.ok());
  ASSERT_EQ(runs->size(), 3u);
  EXPECT_EQ((*runs)[0].text, "ab");
  EXPECT_TRUE((*runs)[0].styles.empty());
  EXPECT_EQ((*runs)[1].text, "cd");
  EXPECT_EQ((*runs)[1].styles.count("bold"), 1u);
  EXPECT_EQ((*runs)[2].text, "ef");
  auto part = f.rope.slice_delta(1, 3, IndexKind::Unicode);
  ASSERT_TRUE(part.ok());
  ASSERT_EQ(part->size(), 2u);
  EXPECT_EQ((*part)[0].text, "b");
  EXPECT_EQ((*part)[1].text, "c");
}

TEST(RichtextRangeReads, SliceDeltaRefusesBadRanges) {
  Fixture f;
  auto empty = f.rope.slice_delta(3, 3, IndexKind::Unicode);
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());
  auto reversed = f.rope.slice_delta(4, 2, IndexKind::Unicode);
  ASSERT_FALSE(reversed.ok());
  EXPECT_EQ(reversed.error().kind(), KelmErrorKind::EndIndexLessThanStartIndex);
  RichtextRope nothing;
  auto out = nothing.slice_delta(0, 2, IndexKind::Unicode);
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error().kind(), KelmErrorKind::OutOfBound);
  EXPECT_EQ(out.error().to_string(), KelmError::out_of_bound(0, 0, "").to_string());
}

TEST(RichtextRangeReads, IdSpansFollowContiguousRuns) {
  Fixture f;
  // a b <start c d end> e f: b, cd and e, cut apart by the anchors.
  auto spans = f.rope.id_spans_in_range(1, 4, IndexKind::Unicode);
  EXPECT_EQ(spans, (std::vector<EntityIdSpan>{{1, 1, 1, 2}, {1, 2, 3, 5}, {1, 4, 6, 7}}));
  EXPECT_TRUE(f.rope.id_spans_in_range(1, 0, IndexKind::Unicode).empty());
  EXPECT_TRUE(f.rope.id_spans_in_range(5, 2, IndexKind::Unicode).empty());

  // One peer's typing that lies in two chunks (two buffers) is one run.
  AppendOnlyBytes first, second;
  auto [s1, e1] = first.append("abc");
  auto [s2, e2] = second.append("def");
  RichtextRope rope;
  rope.insert(0, TextChunk::make(first, s1, e1, IdFull{1, 0, 0}));
  rope.insert(3, TextChunk::make(second, s2, e2, IdFull{1, 3, 3}));
  ASSERT_EQ(rope.chunk_count(), 2u);
  EXPECT_EQ(rope.id_spans_in_range(1, 4, IndexKind::Unicode), (std::vector<EntityIdSpan>{{1, 1, 1, 5}}));
}

TEST(RichtextRangeReads, ElementsInRangeClipTextAndShareAnchors) {
  Fixture f;
  EXPECT_TRUE(f.rope.elements_in_range(3, 0).empty());
  auto elems = f.rope.elements_in_range(1, 4);  // b <start c d
  ASSERT_EQ(elems.size(), 3u);
  EXPECT_EQ(elems[0].text().bytes(), "b");
  EXPECT_FALSE(elems[1].is_text());
  EXPECT_EQ(elems[2].text().bytes(), "cd");
}

}  // namespace
}  // namespace kelm
