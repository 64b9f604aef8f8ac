/*
 * Checks that handles to removed values are recognised as stale, even after their slot holds
 * something new, and that removal really releases the value.
 */
#include "kelm/arena_gen/generational_arena.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kelm {
namespace {

TEST(GenerationalArena, StaleHandleIsDetectedAfterSlotReuse) {
  GenerationalArena<std::string> arena;
  ArenaHandle a = arena.insert("a");
  ArenaHandle b = arena.insert("b");
  ASSERT_EQ(*arena.get(a), "a");
  EXPECT_EQ(arena.remove(a), std::optional<std::string>("a"));
  EXPECT_EQ(arena.get(a), nullptr);
  ArenaHandle c = arena.insert("c");
  EXPECT_EQ(c.slot, a.slot);  // the slot is reused ...
  EXPECT_NE(c, a);            // ... under a new generation
  EXPECT_EQ(arena.get(a), nullptr);
  EXPECT_EQ(*arena.get(c), "c");
  EXPECT_EQ(*arena.get(b), "b");
  EXPECT_EQ(arena.size(), 2u);
  // Removing through a stale handle must neither take out "c", which now lives in that slot, nor
  // lower the count.
  EXPECT_FALSE(arena.remove(a).has_value());
  EXPECT_EQ(arena.size(), 2u);
}

TEST(GenerationalArena, NullAndOutOfRangeHandlesNameNothing) {
  GenerationalArena<int> arena;
  // A null handle's slot number is the largest 32-bit value, so the bounds check rejects it before
  // any slot is read.
  EXPECT_EQ(arena.get(ArenaHandle{}), nullptr);
  EXPECT_EQ(arena.get(ArenaHandle{5, 0}), nullptr);
  arena.insert(1);
  EXPECT_FALSE(arena.contains(ArenaHandle{}));
}

TEST(GenerationalArena, ClearReleasesEveryValue) {
  auto shared = std::make_shared<int>(3);
  GenerationalArena<std::shared_ptr<int>> arena;
  ArenaHandle h = arena.insert(shared);
  arena.insert(shared);
  // Three owners: the local pointer and the two copies in the arena.
  EXPECT_EQ(shared.use_count(), 3);
  arena.clear();
  EXPECT_EQ(shared.use_count(), 1);
  EXPECT_TRUE(arena.empty());
  EXPECT_EQ(arena.get(h), nullptr);
}

}  // namespace
}  // namespace kelm
