/*
 * Checks which child containers a difference or a map value brings in. The first test runs one
 * difference of each kind through an unfiltered sink, the second feeds two fixed children to the
 * filtered sink under different flags, and the third picks mergeable children out of a map by
 * their markers. Each test has its own entries or arena; only the two constant ids are shared.
 */
#include "kelm/doc_state/child_containers.hpp"

#include <gtest/gtest.h>

#include "kelm/core/mergeable_child.hpp"

namespace kelm {
namespace {

const ContainerID kShowMap = ContainerID::root("show", ContainerType::map());
const ContainerID kCueMap = ContainerID::normal(ID{1, 4}, ContainerType::map());

ListValues values(std::initializer_list<KelmValue> list) { return ListValues(list); }

// Gathers into a set, so a container named twice in one difference counts once.
std::unordered_set<ContainerIdx> children_of(const ExternalDiff& diff, const SharedArena& arena) {
  std::unordered_set<ContainerIdx> out;
  visit_child_containers(diff, arena, collect_children(out));
  return out;
}

TEST(ChildContainers, EachDiffKindNamesTheContainersItBringsIn) {
  SharedArena arena;
  const ContainerIdx cue = arena.register_container(kCueMap);
  const TreeID act{2, 0}, scene{2, 1};

  ListDelta inserted;
  inserted.append_retain(2);
  // Of the four values only the container counts; the retain before it and the plain values add
  // nothing.
  inserted.append_insert(values({KelmValue(1), KelmValue::string("LX"), KelmValue::container(kCueMap), KelmValue(true)}));
  ListDelta moved;
  // The metadata marks this insert as the arrival of a move. It names the same container as the
  // list above, yet must report none, since the container was already there.
  moved.append_insert(values({KelmValue::container(kCueMap)}), ListDeltaMeta{true});
  ResolvedMapDelta map;
  map["cue"] = ResolvedMapValue{KelmValue::container(kCueMap), IdLp{1, 0}};
  // An empty value is a removal, so this map yields 1 child from its 2 entries.
  map["gone"] = ResolvedMapValue{std::nullopt, IdLp{1, 1}};
  ResolvedMapDelta removed;
  removed["gone"] = ResolvedMapValue{std::nullopt, IdLp{1, 1}};
  // Two creates and one move: each create brings in its node's metadata map, and the move of scene
  // adds none, which makes 2.
  TreeDiff tree = {TreeDiffItem::create(act, TreeParentId::root(), 0, FractionalIndex::from_bytes({0x80})),
                   TreeDiffItem::create(scene, TreeParentId::node(act), 0, FractionalIndex::from_bytes({0x80})),
                   TreeDiffItem::move(scene, TreeParentId::root(), 1, FractionalIndex::from_bytes({0x90}),
                                      TreeParentId::node(act), 0)};

  // Taken before the visits, because visiting the tree registers containers; the check after the
  // loop expects exactly two more.
  const std::uint32_t before = arena.container_count();
  struct Row {
    const char* name;
    ExternalDiff diff;
    std::size_t count;
  };
  const std::vector<Row> rows = {
      {"list insert", inserted, 1},  {"arrival of a move", moved, 0}, {"map set", map, 1},
      {"map removal", removed, 0},   {"tree", tree, 2},               {"text", TextDelta{}, 0},
      {"counter", CounterDiff{2}, 0},
  };
  for (const Row& r : rows) {
    auto found = children_of(r.diff, arena);
    EXPECT_EQ(found.size(), r.count) << r.name;
    if (r.count == 1) EXPECT_EQ(*found.begin(), cue) << r.name;
  }
  // The created nodes' metadata maps were registered.
  EXPECT_EQ(arena.container_count(), before + 2);
  // A node's metadata map has the node's own id with the map type. The second visit must find the
  // maps registered by the first.
  EXPECT_TRUE(children_of(tree, arena).count(*arena.id_to_idx(ContainerID::normal(scene.id(), ContainerType::map()))));
}

// The sink does two jobs: it lists the children it is given, and it marks some of them as tracked.
// The rows vary only the second.
TEST(ChildContainers, TheFilteredSinkTracksByItsFlags) {
  SharedArena arena;
  const ContainerIdx plain = arena.register_container(kCueMap);
  const ContainerIdx mergeable = arena.register_container(mergeable_child_id(kShowMap, "notes", ContainerType::text()));
  struct Row {
    const char* name;
    ChildTracking flags;
    bool tracked_before;
    bool plain_tracked, mergeable_tracked;
  };
  // The flags read, in order, as parent tracked, new children followed, and all children followed.
  // Row three shows the difference between the two children: both were tracked before, so the
  // plain one is not marked again, but the mergeable one is.
  const std::vector<Row> rows = {
      {"tracked parent, children not followed", {true, false, false}, false, false, false},
      {"tracked parent, new children", {true, true, false}, false, true, true},
      {"tracked parent, children tracked before", {true, true, false}, true, false, true},
      {"untracked parent, all children", {false, false, true}, false, true, true},
      {"untracked parent, mergeable only", {false, false, false}, false, false, true},
  };
  for (const Row& r : rows) {
    std::vector<ContainerIdx> children;
    // Fresh sets for each row, so that marks from one row cannot satisfy the next.
    std::unordered_set<ContainerIdx> before, tracked;
    if (r.tracked_before) before = {plain, mergeable};
    ChildSink sink = collect_children_filtered(r.flags, arena, children, before, tracked);
    sink(plain);
    sink(mergeable);
    // Both children are listed in call order whatever the flags say, even in the first row, where
    // neither is tracked.
    EXPECT_EQ(children, (std::vector<ContainerIdx>{plain, mergeable})) << r.name;
    EXPECT_EQ(tracked.count(plain) == 1, r.plain_tracked) << r.name;
    EXPECT_EQ(tracked.count(mergeable) == 1, r.mergeable_tracked) << r.name;
  }
}

TEST(ChildContainers, MergeableChildrenOfAMapAreItsMarkedEntries) {
  KelmMap entries;
  entries.emplace("notes", mergeable_marker_value(kShowMap, "notes", ContainerType::text()));
  entries.emplace("title", KelmValue::string("Hamlet"));
  // A marker made for another key or map is a plain binary here.
  entries.emplace("stray", mergeable_marker_value(kShowMap, "notes", ContainerType::list()));
  // Three entries go in and one comes out: "title" is a string, and the marker under "stray" was
  // made for the key "notes".
  auto found = mergeable_children_of_map(kShowMap, KelmValue::map(entries));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].first.view(), "notes");
  // The child's id is rebuilt from the map, the key and the type, so it equals the one computed
  // directly.
  EXPECT_EQ(found[0].second, mergeable_child_id(kShowMap, "notes", ContainerType::text()));
  EXPECT_TRUE(mergeable_children_of_map(kShowMap, KelmValue::map({{"title", KelmValue::string("x")}})).empty());
}

}  // namespace
}  // namespace kelm
