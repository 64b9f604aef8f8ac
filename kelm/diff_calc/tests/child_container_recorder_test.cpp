/*
 * Pins how recording a child container fills the caller's set of new children and depth table and
 * registers the id in the arena, and which depth a child gets from its parent's.
 */
#include "kelm/diff_calc/child_container_recorder.hpp"

#include <gtest/gtest.h>

namespace kelm {
namespace {

TEST(ChildContainerRecorder, RecordsEachChildOnceWithTheDepthBelow) {
  SharedArena arena;
  std::unordered_set<ContainerID> fresh;
  std::unordered_map<ContainerID, std::uint32_t> depths;
  const ContainerID text = ContainerID::normal(ID{1, 4}, ContainerType::text());
  const ContainerID cues = ContainerID::root("cues", ContainerType::list());
  depths[text] = 9;  // an earlier depth is replaced

  // The parent depth of 2 puts both children at 3. Recording the text twice leaves one entry in
  // the set.
  ChildContainerRecorder record{fresh, depths, 2, arena};
  record(text);
  record(text);
  record(cues);
  EXPECT_EQ(fresh.size(), 2u);
  EXPECT_EQ(depths.at(text), 3u);
  EXPECT_EQ(depths.at(cues), 3u);
  EXPECT_TRUE(arena.id_to_idx(text).has_value());
  EXPECT_TRUE(arena.id_to_idx(cues).has_value());
}

// Depth 0 stays 0 rather than becoming 1, and the largest depth gives 0.
TEST(ChildContainerRecorder, DepthsNeverWrap) {
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {{0, 0}, {1, 2}, {UINT32_MAX - 1, UINT32_MAX}, {UINT32_MAX, 0}};
  for (auto [depth, child] : cases) EXPECT_EQ(child_depth(depth), child) << depth;
}

}  // namespace
}  // namespace kelm
