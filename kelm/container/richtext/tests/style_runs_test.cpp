/*
 * Checks the turning of styled segments into runs with absolute positions. Each call appends one
 * run starting at pos and moves pos to its end, so calls must follow the order of the text.
 */
#include "kelm/container/richtext/style_runs.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kelm::style_runs_test {
namespace {

SharedStyleOp style(const char* key, Lamport lamport, PeerID peer, KelmValue value) {
  auto op = std::make_shared<RichtextStyleOp>();
  op->key = key;
  op->lamport = lamport;
  op->peer = peer;
  op->value = std::move(value);
  return op;
}

TEST(StyleRuns, RunsFollowEachOther) {
  Styles bold;
  bold["bold"].add(style("bold", 1, 2, KelmValue(true)));
  // The greater lamport wins although its peer is smaller. Its null value is kept in the run as
  // the winner.
  bold["bold"].add(style("bold", 4, 1, KelmValue::null()));
  // Indexing creates the key with no ops, and such a key must not appear in the run's styles.
  bold["link"];  // a key whose ops were all removed
  const Styles none;

  std::uint64_t pos = 10;
  std::vector<StyleRun> runs;
  collect_style_run(pos, runs, bold, 3);
  // An empty segment still yields a run, 13..13, and the equally unstyled run after it is not
  // joined to it. The position ends at 10 + 3 + 0 + 5 = 18.
  collect_style_run(pos, runs, none, 0);
  collect_style_run(pos, runs, none, 5);
  EXPECT_EQ(pos, 18u);
  const StyleMeta winner = {{"bold", StyleMetaItem{4, 1, KelmValue::null()}}};
  EXPECT_EQ(runs, (std::vector<StyleRun>{{winner, 10, 13}, {{}, 13, 13}, {{}, 13, 18}}));
}

TEST(StyleRuns, FromTheRangeMap) {
  StyleRangeMap map;
  map.insert(0, 10);
  map.annotate(2, 5, style("bold", 1, 1, KelmValue(true)));
  std::uint64_t pos = 0;
  std::vector<StyleRun> runs;
  // The one pos carries over from segment to segment, so lengths 2, 3 and 5 become 0..2, 2..5 and
  // 5..10.
  for (const auto& [styles, len] : map.segments_in_range(0, 10)) collect_style_run(pos, runs, styles, len);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[1].start, 2u);
  EXPECT_EQ(runs[1].end, 5u);
  EXPECT_EQ(runs[1].styles.at("bold").value, KelmValue(true));
  EXPECT_EQ(runs.back().end, 10u);
}

}  // namespace
}  // namespace kelm::style_runs_test
