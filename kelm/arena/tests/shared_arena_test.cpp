/*
 * Exercises the arena that maps container ids to compact indexes and keeps parent links, cached
 * depths and shared text. The tests register containers, link them to parents directly or through
 * hooks, then read the results back as parents and depths. A root has depth 1, a linked child has
 * its parent's depth plus one, and 0 stands for a depth not yet known. Further tests cover how
 * checkpoints undo links and text while containers stay registered, and how links that would close
 * a loop are refused.
 */
#include "kelm/arena/shared_arena.hpp"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "kelm/core/mergeable_child.hpp"

namespace kelm {
namespace {

const ContainerID kRoot = ContainerID::root("cues", ContainerType::map());
// Normal ids made here share peer 7 and differ by counter and type, which the parent loader in
// HooksResolveParents relies on when it picks out one id.
ContainerID normal(Counter c, ContainerType t = ContainerType::map()) { return ContainerID::normal(ID{7, c}, t); }

// Known types have codes 0 to 5. An unknown type is its low four bits plus 16, so kind byte 9
// gives 16 + 9 = 25, and 17 keeps 1 and gives 16 + 1 = 17.
TEST(ContainerIdx, KindCodesAndDebugForm) {
  struct Case {
    ContainerType type;
    std::uint8_t code;
    const char* debug;
  };
  const Case cases[] = {
      {ContainerType::map(), 0, "ContainerIdx(Map 5)"},
      {ContainerType::list(), 1, "ContainerIdx(List 5)"},
      {ContainerType::text(), 2, "ContainerIdx(Text 5)"},
      {ContainerType::tree(), 3, "ContainerIdx(Tree 5)"},
      {ContainerType::movable_list(), 4, "ContainerIdx(MovableList 5)"},
      {ContainerType::counter(), 5, "ContainerIdx(Counter 5)"},
      {ContainerType::from_code(9), 25, "ContainerIdx(Unknown(9) 5)"},
      {ContainerType::from_code(17), 17, "ContainerIdx(Unknown(1) 5)"},
  };
  for (const Case& c : cases) {
    ContainerIdx idx = ContainerIdx::from_parts(c.type, 5);
    EXPECT_EQ(idx.kind_code(), c.code);
    EXPECT_EQ(idx.to_index(), 5u);
    EXPECT_EQ(debug_string(idx), c.debug);
  }
  // Kind byte 17 keeps its low four bits: Unknown with kind byte 1, never List.
  ContainerIdx u17 = ContainerIdx::from_parts(ContainerType::from_code(17), 0);
  EXPECT_EQ(u17.unknown_kind_byte(), 1);
  EXPECT_TRUE(u17.container_type().is_unknown());
  EXPECT_EQ(ContainerIdx::from_parts(ContainerType::from_code(9), 0).container_type(), ContainerType::from_code(9));
}

TEST(SharedArena, RegistersRootsAndNormalContainers) {
  SharedArena arena;
  ContainerIdx root = arena.register_container(kRoot);
  // A map has kind code 0 and the first container has index 0, so the packed value is 0.
  EXPECT_EQ(root.to_u32(), 0u);
  EXPECT_EQ(arena.register_container(kRoot), root);
  EXPECT_EQ(arena.container_count(), 1u);
  EXPECT_EQ(arena.get_parent(root), ParentLookup::root());
  EXPECT_EQ(arena.known_depth(root), 1u);
  EXPECT_EQ(arena.root_containers(), std::vector<ContainerIdx>{root});
  EXPECT_EQ(arena.all_root_form_containers(), std::vector<ContainerIdx>{root});

  ContainerIdx text = arena.register_container(normal(1, ContainerType::text()));
  // Indexes are counted across all types: the text gets 1 because the root map already took 0,
  // even though it is the first text.
  EXPECT_EQ(text, ContainerIdx::from_parts(ContainerType::text(), 1));
  EXPECT_EQ(arena.idx_to_id(text), normal(1, ContainerType::text()));
  EXPECT_EQ(arena.id_to_idx(normal(1, ContainerType::text())), text);
  EXPECT_EQ(arena.id_to_idx(normal(2)), std::nullopt);
  EXPECT_EQ(arena.idx_to_id(ContainerIdx::from_parts(ContainerType::map(), 9)), std::nullopt);
  // With no link and no hook to ask, the climb cannot reach a root, and the depth is reported as 0
  // rather than as an error.
  EXPECT_EQ(arena.get_depth(text), 0u);
  EXPECT_EQ(arena.get_parent(text), ParentLookup::unknown());

  arena.set_parent(text, root);
  EXPECT_EQ(arena.parent_of(text), root);
  EXPECT_EQ(arena.get_depth(text), 2u);
}

TEST(SharedArena, MergeableChildRegistersItsParents) {
  SharedArena arena;
  ContainerID child = mergeable_child_id(kRoot, "k", ContainerType::map());
  ContainerID grandchild = mergeable_child_id(child, "x", ContainerType::text());
  // Registering the grandchild alone brings in the map above it and the root, because a mergeable
  // id carries its parent's id. That makes three containers and both links from one call.
  ContainerIdx g = arena.register_container(grandchild);
  ASSERT_EQ(arena.container_count(), 3u);
  ContainerIdx c = *arena.id_to_idx(child);
  ContainerIdx r = *arena.id_to_idx(kRoot);
  EXPECT_EQ(arena.parent_of(g), c);
  EXPECT_EQ(arena.parent_of(c), r);
  EXPECT_EQ(arena.known_depth(g), 3u);
  // Mergeable children have ids in root form, so they appear in the wider list but not among the
  // true roots, which have no parent. The wider list also shows the index order: the grandchild
  // took its index before its parents did.
  EXPECT_EQ(arena.root_containers(), std::vector<ContainerIdx>{r});
  EXPECT_EQ(arena.all_root_form_containers(), (std::vector<ContainerIdx>{g, c, r}));

  // Under a normal map whose own depth is not known yet, the child's depth waits for it.
  ContainerID map = normal(4);
  ContainerIdx under = arena.register_container(mergeable_child_id(map, "k", ContainerType::list()));
  ContainerIdx m = *arena.id_to_idx(map);
  EXPECT_EQ(arena.parent_of(under), m);
  EXPECT_EQ(arena.known_depth(under), 0u);
  arena.set_parent(m, r);
  // get_depth climbs the links where known_depth only reads the cache. Once the map is placed, the
  // climb gives root 1, map 2, list 3.
  EXPECT_EQ(arena.get_depth(under), 3u);
}

TEST(SharedArena, DepthsAfterRollback) {
  SharedArena arena;
  ContainerIdx root = arena.register_container(kRoot);
  ArenaCheckpoint cp = arena.checkpoint();
  ContainerIdx a = arena.register_with_parent(normal(1), root);
  ContainerIdx b = arena.register_with_parent(normal(2), a);
  ContainerIdx c = arena.register_container(normal(3));
  arena.set_parent(c, b);
  EXPECT_EQ(arena.known_depth(c), 4u);
  // Allocated after the checkpoint, so the rollback takes these bytes back from the arena, while
  // the slice must go on showing its text.
  StrSlice text = arena.alloc_str("kept");

  arena.rollback_to(cp);
  // Containers outlive the rollback, so ids already handed an index keep it. Only the links, the
  // cached depths and the text go back, which is why the sizes are 4 containers and 0 bytes.
  EXPECT_EQ(arena.container_count(), 4u);
  EXPECT_EQ(arena.id_to_idx(normal(2)), b);
  for (ContainerIdx idx : {root, a, b, c}) EXPECT_EQ(arena.known_depth(idx), 0u);
  EXPECT_EQ(arena.get_parent(b), ParentLookup::unknown());
  EXPECT_EQ(arena.get_depth(root), 1u);
  EXPECT_EQ(arena.sizes(), (std::pair<std::uint32_t, std::uint32_t>{4, 0}));
  EXPECT_EQ(text.view(), "kept");

  // Links recorded again after the rollback: b -> a -> root.
  arena.set_parent(a, root);
  arena.set_parent(b, a);
  arena.rollback_to(arena.checkpoint());  // nothing newer: depths stay
  // The depths cached below a forgotten link went through it, so none is kept.
  arena.forget_parents({root});
  EXPECT_EQ(arena.known_depth(b), 0u);
  arena.rollback_to(ArenaCheckpoint{{}, 3});
  // The links from b to a to the root are still there, so the climb finds 3. It also fills the
  // cache on its way, and the two known_depth reads below depend on that.
  EXPECT_EQ(arena.get_depth(b), 3u);
  EXPECT_EQ(arena.known_depth(a), 2u);
  EXPECT_EQ(arena.known_depth(root), 1u);
}

TEST(SharedArena, HooksResolveParents) {
  SharedArena arena;
  ContainerIdx root = arena.register_container(kRoot);
  ContainerIdx a = arena.register_container(normal(1));
  ContainerIdx b = arena.register_container(normal(2));
  // The resolver knows b's parent is a and a's parent is the root.
  arena.set_parent_resolver([](const ContainerID& id) -> std::optional<ContainerID> {
    if (id == normal(2)) return normal(1);
    if (id == normal(1)) return kRoot;
    return std::nullopt;
  });
  // One depth query climbs two missing links by asking the resolver for each: root 1, a 2, b 3.
  EXPECT_EQ(arena.get_depth(b), 3u);
  EXPECT_EQ(arena.parent_of(b), a);
  EXPECT_EQ(arena.parent_of(a), root);

  // The loader records what it finds through the arena handle it is given.
  SharedArena lazy;
  ContainerIdx lroot = lazy.register_container(kRoot);
  ContainerIdx child = lazy.register_container(normal(5));
  ContainerIdx orphan = lazy.register_container(normal(6));
  int calls = 0;
  lazy.set_parent_loader([&](const SharedArena& self, PeerID peer, Counter counter) {
    ++calls;
    // The loader returns true when it has recorded nothing for the id, and false once it has
    // stored the link itself.
    if (peer != 7 || counter != 5) return true;
    self.set_parent(*self.id_to_idx(normal(5)), *self.id_to_idx(kRoot));
    return false;
  });
  EXPECT_EQ(lazy.parent_of(child), lroot);
  EXPECT_EQ(lazy.parent_of(orphan), std::nullopt);  // unknown counts as no parent with a loader
  EXPECT_EQ(calls, 2);

  std::map<ContainerIdx, std::vector<int>> seen;
  // The walk includes the container it starts from, so 42 is appended for the child as well as for
  // its root.
  lazy.visit_ancestors(child, [&](ContainerIdx idx) { return idx == lroot || idx == child; }, seen, 42);
  EXPECT_EQ(seen, (std::map<ContainerIdx, std::vector<int>>{{lroot, {42}}, {child, {42}}}));
}

TEST(SharedArena, TryRegisterFitsLikeRegister) {
  SharedArena arena;
  const ContainerID child = mergeable_child_id(kRoot, "k", ContainerType::list());
  std::optional<ContainerIdx> c = arena.try_register_container(child);
  ASSERT_TRUE(c);
  // The count is 2 because the attempt also registers the root map named inside the child's id.
  // Repeating it, or using the plain call, must return the same index and not add another.
  EXPECT_EQ(arena.container_count(), 2u);
  EXPECT_EQ(arena.try_register_container(child), c);
  EXPECT_EQ(arena.register_container(child), *c);
  EXPECT_EQ(arena.parent_of(*c), arena.id_to_idx(kRoot));
}

TEST(SharedArena, ContainersOfALoadedSnapshot) {
  SharedArena arena;
  const ContainerID child = mergeable_child_id(kRoot, "k", ContainerType::list());
  const ContainerID other_root = ContainerID::root("notes", ContainerType::text());
  arena.register_stored_containers({container_id_to_bytes(normal(3)), container_id_to_bytes(child),
                                   container_id_to_bytes(other_root)});
  // The normal container waits; the mergeable child brings its parent map.
  EXPECT_EQ(arena.id_to_idx(normal(3)), std::nullopt);
  ContainerIdx root = *arena.id_to_idx(kRoot);
  EXPECT_EQ(arena.parent_of(*arena.id_to_idx(child)), root);
  EXPECT_EQ(arena.root_containers(), (std::vector<ContainerIdx>{root, *arena.id_to_idx(other_root)}));

  // Normal containers from a snapshot get their place here, when the parent's state names them as
  // children; each is linked and takes depth 2 below the root.
  EXPECT_TRUE(arena.register_children(root, {normal(1, ContainerType::text()), normal(2)}));
  ContainerIdx two = *arena.id_to_idx(normal(2));
  EXPECT_EQ(arena.parent_of(two), root);
  EXPECT_EQ(arena.known_depth(two), 2u);
  // A state under `two` that claims the root or `two` itself as its child is refused.
  EXPECT_FALSE(arena.register_children(two, {normal(4), kRoot}));
  EXPECT_EQ(arena.parent_of(*arena.id_to_idx(normal(4))), two);
  EXPECT_EQ(arena.get_parent(root), ParentLookup::root());
  EXPECT_FALSE(arena.register_children(two, {normal(2)}));
  EXPECT_EQ(arena.get_depth(two), 2u);
}

TEST(SharedArena, RefusesLinksThatCloseALoop) {
  SharedArena arena;
  ContainerIdx root = arena.register_container(kRoot);
  ContainerIdx a = arena.register_container(normal(1));
  ContainerIdx b = arena.register_container(normal(2));
  ContainerIdx c = arena.register_container(normal(3));
  EXPECT_FALSE(arena.set_parent(a, a));
  // Below a parent of unknown depth (the chain waits for the op that created it) and below one
  // already placed under the root.
  EXPECT_TRUE(arena.set_parent(b, a));
  EXPECT_TRUE(arena.set_parent(c, b));
  // The links already run from c to b to a, so this one would close a ring. No depth is known yet,
  // so the refusal cannot depend on depths, and it must leave a's parent unknown.
  EXPECT_FALSE(arena.set_parent(a, c));
  EXPECT_EQ(arena.register_child_link(normal(1), c), std::nullopt);
  EXPECT_EQ(arena.get_parent(a), ParentLookup::unknown());
  EXPECT_TRUE(arena.set_parent(a, root));
  // Placing a under the root gives the whole chain its depths: root 1, a 2, b 3, c 4.
  EXPECT_EQ(arena.get_depth(c), 4u);
  EXPECT_FALSE(arena.set_parent(a, c));
  // Moving a placed container forgets the depths cached below it.
  ContainerIdx d = arena.register_container(normal(4));
  EXPECT_TRUE(arena.set_parent(d, root));
  // An accepted link returns the child's index, a refused one nullopt. Here b moves from a to d,
  // and since d also has depth 2, c comes out at 4 again by way of the new parent.
  EXPECT_EQ(arena.register_child_link(normal(2), d), b);
  EXPECT_EQ(arena.get_depth(c), 4u);
  EXPECT_EQ(arena.get_depth(b), 3u);
  EXPECT_FALSE(arena.set_parent(d, c));
  EXPECT_EQ(arena.get_depth(d), 2u);
}

TEST(SharedArena, AnUnrootedChainIsClimbedOnceUntilALinkChanges) {
  SharedArena arena;
  ContainerIdx root = arena.register_container(kRoot);
  int loads = 0;
  arena.set_parent_loader([&](const SharedArena&, PeerID, Counter) {
    ++loads;
    return true;  // the op that created the top container has not arrived
  });
  std::vector<ContainerIdx> chain{arena.register_container(normal(0))};
  for (Counter c = 1; c < 50; ++c) chain.push_back(arena.register_with_parent(normal(c), chain.back()));
  // Queries run from the deepest container up. The first climbs the whole chain and calls the
  // loader for its top; the other 49 must reuse that outcome, or the loader would run again for
  // each of them.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) EXPECT_EQ(arena.get_depth(*it), 0u);
  EXPECT_EQ(loads, 1);
  // The missing op arrives: the chain reaches the root.
  EXPECT_TRUE(arena.set_parent(chain.front(), root));
  // The new link must discard the remembered failure. The front gets depth 2, and the 49
  // containers below it bring the last to 51.
  EXPECT_EQ(arena.get_depth(chain.back()), 51u);
  EXPECT_EQ(arena.get_depth(chain.front()), 2u);
}

TEST(SharedArena, StringArenaThroughTheHandle) {
  SharedArena arena;
  // A copy is another handle to the same arena, so text allocated through one can be read through
  // the other.
  SharedArena same = arena;
  EXPECT_TRUE(arena == same);
  StrSlice s = arena.alloc_str("héllo");
  // Unicode positions count characters, not bytes: "é" takes two bytes, so "héllo" has 5
  // characters in 6 bytes, and positions 1 to 3 give "él".
  EXPECT_EQ(same.str_slice_by_unicode(1, 3).view(), "él");
  EXPECT_EQ(same.str_slice_bytes(s.start, s.end).view(), "héllo");
  ArenaCheckpoint cp = arena.checkpoint();
  EXPECT_EQ(cp.str.len_bytes, 6u);
  arena.alloc_str("more");
  arena.rollback_to(cp);
  EXPECT_EQ(arena.alloc_str("x").start, 6u);
  arena.shrink_to_fit();
  EXPECT_EQ(arena.sizes().second, 7u);
}

// A rollback also puts back what the taken-back work did to the links of containers older than
// the checkpoint (a refused change may move one under a new parent); released work stays.
TEST(SharedArena, RollbackPutsBackTheLinksOfOlderContainers) {
  SharedArena arena;
  ContainerIdx root = arena.register_container(kRoot);
  ContainerIdx a = arena.register_with_parent(normal(1), root);
  ContainerIdx b = arena.register_with_parent(normal(2), root);
  ContainerIdx loose = arena.register_container(normal(3));
  ArenaCheckpoint cp = arena.checkpoint();
  // These steps change the links of containers older than the checkpoint in three ways: one moved,
  // one linked for the first time, one forgotten. The rollback has to restore each of them.
  arena.set_parent(b, a);
  arena.set_parent(loose, a);
  arena.forget_parents({a});
  arena.register_with_parent(normal(4), b);

  arena.rollback_to(cp);
  EXPECT_EQ(arena.known_parent(a), root);
  EXPECT_EQ(arena.known_parent(b), root);
  EXPECT_EQ(arena.get_parent(loose), ParentLookup::unknown());
  EXPECT_EQ(arena.get_depth(b), 2u);

  ArenaCheckpoint kept = arena.checkpoint();
  arena.set_parent(b, a);
  // Releasing the checkpoint keeps the move made since, so the later rollback has nothing to undo
  // and b stays below a at depth 3.
  arena.release(kept);
  arena.rollback_to(arena.checkpoint());
  EXPECT_EQ(arena.known_parent(b), a);
  EXPECT_EQ(arena.get_depth(b), 3u);
}

#if GTEST_HAS_DEATH_TEST
TEST(SharedArenaDeathTest, BrokenLinksStop) {
  SharedArena arena;
  ContainerIdx a = arena.register_container(normal(1));
  ContainerIdx b = arena.register_container(normal(2));
  // Without a resolver or loader, a normal container with no recorded parent stops the program.
  // With a loader the same question gives nullopt, as HooksResolveParents shows.
  EXPECT_DEATH(arena.parent_of(a), "InternalError: Parent is not registered");
  std::map<ContainerIdx, std::vector<int>> seen;
  EXPECT_DEATH(arena.visit_ancestors(a, [](ContainerIdx) { return true; }, seen, 1),
               "InternalError: Parent is not registered");
  EXPECT_DEATH(arena.get_parent(ContainerIdx::from_parts(ContainerType::map(), 9)), "index out of bounds");
}
#endif

}  // namespace
}  // namespace kelm
