/*
 * Checks composition of the internal list form and of the variant that holds no diff, an internal
 * diff or an external one. Raw list deltas are tested by meaning: apply_raw runs them on a list of
 * numbers, and the composed delta must give the same list as the two run in turn. The variant
 * tests cover the pairs that compose and those that are refused, where the first operand must come
 * back as the error.
 */
#include <gtest/gtest.h>

#include "kelm/event/diff_variant.hpp"

namespace kelm {
namespace {

using Items = std::vector<std::int64_t>;

// What a raw list delta makes of a list of numbers.
Items apply_raw(const ListRawDiff& diff, const Items& source) {
  Items out;
  std::size_t at = 0;
  for (const ListRawItem& item : diff) {
    switch (item.kind) {
      case ListRawItem::Kind::Retain:
        // Retained elements go through at(), so a delta that retains past the end of the source
        // throws instead of reading stray memory.
        for (std::uint64_t i = 0; i < item.n; ++i) out.push_back(source.at(at++));
        break;
      case ListRawItem::Kind::Delete: at += item.n; break;
      case ListRawItem::Kind::Insert:
        // An insert covers just the range [start, end) of its value vector, so a split insert can
        // be a narrower range; reading the whole vector would bring back deleted values.
        for (std::uint32_t i = item.start; i < item.end; ++i) out.push_back((*item.values)[i].as_i64());
        break;
    }
  }
  while (at < source.size()) out.push_back(source[at++]);
  return out;
}

ListRawItem ins(Items values, Counter counter = 0) {
  std::vector<KelmValue> v;
  for (std::int64_t x : values) v.emplace_back(x);
  // Lamport and counter start at the same number, so a test can check that both advance together
  // when an insert is split.
  return ListRawItem::insert(std::move(v), IdFull{3, Lamport(counter), counter});
}
ListRawItem keep(std::uint64_t n) { return ListRawItem::retain(n); }
ListRawItem del(std::uint64_t n) { return ListRawItem::remove(n); }

TEST(ComposeDiffVariant, RawListDeltasComposeToTheSameResult) {
  const Items source = {1, 2, 3, 4, 5};
  struct Case {
    const char* name;
    ListRawDiff first, second;
  };
  // In the first case the source becomes 1,10,11,12,2,3,4,5 and then loses 11. In "both delete the
  // same run" the second delete counts in the already shortened list, so it removes 3 and 4 and
  // leaves 5.
  const Case cases[] = {
      {"insert then delete inside it", {keep(1), ins({10, 11, 12})}, {keep(2), del(1)}},
      {"delete then insert at the gap", {keep(1), del(2)}, {keep(1), ins({20})}},
      {"retain across an insert and a delete", {ins({7}), keep(1), del(1), ins({8, 9})}, {keep(3), del(2), ins({30})}},
      {"second past first's end", {del(1)}, {keep(2), del(2), ins({40})}},
      {"both delete the same run", {del(2)}, {del(2)}},
      {"empty first", {}, {keep(4), ins({50})}},
      {"empty second", {ins({60}), del(3)}, {}},
  };
  for (const Case& c : cases) {
    ListRawDiff composed = compose_list_raw_diff(c.first, c.second);
    // Results are compared, not item sequences, because different splits of the same edit are
    // equally valid.
    EXPECT_EQ(apply_raw(composed, source), apply_raw(c.second, apply_raw(c.first, source))) << c.name;
  }
  // A split insert keeps the ids of the values it keeps.
  ListRawDiff split = compose_list_raw_diff({ins({10, 11, 12}, 5)}, {keep(1), del(1)});
  // The values 10, 11, 12 have counters 5, 6, 7. Deleting 11 leaves two inserts, and the second
  // must start at 7, not 6.
  ASSERT_EQ(split.size(), 2u);
  EXPECT_EQ(split[1].id.counter, 7);
  EXPECT_EQ(split[1].id.lamport, 7u);
}

TEST(ComposeDiffVariant, KindsThatComposeAndThoseThatHandBackTheFirst) {
  auto counter = [](double d) { return DiffVariant(Diff::counter(d)); };
  auto external = compose_diff_variant(counter(2.5), counter(-1));
  ASSERT_TRUE(external);
  EXPECT_EQ(*std::get<Diff>(*external).as_counter(), 1.5);

  // Both writes have Lamport time 3, so peer 9 beats peer 7 and the value 2 is kept.
  MapDelta older{{"a", MapValue{KelmValue(std::int64_t(1)), 3, 7}}};
  MapDelta newer{{"a", MapValue{KelmValue(std::int64_t(2)), 3, 9}}};
  auto map = compose_diff_variant(DiffVariant(InternalDiff(older)), DiffVariant(InternalDiff(newer)));
  ASSERT_TRUE(map);
  EXPECT_EQ(std::get<MapDelta>(std::get<InternalDiff>(*map)).at("a")->value->as_i64(), 2);

  auto tree_item = [](Counter c) { return TreeDeltaItem{TreeID{1, c}, tree_delta::Delete{TreeParentId::root(), std::nullopt}, IdFull{}}; };
  auto tree = compose_diff_variant(DiffVariant(InternalDiff(TreeDelta{tree_item(1), tree_item(2)})),
                                   DiffVariant(InternalDiff(TreeDelta{tree_item(3)})));
  ASSERT_TRUE(tree);
  const auto& items = std::get<TreeDelta>(std::get<InternalDiff>(*tree));
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[2].target, (TreeID{1, 3}));

  struct Refused {
    const char* name;
    DiffVariant first, second;
  };
  // Matching kinds do not guarantee composition: internal counters and movable lists are refused
  // even against their own kind, although external counters compose.
  Refused refused[] = {
      {"none first", DiffVariant(NoDiff{}), counter(1)},
      {"internal beside external", DiffVariant(InternalDiff(CounterDiff{1})), counter(1)},
      {"external beside internal", counter(1), DiffVariant(InternalDiff(CounterDiff{1}))},
      {"internal counters", DiffVariant(InternalDiff(CounterDiff{1})), DiffVariant(InternalDiff(CounterDiff{2}))},
      {"internal kinds differ", DiffVariant(InternalDiff(older)), DiffVariant(InternalDiff(ListRawDiff{}))},
      {"movable lists", DiffVariant(InternalDiff(MovableListInnerDelta{})), DiffVariant(InternalDiff(MovableListInnerDelta{}))},
      {"external kinds differ", DiffVariant(Diff::list({})), DiffVariant(Diff::text({}))},
  };
  for (Refused& r : refused) {
    // Taken before the move, since r.first is no longer dependable once it has been handed over.
    const std::size_t kind = r.first.index();
    auto composed = compose_diff_variant(std::move(r.first), std::move(r.second));
    ASSERT_FALSE(composed) << r.name;
    EXPECT_EQ(composed.error().index(), kind) << r.name;
  }
  // The first comes back as it was.
  auto kept = compose_diff_variant(DiffVariant(InternalDiff(older)), DiffVariant(NoDiff{}));
  ASSERT_FALSE(kept);
  // Comparing the whole map, not just its kind, shows that a refused composition leaves the
  // first's contents unchanged.
  EXPECT_EQ(std::get<MapDelta>(std::get<InternalDiff>(kept.error())), older);
}

}  // namespace
}  // namespace kelm
