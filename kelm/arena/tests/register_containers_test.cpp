/*
 * Checks that registering containers in bulk gives the same indexes, in input order, as
 * registering them singly, and that a container whose parent was never given is told apart from
 * one that has none. Each test builds its own arena, so the counts follow from its calls alone.
 */
#include <gtest/gtest.h>

#include "kelm/arena/shared_arena.hpp"

namespace kelm {
namespace {

ContainerID list(int i) { return ContainerID::root("l" + std::to_string(i), ContainerType::list()); }

TEST(RegisterContainers, ManyAtOnceInInputOrder) {
  SharedArena arena;
  ContainerIdx a = arena.register_container(list(0));
  ContainerIdx b = arena.register_container(list(1));
  // All known: the same indexes, nothing new.
  EXPECT_EQ(arena.register_containers({list(1), list(0), list(1)}), (std::vector<ContainerIdx>{b, a, b}));
  EXPECT_EQ(arena.container_count(), 2u);
  // One new id among known ones: registered, every index in input order.
  auto mixed = arena.register_containers({list(0), list(2), list(1)});
  ASSERT_EQ(mixed.size(), 3u);
  EXPECT_EQ(mixed[0], a);
  EXPECT_EQ(mixed[2], b);
  EXPECT_EQ(arena.id_to_idx(list(2)), mixed[1]);
  EXPECT_EQ(arena.container_count(), 3u);
  // More than sixteen, half of them new.
  std::vector<ContainerID> many;
  for (int i = 0; i < 30; ++i) many.push_back(list(i));
  // Ids 0 to 2 are known by now, so this call adds 27 containers and still returns one index per
  // input.
  auto all = arena.register_containers(many);
  ASSERT_EQ(all.size(), 30u);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(arena.idx_to_id(all[i]), list(i));
  EXPECT_TRUE(arena.register_containers({}).empty());
}

TEST(RegisterContainers, ParentNeverGivenDiffersFromNoParent) {
  SharedArena arena;
  ContainerIdx root = arena.register_container(list(0));
  ContainerIdx child = arena.register_container(ContainerID::normal(ID{1, 0}, ContainerType::map()));
  // A normal id says nothing about its parent, so the lookup stays unknown until set_parent runs;
  // a root id settles it at registration.
  EXPECT_EQ(arena.get_parent(child), ParentLookup::unknown());
  EXPECT_EQ(arena.get_parent(root), ParentLookup::root());
  arena.set_parent(child, root);
  EXPECT_EQ(arena.get_parent(child), ParentLookup::of(root));
}

}  // namespace
}  // namespace kelm
