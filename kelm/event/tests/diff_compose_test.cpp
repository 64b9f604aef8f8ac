/*
 * Checks how two diffs that apply one after the other combine into one, through compose_diff for
 * whole diffs and compose_map_delta for the internal map form. A success holds the composed diff;
 * a failure carries the first diff back as its error, so the caller does not lose it. Competing
 * map writes are settled by their ids, while counters add, tree items append and text edits are
 * merged by position. Inputs are built by hand and the result's contents are inspected.
 */
#include <gtest/gtest.h>

#include "kelm/event/diff.hpp"

namespace kelm {
namespace {

ResolvedMapDelta set_a(Lamport lamport, PeerID peer, std::int64_t value) {
  return ResolvedMapDelta{{"a", ResolvedMapValue{KelmValue(value), IdLp{peer, lamport}}}};
}

TEST(ComposeDiff, CountersAdd) {
  auto composed = compose_diff(Diff::counter(2.5), Diff::counter(-1));
  ASSERT_TRUE(composed);
  EXPECT_EQ(composed->kind(), DiffKind::Counter);
  EXPECT_EQ(*composed->as_counter(), 1.5);
}

TEST(ComposeDiff, MapKeepsTheLaterWrite) {
  struct Case {
    Lamport lamport;
    PeerID peer;
    std::int64_t kept;
  };
  // The first sets "a" to 1 at (Lamport 3, peer 7); the second sets it to 2.
  const Case cases[] = {{3, 9, 2}, {3, 7, 1}, {2, 100, 1}, {4, 0, 2}};
  // Ids compare by Lamport time first, then peer: 3@9 beats 3@7 on the peer, 2@100 loses on
  // Lamport time whatever its peer, and an equal id keeps the first value.
  for (const Case& c : cases) {
    auto composed = compose_diff(Diff::map(set_a(3, 7, 1)), Diff::map(set_a(c.lamport, c.peer, 2)));
    ASSERT_TRUE(composed);
    EXPECT_EQ(composed->as_map()->at("a").value->as_i64(), c.kept) << c.lamport << "@" << c.peer;
  }
  // A nullopt value is still an entry with its own id, so composing disjoint keys must give both
  // "a" and "b".
  ResolvedMapDelta b{{"b", ResolvedMapValue{std::nullopt, IdLp{1, 1}}}};
  auto both = compose_diff(Diff::map(set_a(3, 7, 1)), Diff::map(b));
  ASSERT_TRUE(both);
  EXPECT_EQ(both->as_map()->size(), 2u);
}

TEST(ComposeDiff, InternalMapDeltaKeepsTheLaterWriteAndSkipsAbsentEntries) {
  auto set = [](Lamport lamport, PeerID peer, std::int64_t value) {
    return std::optional<MapValue>(MapValue{KelmValue(value), lamport, peer});
  };
  struct Case {
    std::optional<MapValue> first, second;
    std::int64_t kept;
  };
  // Lamport ties break by peer; an absent entry of the second never wins, one of the first
  // always loses.
  const Case cases[] = {
      {set(3, 7, 1), set(3, 9, 2), 2}, {set(3, 7, 1), set(3, 7, 2), 1}, {set(3, 7, 1), set(2, 100, 2), 1},
      {set(3, 7, 1), set(4, 0, 2), 2}, {set(3, 7, 1), std::nullopt, 1},  {std::nullopt, set(1, 0, 2), 2},
  };
  for (const Case& c : cases) {
    MapDelta first{{"a", c.first}};
    compose_map_delta(first, MapDelta{{"a", c.second}});
    ASSERT_EQ(first.size(), 1u);
    ASSERT_TRUE(first.at("a"));
    EXPECT_EQ(first.at("a")->value->as_i64(), c.kept);
  }
  MapDelta first{{"a", set(3, 7, 1)}};
  // first is edited in place: "b" is new and goes in, while the absent "c" must not create a key.
  compose_map_delta(first, MapDelta{{"b", set(1, 1, 5)}, {"c", std::nullopt}});
  EXPECT_EQ(first.size(), 2u);
  EXPECT_EQ(first.count("c"), 0u);
}

TEST(ComposeDiff, TreeItemsAppend) {
  auto item = [](Counter c) { return TreeDiffItem::remove(TreeID{1, c}, TreeParentId::root(), 0); };
  auto composed = compose_diff(Diff::tree({item(1), item(2)}), Diff::tree({item(3)}));
  ASSERT_TRUE(composed);
  ASSERT_EQ(composed->as_tree()->size(), 3u);
  // Finding counter c at index c - 1 shows that the first diff's items come before the second's.
  for (Counter c = 1; c <= 3; ++c) EXPECT_EQ((*composed->as_tree())[c - 1].target.counter, c);
}

TEST(ComposeDiff, TextDeltasCompose) {
  TextDelta first, second;
  first.append_insert(StringSlice::owned("ac"));
  // Positions in the second delta count in the first's result, so retaining one character of "ac"
  // puts "b" between the two.
  second.append_retain(1);
  second.append_insert(StringSlice::owned("b"));
  auto composed = compose_diff(Diff::text(first), Diff::text(second));
  ASSERT_TRUE(composed);
  std::string text;
  for (const auto& item : composed->as_text()->items()) text += std::string(item.value.bytes());
  EXPECT_EQ(text, "abc");
}

TEST(ComposeDiff, DifferentKindsAndUnknownFailWithTheFirst) {
  ListDelta list;
  list.append_insert(ListValues{KelmValue(1)});
  auto failed = compose_diff(Diff::list(list), Diff::text(TextDelta{}));
  ASSERT_FALSE(failed);
  ASSERT_EQ(failed.error().kind(), DiffKind::List);
  EXPECT_EQ(failed.error().as_list()->len(), 1u);

  // Equal kinds are not enough to compose: two unknown diffs are refused as well.
  auto unknown = compose_diff(Diff::unknown(), Diff::unknown());
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().kind(), DiffKind::Unknown);
}

TEST(ComposeDiff, KindNames) {
  const char* names[] = {"List", "Text", "Map", "Tree", "Counter", "Unknown"};
  // The casts pin each enumerator's number along with its name, so reordering DiffKind fails here.
  for (int k = 0; k < 6; ++k) EXPECT_STREQ(diff_kind_name(static_cast<DiffKind>(k)), names[k]);
}

}  // namespace
}  // namespace kelm
