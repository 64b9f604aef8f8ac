#include <gtest/gtest.h>

#include <random>

#include "kelm/container/richtext/richtext_rope.hpp"

namespace kelm::richtext_marks_test {
namespace {

struct Fixture {
  AppendOnlyBytes buffer;
  RichtextRope rope;
  Lamport next = 0;
  TextChunk chunk(const std::string& text, PeerID peer = 1) {
    auto [s, e] = buffer.append(text);
    TextChunk c = TextChunk::make(buffer, s, e, IdFull{peer, next, static_cast<Counter>(next)});
    next += c.unicode_len + 1;  // a gap: separate chunks never merge
    return c;
  }
  std::string layout() const {
    std::string out;
    rope.tree().for_each([&](Leaf, const RichtextElement& e) {
      if (e.is_text()) {
        out += std::string(e.text().bytes());
      } else {
        out += e.anchor().anchor_type == AnchorType::Start ? "<" : ">";
      }
    });
    return out;
  }
};

SharedStyleOp style(const char* key, KelmValue value, std::uint8_t info) {
  auto op = std::make_shared<RichtextStyleOp>();
  op->key = key;
  op->value = std::move(value);
  op->info = static_cast<std::uint8_t>(0x80 | info);
  return op;
}

TEST(RichtextMarks, TypedTextLandsByTheAnchorsExpandRules) {
  struct Row {
    std::vector<std::pair<AnchorType, SharedStyleOp>> anchors;  // between "ab" and "cd"
    std::uint64_t entity;
  };
  const Row rows[] = {
      {{{AnchorType::End, style("bold", KelmValue(true), kExpandAfter)}}, 2},
      {{{AnchorType::End, style("bold", KelmValue(true), 0)}}, 3},
      {{{AnchorType::Start, style("link", KelmValue(true), 0)}}, 2},
      {{{AnchorType::End, style("a", KelmValue(true), 0)}, {AnchorType::Start, style("b", KelmValue(true), kExpandBefore)}},
       4},
      {{{AnchorType::Start, style("c", KelmValue(), kExpandBefore)}}, 2},
  };
  for (const Row& r : rows) {
    Fixture f;
    f.rope.insert(0, f.chunk("abcd"));
    std::uint64_t at = 2;
    for (auto& [type, op] : r.anchors) f.rope.insert_elem_at_entity_index(at++, RichtextElement{StyleAnchor{op, type}});
    EXPECT_EQ(f.rope.entity_index_for_text_insert(2, IndexKind::Unicode), r.entity);
  }
}

TEST(RichtextMarks, PlacementRuleTakesPositionsInEveryUnit) {
  // "é€" then an End anchor of a style that does not expand after, a Start anchor of an active
  // style that expands before, then "😀d": entity 0 é, 1 €, 2 >, 3 <, 4 😀, 5 d.
  Fixture f;
  f.rope.insert(0, f.chunk("\xC3\xA9\xE2\x82\xAC"));
  f.rope.insert(2, f.chunk("\xF0\x9F\x98\x80" "d"));
  f.rope.insert_elem_at_entity_index(2, RichtextElement{StyleAnchor{style("a", KelmValue(true), 0), AnchorType::End}});
  f.rope.insert_elem_at_entity_index(3, RichtextElement{StyleAnchor{style("b", KelmValue(true), kExpandBefore), AnchorType::Start}});
  struct Row {
    std::uint64_t pos;
    IndexKind kind;
    std::uint64_t entity;
  };
  const Row rows[] = {
      {2, IndexKind::Unicode, 4},  {5, IndexKind::Bytes, 4},  {2, IndexKind::Utf16, 4},   // between € and 😀: past both anchors
      {1, IndexKind::Unicode, 1},  {2, IndexKind::Bytes, 1},  {1, IndexKind::Utf16, 1},   // between é and €
      {9, IndexKind::Bytes, 5},    {4, IndexKind::Utf16, 5},                              // between 😀 and d
      {2, IndexKind::Entity, 4},   {3, IndexKind::Entity, 4}, {1, IndexKind::Entity, 1},  // after € or the End anchor
      {0, IndexKind::Entity, 0},   {6, IndexKind::Entity, 6},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(f.rope.entity_index_for_text_insert(r.pos, r.kind), r.entity)
        << r.pos << " in kind " << static_cast<int>(r.kind);
  }
  EXPECT_EQ(f.rope.index_convert(9, IndexKind::Bytes), 3u);
  EXPECT_EQ(f.rope.index_convert(4, IndexKind::Entity), 2u);
  EXPECT_EQ(f.rope.index_convert(4, IndexKind::Utf16), 3u);
  EXPECT_EQ(RichtextRope().index_convert(4, IndexKind::Bytes), 0u);
  // Increasing entity positions convert through the memo as through a fresh query.
  EntityIndexMemo memo;
  for (std::uint64_t e = 0; e <= f.rope.len_entity(); ++e) {
    EXPECT_EQ(f.rope.entity_index(memo, e), f.rope.event_index_of_entity(e)) << e;
    EXPECT_EQ(f.rope.entity_index(memo, e), f.rope.event_index_of_entity(e)) << "again " << e;
  }
}

TEST(RichtextMarks, RangesWithStylesAndAnnotatedSegments) {
  Fixture f;
  EXPECT_EQ(f.rope.entity_range_with_styles(0, 3, IndexKind::Unicode).entity_end, 0u);
  f.rope.insert(0, f.chunk("abcdef"));
  auto bold = style("bold", KelmValue(true), kExpandAfter);
  f.rope.mark_range(1, 3, bold);  // a<bc>def
  auto inside = f.rope.entity_range_with_styles(1, 3, IndexKind::Unicode);
  EXPECT_EQ(inside.entity_start, 1u);  // before the start anchor: it keeps text on its left
  EXPECT_EQ(inside.entity_end, 4u);    // before the end anchor: bold expands after
  ASSERT_TRUE(inside.styles.has_value());  // [1, 4) lies in the bold segment [1, 5)
  EXPECT_EQ(inside.styles->count("bold"), 1u);
  auto across = f.rope.entity_range_with_styles(0, 2, IndexKind::Unicode);
  EXPECT_EQ(across.entity_start, 0u);
  EXPECT_EQ(across.entity_end, 3u);
  EXPECT_FALSE(across.styles.has_value());  // 'a' is plain

  auto italic = style("italic", KelmValue(true), 0);
  f.rope.insert_elem_at_entity_index(6, RichtextElement{StyleAnchor{italic, AnchorType::End}});
  f.rope.insert_elem_at_entity_index(3, RichtextElement{StyleAnchor{italic, AnchorType::Start}});  // a<b[c>de]f
  auto segments = f.rope.annotate_for_mark(3, 8, italic);
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_EQ(segments[0].start, 3u);
  EXPECT_EQ(segments[0].end, 6u);
  EXPECT_EQ(segments[0].styles.size(), 2u);  // bold and italic over [ c >
  EXPECT_EQ(segments[1].start, 6u);
  EXPECT_EQ(segments[1].end, 8u);
  EXPECT_EQ(segments[1].styles.size(), 1u);
}

TEST(RichtextMarks, MarkAddsTwoAnchorsAndAStyleRun) {
  Fixture f;
  f.rope.insert(0, f.chunk("abcde"));
  auto bold = style("bold", KelmValue(true), kExpandAfter);
  f.rope.mark_range(1, 3, bold);
  EXPECT_EQ(f.layout(), "a<bc>de");
  EXPECT_EQ(f.rope.len_entity(), 7u);
  ASSERT_NE(f.rope.style_map(), nullptr);
  EXPECT_TRUE(f.rope.style_map()->has_value_in_range(1, 5, "bold", KelmValue(true)));
  EXPECT_FALSE(f.rope.style_map()->has_key_in_range(5, 6, "bold"));
  // Typing at the end of the bold word joins the run (the style expands after).
  f.rope.insert(3, f.chunk("X"));
  EXPECT_EQ(f.layout(), "a<bcX>de");
  EXPECT_TRUE(f.rope.style_map()->has_value_in_range(1, 6, "bold", KelmValue(true)));
  EXPECT_EQ(f.rope.to_string(), "abcXde");
}

TEST(RichtextMarks, DrainReportsTheStyleRangeOfARemovedEndAnchor) {
  Fixture f;
  f.rope.insert(0, f.chunk("abcdef"));
  auto bold = style("bold", KelmValue(true), 0);
  f.rope.mark_range(1, 3, bold);  // a<bc>def
  std::vector<std::string> seen;
  DrainInfo info = f.rope.drain_by_entity_index(3, 3, [&](const RichtextElement& e) {
    seen.push_back(e.is_text() ? std::string(e.text().bytes()) : ">");
  });  // removes "c", ">", "d"
  EXPECT_EQ(f.layout(), "a<bef");
  EXPECT_EQ(seen, (std::vector<std::string>{"c", ">", "d"}));
  EXPECT_EQ(info.event_start, 2u);
  EXPECT_EQ(info.event_end, 4u);
  ASSERT_TRUE(info.affected_entity_range.has_value());
  EXPECT_EQ(info.affected_entity_range->second, 3u);
  EXPECT_EQ(info.affected_entity_range->first, 0u);  // the walk counts the unstyled segment before the mark
  DrainInfo plain = f.rope.drain_by_entity_index(3, 1);
  EXPECT_FALSE(plain.affected_entity_range.has_value());
  DrainInfo to_end = f.rope.drain_by_entity_index(0, f.rope.len_entity());
  EXPECT_EQ(to_end.event_end, 3u);
  EXPECT_TRUE(f.rope.empty());
}

}  // namespace
}  // namespace kelm::richtext_marks_test

namespace kelm::richtext_marks_test {
namespace {

// The leaf position cache only saves walks: a rope that keeps it answers every placement query
// exactly as a copy (which starts with an empty cache) does, through typing, marks and removals.
TEST(RichtextMarks, TheLeafPositionCacheNeverChangesAnAnswer) {
  std::mt19937 rng(5);
  const IndexKind kinds[] = {IndexKind::Unicode, IndexKind::Bytes, IndexKind::Utf16, IndexKind::Entity};
  const char* pieces[] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "xy"};
  for (int round = 0; round < 20; ++round) {
    Fixture f;
    f.rope.insert(0, f.chunk("start"));
    std::uint64_t cursor = 2;
    for (int step = 0; step < 60; ++step) {
      int what = static_cast<int>(rng() % 10);
      if (what < 6) {
        // Typing: mostly on at the cursor, sometimes elsewhere.
        if (what == 0) cursor = rng() % (f.rope.len_unicode() + 1);
        std::uint64_t at = f.rope.entity_index_for_text_insert(cursor, IndexKind::Unicode);
        RichtextRope fresh = f.rope;
        ASSERT_EQ(at, fresh.entity_index_for_text_insert(cursor, IndexKind::Unicode)) << round << " " << step;
        // Consecutive characters continue each other's ids and bytes, as typing does.
        auto [s, e] = f.buffer.append(pieces[rng() % 5]);
        TextChunk c = TextChunk::make(f.buffer, s, e, IdFull{1, f.next, static_cast<Counter>(f.next)});
        f.next += c.unicode_len;
        f.rope.insert_at_entity_index(at, c);
        cursor += c.unicode_len;
      } else if (what < 8 && f.rope.len_entity() > 1) {
        std::uint64_t a = rng() % f.rope.len_entity(), b = rng() % f.rope.len_entity();
        if (a > b) std::swap(a, b);
        f.rope.mark_range(a, b, style(rng() % 2 ? "bold" : "link", KelmValue(true), rng() % 2 ? kExpandAfter : kExpandBefore));
      } else if (f.rope.len_entity() > 2) {
        std::uint64_t a = rng() % (f.rope.len_entity() - 1);
        f.rope.drain_by_entity_index(a, 1 + rng() % 2);
        cursor = std::min<std::uint64_t>(cursor, f.rope.len_unicode());
      }
      RichtextRope fresh = f.rope;
      for (IndexKind kind : kinds) {
        std::uint64_t n = f.rope.len(kind);
        for (std::uint64_t p = 0; p <= n; ++p) {
          ASSERT_EQ(f.rope.entity_index_for_text_insert(p, kind), fresh.entity_index_for_text_insert(p, kind))
              << round << " " << step << " kind " << static_cast<int>(kind) << " at " << p;
        }
      }
      ASSERT_EQ(f.layout(), [&] {
        std::string out;
        fresh.tree().for_each([&](Leaf, const RichtextElement& e) {
          out += e.is_text() ? std::string(e.text().bytes()) : e.anchor().anchor_type == AnchorType::Start ? "<" : ">";
        });
        return out;
      }());
    }
  }
}

}  // namespace
}  // namespace kelm::richtext_marks_test
