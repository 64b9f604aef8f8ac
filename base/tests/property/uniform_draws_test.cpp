#include "base/testing/uniform_draws.hpp"

#include <gtest/gtest.h>

#include <set>

namespace {

// The values a generator gives at one size, over many draws.
std::set<int> drawn(const rc::Gen<int>& gen, int size) {
  std::set<int> seen;
  rc::Random random(7);
  for (int i = 0; i < 3000; ++i) seen.insert(gen(random.split(), size).value());
  return seen;
}

// Both ends of a range come at every size, the small ones that a run starts with and the largest
// size but one (a run's sizes reach the nominal size in one test), where the size-scaled draw
// stops short of the top.
TEST(UniformDraws, ReachBothEndsOfTheirRangeAtEverySize) {
  for (int size : {0, 5, 50, 99}) {
    const auto seen = drawn(base::testing::uniform_in_range(0, 60), size);
    EXPECT_EQ(seen.size(), 60u) << "size " << size;
    EXPECT_TRUE(seen.count(0) && seen.count(59)) << "size " << size;
  }
  EXPECT_FALSE(drawn(rc::gen::inRange(0, 60), 99).count(59));
  EXPECT_EQ(drawn(rc::gen::inRange(0, 60), 0), (std::set<int>{0}));
}

}  // namespace
