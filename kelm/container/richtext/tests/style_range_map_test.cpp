/*
 * Checks how a map from text positions to styles splits, grows and shrinks. Each test annotates a
 * range with a style op, then inserts, removes or annotates again, and reads the outcome through
 * range queries or segment lengths. Ranges are half-open.
 */
#include "kelm/container/richtext/style_range_map.hpp"

#include <gtest/gtest.h>

namespace kelm::style_range_map_test {
namespace {

SharedStyleOp op(const char* key, KelmValue v, Lamport lamport, PeerID peer) {
  auto o = std::make_shared<RichtextStyleOp>();
  o->key = key;
  o->value = std::move(v);
  o->lamport = lamport;
  o->peer = peer;
  return o;
}

TEST(StyleRangeMap, NewMapAnswersNothing) {
  StyleRangeMap m;
  m.insert(3, 5);
  // The insert leaves an unannotated map at its initial length.
  EXPECT_EQ(m.total_len(), StyleRangeMap::kInitialLen);
  EXPECT_TRUE(m.styles_for_insert(3).empty());
  EXPECT_FALSE(m.has_key_in_range(0, 10, "bold"));
  EXPECT_FALSE(m.uniform_styles(0, 1).has_value());
}

TEST(StyleRangeMap, AnnotateSplitsAndTheGreatestOpWins) {
  StyleRangeMap m;
  m.annotate(2, 5, op("bold", KelmValue(true), 5, 1));
  // Marking 2..5 cuts the single unstyled segment into three, of lengths 2, 3 and the rest.
  auto segs = m.segments_in_range(0, StyleRangeMap::kInitialLen);
  ASSERT_EQ(segs.size(), 3u);
  EXPECT_EQ(segs[0].second, 2u);
  EXPECT_EQ(segs[1].second, 3u);
  EXPECT_EQ(segs[2].second, StyleRangeMap::kInitialLen - 5);
  EXPECT_TRUE(segs[1].first.count("bold"));
  EXPECT_TRUE(m.has_value_in_range(2, 5, "bold", KelmValue(true)));
  // Position 1 is unstyled, so the value does not hold over the whole range. A key query, by
  // contrast, is met by any part of it, as 4..9 shows below.
  EXPECT_FALSE(m.has_value_in_range(1, 5, "bold", KelmValue(true)));
  // Both ops have lamport 5, so the peer decides and 2 beats 1. The losing op stays in the set,
  // hence two ops with a null value on top.
  m.annotate(2, 5, op("bold", KelmValue(), 5, 2));  // an unmark by the greater peer
  EXPECT_EQ(m.uniform_styles(2, 5)->at("bold").ops().size(), 2u);
  EXPECT_TRUE(m.has_value_in_range(2, 5, "bold", KelmValue()));
  EXPECT_TRUE(m.has_key_in_range(4, 9, "bold"));
}

TEST(StyleRangeMap, InsertedTextTakesStylesOnlyInside) {
  StyleRangeMap m;
  m.annotate(2, 5, op("bold", KelmValue(true), 1, 1));
  m.insert(3, 2);  // inside: grows the bold run
  EXPECT_TRUE(m.has_value_in_range(2, 7, "bold", KelmValue(true)));
  EXPECT_EQ(m.styles_for_insert(3).count("bold"), 1u);
  m.insert(7, 1);  // at the end boundary: joins the unstyled neighbour
  EXPECT_FALSE(m.has_key_in_range(7, 8, "bold"));
  EXPECT_TRUE(m.styles_for_insert(7).empty());
  m.insert(0, 1);  // at 0: unstyled, joins the unstyled first segment
  // Bold now covers 3..8, with one unstyled segment on each side.
  EXPECT_EQ(m.segment_count(), 3u);
  // The arguments are start and end, not a length: bold 3..8 loses three positions and is left at
  // 3..5.
  m.remove(3, 6);
  EXPECT_TRUE(m.has_value_in_range(3, 5, "bold", KelmValue(true)));
  EXPECT_FALSE(m.has_key_in_range(5, 6, "bold"));
}

TEST(StyleRangeMap, RemoveStyleRunWalksBackToTheMarkStart) {
  auto bold = op("bold", KelmValue(true), 1, 1);
  StyleRangeMap a;
  a.annotate(0, 5, bold);
  // Position 4 is the last of the run, yet the style must go from all of 0..5.
  EXPECT_EQ(a.remove_style_run(*bold, 4), 0u);
  EXPECT_FALSE(a.has_key_in_range(0, 5, "bold"));
  StyleRangeMap b;
  b.annotate(1, 6, bold);
  EXPECT_EQ(b.remove_style_run(*bold, 5), 0u);
  EXPECT_FALSE(b.has_key_in_range(0, 10, "bold"));
}

}  // namespace
}  // namespace kelm::style_range_map_test
