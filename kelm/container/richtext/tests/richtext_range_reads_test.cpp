#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kelm/container/richtext/richtext_rope.hpp"

namespace kelm::richtext_range_reads_test {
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
  // An end past the text in scalar values or entities falls past the last chunk ("ef"): the
  // position inside that chunk and its length are named. A byte end resolves inside it.
  struct Past {
    std::uint64_t end;
    IndexKind kind;
    std::uint64_t pos;
  };
  for (Past p : {Past{9, IndexKind::Unicode, 5}, Past{7, IndexKind::Event, 3}, Past{10, IndexKind::Entity, 4}}) {
    auto past = f.rope.slice_delta(0, p.end, p.kind);
    ASSERT_FALSE(past.ok()) << p.end;
    EXPECT_EQ(past.error().to_string(), KelmError::out_of_bound(p.pos, 2, "Slice delta out of bound").to_string());
  }
  auto bytes = f.rope.slice_delta(0, 9, IndexKind::Bytes);
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(bytes->size(), 3u);
}

TEST(RichtextRangeReads, IdSpansFollowContiguousRuns) {
  Fixture f;
  // a b <start c d end> e f: b, cd and e, cut apart by the anchors.
  auto spans = f.rope.id_spans_in_range(1, 4, IndexKind::Unicode);
  EXPECT_EQ(spans, (EntityIdSpans{{1, 1, 1, 2}, {1, 2, 3, 5}, {1, 4, 6, 7}}));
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
  EXPECT_EQ(rope.id_spans_in_range(1, 4, IndexKind::Unicode), (EntityIdSpans{{1, 1, 1, 5}}));
  // Inside one chunk, at a chunk's start right after an edit at the end of the chunk before it,
  // and counted in entities.
  EXPECT_EQ(rope.id_spans_in_range(4, 2, IndexKind::Unicode), (EntityIdSpans{{1, 4, 4, 6}}));
  EXPECT_EQ(rope.id_spans_in_range(3, 1, IndexKind::Unicode), (EntityIdSpans{{1, 3, 3, 4}}));
  EXPECT_EQ(rope.id_spans_in_range(0, 3, IndexKind::Entity), (EntityIdSpans{{1, 0, 0, 3}}));
  // The answer without a walk is the walk's where it gives one; a range over two chunks, in
  // bytes, or in a text with anchors is left to the walk.
  struct Range {
    std::uint64_t start, len;
    IndexKind kind;
  };
  for (Range r : {Range{4, 2, IndexKind::Unicode}, Range{3, 1, IndexKind::Unicode}, Range{0, 3, IndexKind::Entity},
                  Range{5, 1, IndexKind::Event}}) {
    auto one = rope.id_run_in_one_chunk(r.start, r.len, r.kind);
    ASSERT_TRUE(one) << r.start;
    EXPECT_EQ(EntityIdSpans{*one}, rope.id_spans_in_range(r.start, r.len, r.kind)) << r.start;
  }
  EXPECT_FALSE(rope.id_run_in_one_chunk(1, 4, IndexKind::Unicode));
  EXPECT_FALSE(rope.id_run_in_one_chunk(0, 1, IndexKind::Bytes));
  EXPECT_FALSE(f.rope.id_run_in_one_chunk(0, 1, IndexKind::Unicode));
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

// "S" and "E" for anchors, "*" after each bold piece.
std::vector<std::string> pieces(RichtextStyledIter it) {
  std::vector<std::string> out;
  while (auto item = it.next()) {
    std::string text = item->elem.is_text() ? std::string(item->elem.text().bytes())
                       : item->elem.anchor().anchor_type == AnchorType::Start ? "S" : "E";
    out.push_back(text + (item->styles->count("bold") ? "*" : ""));
  }
  return out;
}

TEST(RichtextRangeReads, StyledIteratorsWalkElementsBesideTheStyleRuns) {
  using V = std::vector<std::string>;
  struct Case {
    const char* name;
    std::uint64_t start, end;
    V want;
  };
  Fixture f;  // a b S c d E e f
  const std::vector<Case> cases = {
      {"the whole text", 0, 8, {"ab", "S*", "cd*", "E*", "ef"}},
      {"clipped at both ends", 1, 4, {"b", "S*", "c*"}},
      {"inside one chunk", 3, 4, {"c*"}},
      {"from the end anchor on", 5, 8, {"E*", "ef"}},
  };
  for (const Case& c : cases) EXPECT_EQ(pieces(f.rope.iter_range_with_styles(c.start, c.end)), c.want) << c.name;
  EXPECT_EQ(pieces(f.rope.iter_with_styles()), cases[0].want);

  // Without a style map the whole rope is one run with no styles, and whole chunks are shared.
  AppendOnlyBytes buffer;
  auto [s, e] = buffer.append("xyz");
  RichtextRope plain;
  plain.insert(0, TextChunk::make(buffer, s, e, IdFull{1, 0, 0}));
  auto it = plain.iter_with_styles();
  auto item = it.next();
  ASSERT_TRUE(item);
  EXPECT_EQ(item->elem.text().bytes(), "xyz");
  EXPECT_TRUE(item->styles->empty());
  EXPECT_FALSE(it.next());
  EXPECT_FALSE(RichtextRope().iter_with_styles().next());
}

// Random marks over a text: each iterated piece carries exactly the styles the style map gives
// every entity position inside it, and the pieces spell the range's elements.
TEST(RichtextRangeReads, StyledIterationMatchesPerPositionStyles) {
  std::mt19937 rng(99);
  for (int round = 0; round < 30; ++round) {
    AppendOnlyBytes buffer;
    RichtextRope rope;
    auto [s, e] = buffer.append("the quick brown fox jumps");
    rope.insert(0, TextChunk::make(buffer, s, e, IdFull{1, 0, 0}));
    for (int m = 0; m < 4; ++m) {
      std::uint64_t a = rng() % rope.len_entity(), b = rng() % rope.len_entity();
      if (a > b) std::swap(a, b);
      auto op = bold(static_cast<PeerID>(10 + m));
      std::const_pointer_cast<RichtextStyleOp>(op)->lamport = static_cast<Lamport>(m);
      if (a == b) ++b;
      rope.mark_range(a, b, op);
    }
    std::uint64_t n = rope.len_entity();
    std::uint64_t a = rng() % n, b = rng() % n;
    if (a > b) std::swap(a, b);
    ++b;
    auto elems = rope.elements_in_range(a, b - a);
    std::string want_text, got_text;
    for (const auto& el : elems) want_text += el.is_text() ? std::string(el.text().bytes()) : "|";
    std::uint64_t pos = a;
    auto it = rope.iter_range_with_styles(a, b);
    while (auto item = it.next()) {
      got_text += item->elem.is_text() ? std::string(item->elem.text().bytes()) : "|";
      for (std::uint64_t p = pos; p < pos + item->elem.entity_len(); ++p) {
        auto at = rope.style_map()->segments_in_range(p, p + 1);
        ASSERT_EQ(at.size(), 1u);
        ASSERT_TRUE(at[0].first == *item->styles) << round << " at " << p;
      }
      pos += item->elem.entity_len();
    }
    EXPECT_EQ(pos, b) << round;
    EXPECT_EQ(got_text, want_text) << round;
  }
}

}  // namespace
}  // namespace kelm::richtext_range_reads_test
