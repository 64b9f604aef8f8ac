/*
 * Checks what the history cache answers about maps, movable lists and trees at chosen versions,
 * using small histories written out by hand. The fixtures put changes into a change store, and the
 * one for trimmed histories also hands the cache a state at the shallow root; the tests then query
 * the cache and compare rendered strings, positions or values. The cache builds its index from the
 * store on the first query or on ensure_indexes and takes later changes through record_new_change,
 * so a later change is both stored and recorded. Version vectors hold exclusive counter ends: {{1,
 * 2}} covers counters 0 and 1 of peer 1.
 */
#include <gtest/gtest.h>

#include "kelm/container/map/map_state_codec.hpp"
#include "kelm/container/movable_list/movable_list_state_codec.hpp"
#include "kelm/oplog/history_cache/container_states_at_root.hpp"
#include "kelm/oplog/history_cache/history_cache.hpp"
#include "kelm/oplog/history_cache/tests/history_ops.hpp"

namespace kelm::history_cache_test {
namespace {

using namespace history_test;

// "key:value@L<lamport>/<peer>", "key:deleted@…" for a set that deletes, "key:gone" when the key
// disappears.
std::string render(const MapValueChange& c) {
  // Two optionals are nested here: the outer one is empty when the key has no set at the target
  // version, the inner one when the winning set is a deletion.
  std::string out = c.key.str() + ":";
  if (!c.value) return out + "gone";
  // Reads the value as an integer, so histories rendered this way should set integers only.
  out += c.value->value ? std::to_string(c.value->value->as_i64()) : "deleted";
  return out + "@L" + std::to_string(c.value->idlp.lamport) + "/" + std::to_string(c.value->idlp.peer);
}

// Keeps the order of the changes, so comparing the result with a vector checks their order as well
// as their content.
std::vector<std::string> render_all(const std::vector<MapValueChange>& changes) {
  std::vector<std::string> out;
  for (const auto& c : changes) out.push_back(render(c));
  return out;
}

std::vector<InternalString> keys(std::initializer_list<const char*> names) {
  std::vector<InternalString> out;
  for (const char* n : names) out.emplace_back(n);
  return out;
}

// The element's position and value at v (value none: no value at v).
void expect_element(HistoryCache& cache, const ChangeStore& store, CompactIdLp element, const VersionVector& v,
                    std::optional<IdFull> pos, std::optional<std::int64_t> value, IdLp value_id) {
  auto got_pos = cache.element_position_at(store, element, v);
  // An ASSERT in a helper returns from the helper alone; the caller's loop goes on with its next
  // case, which is why callers set a SCOPED_TRACE.
  ASSERT_TRUE(got_pos);
  EXPECT_EQ(*got_pos, pos);
  auto got_value = cache.element_value_at(store, element, v);
  ASSERT_TRUE(got_value);
  ASSERT_EQ(got_value->has_value(), value.has_value());
  // With no value expected, value_id is not looked at, so such cases can pass a default one.
  if (value) {
    EXPECT_EQ((*got_value)->value, KelmValue(*value));
    EXPECT_EQ((*got_value)->idlp, value_id);
  }
}

class MapHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Peers 1 and 2 set "a" concurrently at lamport 0; peer 1 then sets "b" and deletes "a";
    // peer 3 alone sets "c".
    store_change(store, make_change(1, 0, 0, {}, {{kMapIdx, map_set("a", KelmValue(1))}}));
    store_change(store, make_change(2, 0, 0, {}, {{kMapIdx, map_set("a", KelmValue(2))}}));
    // Depends on both sets of "a", so it comes after them at lamport 1. The deletion that follows
    // has lamport 2 and therefore beats both sets, whatever their peers.
    store_change(store, make_change(1, 1, 1, Frontiers{ID{1, 0}, ID{2, 0}}, {{kMapIdx, map_set("b", KelmValue(3))}}));
    store_change(store, make_change(1, 2, 2, Frontiers::from_id({1, 1}), {{kMapIdx, map_set("a", std::nullopt)}}));
    // Without deps this change stands apart from the others, so a version that holds peer 3 alone
    // is causally closed.
    store_change(store, make_change(3, 0, 5, {}, {{kMapIdx, map_set("c", KelmValue(9))}}));
  }
  std::vector<std::string> between(const VersionVector& from, const VersionVector& to) {
    // No change sets "never", so it must stay out of the results. Changes come back in the order
    // the keys are asked for, and the expected vectors rely on that.
    auto got = cache.map_values_between(store, kMapIdx, keys({"a", "b", "c", "never"}), from, to);
    EXPECT_TRUE(got);
    return render_all(*got);
  }
  ChangeStore store;
  // The test framework makes a new fixture for each test, so the cache starts without an index;
  // within one test, later queries reuse the index the first one built.
  HistoryCache cache;
};

TEST_F(MapHistoryTest, ValuesThatDifferBetweenTwoVersions) {
  struct Case {
    const char* name;
    VersionVector from, to;
    std::vector<std::string> expected;
  };
  // Two winners count as equal when the same op set them, and the walk may go backwards. From
  // {1:3, 2:1} to {1:2, 2:1} the deletion at L2 drops out and "a" returns to 2@L0/2, while "b" has
  // the same winner on both sides and is not listed.
  const std::vector<Case> cases = {
      {"both concurrent sets: the larger peer wins", {}, {{1, 1}, {2, 1}}, {"a:2@L0/2"}},
      {"from the smaller peer's set to both", {{1, 1}}, {{1, 1}, {2, 1}}, {"a:2@L0/2"}},
      {"same winner at both versions", {{2, 1}}, {{1, 1}, {2, 1}}, {}},
      {"a deletion is a value of none", {{1, 2}, {2, 1}}, {{1, 3}, {2, 1}}, {"a:deleted@L2/1"}},
      {"back from the deletion", {{1, 3}, {2, 1}}, {{1, 2}, {2, 1}}, {"a:2@L0/2"}},
      {"keys set in from only disappear", {{1, 2}, {2, 1}}, {}, {"a:gone", "b:gone"}},
      {"a key set outside both versions", {{1, 1}}, {{1, 1}}, {}},
      {"the lone set of another peer", {}, {{3, 1}}, {"c:9@L5/3"}},
      {"empty versions see nothing", {}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(between(c.from, c.to), c.expected);
  }
}

TEST_F(MapHistoryTest, IndexIsBuiltOnFirstUseAndGrowsWithNewChanges) {
  Change before = make_change(4, 0, 6, {}, {{kMapIdx, map_set("d", KelmValue(4))}});
  store_change(store, before);
  cache.record_new_change(before);  // no index yet: nothing recorded, nothing built
  EXPECT_FALSE(cache.has_checkout_index());
  EXPECT_FALSE(cache.has_import_index());

  ASSERT_TRUE(cache.ensure_indexes(store));
  // Four changes from SetUp touch "a" and "b" and one touches "c"; with "d" that makes six
  // records, one per set, since older sets and deletions are kept too.
  EXPECT_EQ(cache.checkout_index()->map.size(), 6u);  // built from the store, "d" included

  Change after = make_change(4, 1, 7, Frontiers::from_id({4, 0}), {{kMapIdx, map_set("d", KelmValue(5))}});
  store_change(store, after);
  cache.record_new_change(after);
  cache.record_new_change(after);  // recorded once only
  // One more than before although the change was recorded twice: recording an op again must not
  // add a second record.
  EXPECT_EQ(cache.checkout_index()->map.size(), 7u);
  auto got = cache.map_values_between(store, kMapIdx, keys({"d"}), {{4, 1}}, {{4, 2}});
  ASSERT_TRUE(got);
  EXPECT_EQ(render_all(*got), std::vector<std::string>{"d:5@L7/4"});

  // A dropped index is rebuilt by a full visit.
  cache.free_checkout_index();
  EXPECT_FALSE(cache.has_checkout_index());
  // The query itself triggers the rebuild. The change at L7, which the old index got through
  // record_new_change, is found again because it is also in the store.
  got = cache.map_values_between(store, kMapIdx, keys({"d"}), {}, {{4, 2}});
  ASSERT_TRUE(got);
  EXPECT_EQ(render_all(*got), std::vector<std::string>{"d:5@L7/4"});
}

TEST(HistoryCacheTest, OnlyMapMovableListAndTreeOpsAreRecorded) {
  ChangeStore store;
  const ContainerIdx unknown = ContainerIdx::from_u32(0x80000007);
  store_change(store, make_change(1, 0, 0, {},
                                  {{kListIdx, list_insert({KelmValue(1), KelmValue(2)}, 0)},
                                   {kTextIdx, ListInsertText{TextSlice::from_text("hi"), 2, 0}},
                                   {kCounterIdx, CounterOp{1.5}},
                                   {unknown, UnknownOp{0, std::make_shared<const UnknownOpValue>()}},
                                   {kMapIdx, map_set("k", KelmValue(1))},
                                   {kMovableIdx, list_insert({KelmValue(7)}, 0)},
                                   {kMovableIdx, list_set(IdLp{1, 7}, KelmValue(8))},
                                   {kTreeIdx, tree_move(TreeID{1, 8}, std::nullopt)}}));
  HistoryCache cache;
  ASSERT_TRUE(cache.ensure_indexes(store));
  const CheckoutIndex& index = *cache.checkout_index();
  EXPECT_EQ(index.map.size(), 1u);
  // Only the set counts here. The movable-list insert before it creates an element but is neither
  // a set nor a move, so both counts leave it out.
  EXPECT_EQ(index.movable_list.set_count(), 1u);
  EXPECT_EQ(index.movable_list.move_count(), 0u);
  EXPECT_FALSE(cache.tree_cache(kListIdx));
  auto tree = cache.tree_cache(kTreeIdx);
  ASSERT_TRUE(tree);
  ASSERT_EQ(tree->ops.size(), 1u);
  // The tree op sits at counter 9 (after 2 + 2 + 1 + 1 + 1 + 1 + 1 atoms), lamport 9.
  EXPECT_EQ(tree->ops.begin()->first, (std::pair<Lamport, PeerID>{9, 1}));
  EXPECT_EQ(tree->ops.begin()->second.second, 9);
  // These two describe the nodes seeded from a shallow root, not the recorded ops. Without such a
  // root they keep their empty values, even though an op at lamport 9 is present.
  EXPECT_TRUE(tree->vv.empty());
  EXPECT_EQ(tree->max_lamport, 0u);
}

class MovableListHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Peer 1 inserts x (L0, 0@1) and y (L1, 1@1). Peer 2, having seen both, moves x (L2, 0@2)
    // and sets y (L3, 1@2); peer 3, concurrently with peer 2, moves x (L2, 0@3).
    store_change(store, make_change(1, 0, 0, {}, {{kMovableIdx, list_insert({KelmValue(10), KelmValue(11)}, 0)}}));
    // Names the last atom of the insert, counter 1, and so covers both elements it created.
    Frontiers seen = Frontiers::from_id({1, 1});
    store_change(store, make_change(2, 0, 2, seen,
                                    {{kMovableIdx, list_move(x.to_idlp(), 0, 1)}, {kMovableIdx, list_set(y.to_idlp(), KelmValue(20))}}));
    store_change(store, make_change(3, 0, 2, seen, {{kMovableIdx, list_move(x.to_idlp(), 0, 1)}}));
  }
  ChangeStore store;
  HistoryCache cache;
  // Elements are named by peer and lamport, not by counter. The insert starts at lamport 0, so its
  // two values become elements at lamports 0 and 1.
  CompactIdLp x = CompactIdLp::make(1, 0);
  CompactIdLp y = CompactIdLp::make(1, 1);
};

TEST_F(MovableListHistoryTest, PositionAndValueAtVersions) {
  struct Case {
    const char* name;
    CompactIdLp element;
    VersionVector v;
    std::optional<IdFull> pos;
    std::optional<std::int64_t> value;
    IdLp value_id;
  };
  // Positions are (peer, lamport, counter) and value ids (peer, lamport). Both moves of x have
  // lamport 2, so the peer decides and 3 beats 2. A set leaves the position alone, as a move
  // leaves the value: y set at L3 keeps its place {1, 1, 1}.
  const std::vector<Case> cases = {
      {"before its creation", x, {}, std::nullopt, std::nullopt, {}},
      {"never moved: its creation", y, {{1, 2}}, IdFull{1, 1, 1}, 11, {1, 1}},
      {"moved once", x, {{1, 2}, {2, 1}}, IdFull{2, 2, 0}, 10, {1, 0}},
      {"concurrent moves: the larger peer wins", x, {{1, 2}, {2, 1}, {3, 1}}, IdFull{3, 2, 0}, 10, {1, 0}},
      {"the other move alone", x, {{1, 2}, {3, 1}}, IdFull{3, 2, 0}, 10, {1, 0}},
      {"set value", y, {{1, 2}, {2, 2}}, IdFull{1, 1, 1}, 20, {2, 3}},
      {"set not yet seen", y, {{1, 2}, {2, 1}}, IdFull{1, 1, 1}, 11, {1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_element(cache, store, c.element, c.v, c.pos, c.value, c.value_id);
  }
}

// A trimmed history: the state at the shallow root holds a map, a movable list and a tree
// whose ops are gone; the history after the root has one more op each.
class ShallowRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MapState map;
    // The arguments after the value are lamport, then peer: this entry was set at L3 by peer 7.
    map.insert("old", MapValue{KelmValue(1), 3, 7});
    map.insert("gone", MapValue{std::nullopt, 4, 7});
    root->add_map(kMapIdx, map);

    MovableListState list;
    // Creates elements 7/0 and 7/1. The set then changes only the value of the second and the move
    // only the position of the first, so each seeded element differs from its insert in one
    // respect.
    list.apply_local_insert(0, {KelmValue(5), KelmValue(6)}, IdFull{7, 0, 0});
    list.apply_local_set(CompactIdLp::make(7, 1), KelmValue(60), IdLp{7, 2});
    list.apply_local_move(0, CompactIdLp::make(7, 0), 1, IdFull{7, 3, 3});
    root->add_movable_list(kMovableIdx, list);

    TreeState tree(7);
    ASSERT_TRUE(tree.move_node(TreeID{7, 4}, TreeParentId::root(), IdFull{7, 4, 4}, FractionalIndex::default_key(), true));
    ASSERT_TRUE(tree.move_node(TreeID{7, 5}, TreeParentId::node(TreeID{7, 4}), IdFull{7, 5, 5},
                               FractionalIndex::default_key(), true));
    ASSERT_TRUE(tree.move_node(TreeID{7, 6}, TreeParentId::root(), IdFull{7, 6, 6}, FractionalIndex::default_key(), true));
    // Lamport 9 and counter 8 differ on purpose of the checks below: the tree's max_lamport comes
    // from the first and its version from the second.
    ASSERT_TRUE(tree.move_node(TreeID{7, 6}, TreeParentId::deleted(), IdFull{7, 9, 8}, std::nullopt, true));
    root->add_tree(kTreeIdx, std::move(tree));

    // Depends on counter 8 of peer 7, the last op before the root. Its three ops take counters 0
    // to 2 and lamports 10 to 12.
    store_change(store, make_change(8, 0, 10, Frontiers::from_id({7, 8}),
                                    {{kMapIdx, map_set("old", KelmValue(2))},
                                     {kMovableIdx, list_set(IdLp{7, 0}, KelmValue(50))},
                                     {kTreeIdx, tree_move(TreeID{7, 5}, std::nullopt)}}));
    cache.set_shallow_root_state(root);
  }
  // Shared with the cache, so a test can still replace a container's state after SetUp and the
  // cache will read the replacement.
  std::shared_ptr<ContainerStatesAtRoot> root = std::make_shared<ContainerStatesAtRoot>();
  ChangeStore store;
  HistoryCache cache;
};

TEST_F(ShallowRootTest, SeededMapEntriesAnswerEveryVersion) {
  const VersionVector after{{8, 1}};
  auto got = cache.map_values_between(store, kMapIdx, keys({"old", "gone"}), {}, after);
  ASSERT_TRUE(got);
  // "gone" is missing because the same seeded deletion wins at both versions; "old" goes from the
  // seeded L3 to the set at L10.
  EXPECT_EQ(render_all(*got), std::vector<std::string>{"old:2@L10/8"});
  // With an empty version only the seeded records count.
  got = cache.map_values_between(store, kMapIdx, keys({"old", "gone"}), after, {});
  ASSERT_TRUE(got);
  EXPECT_EQ(render_all(*got), std::vector<std::string>{"old:1@L3/7"});
  // Dropping the checkout index forgets the seeding too; the next query seeds again.
  cache.free_checkout_index();
  got = cache.map_values_between(store, kMapIdx, keys({"old"}), after, {});
  ASSERT_TRUE(got);
  EXPECT_EQ(render_all(*got), std::vector<std::string>{"old:1@L3/7"});
}

TEST_F(ShallowRootTest, SeededElementsAreVisibleAtEveryVersion) {
  const CompactIdLp e0 = CompactIdLp::make(7, 0), e1 = CompactIdLp::make(7, 1);
  struct Case {
    const char* name;
    CompactIdLp element;
    VersionVector v;
    IdFull pos;
    std::int64_t value;
    IdLp value_id;
  };
  // The seeded position carries kSeededOpCounter because the root state keeps only the peer and
  // lamport of the placing op. {8, 2} takes in counters 0 and 1, the second being the set at L11.
  const std::vector<Case> cases = {
      {"moved before the root", e0, {}, IdFull{7, 3, kSeededOpCounter}, 5, {7, 0}},
      {"set after the root", e0, {{8, 2}}, IdFull{7, 3, kSeededOpCounter}, 50, {8, 11}},
      {"set before the root", e1, {}, IdFull{7, 1, kSeededOpCounter}, 60, {7, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_element(cache, store, c.element, c.v, c.pos, c.value, c.value_id);
  }
}

TEST_F(ShallowRootTest, SeededTreeNodesWithTheirVersion) {
  ASSERT_TRUE(cache.ensure_indexes(store));
  auto tree = cache.tree_cache(kTreeIdx);
  ASSERT_TRUE(tree);
  std::vector<std::string> seen;
  for (const auto& [key, entry] : tree->ops) {
    const TreeOpData& op = *entry.first;
    // Delete is tested first, since an absent parent otherwise means the root.
    std::string parent = op.kind == TreeOpKind::Delete ? "deleted" : op.parent ? to_string(*op.parent) : "root";
    seen.push_back("L" + std::to_string(key.first) + "/" + std::to_string(key.second) + " " + to_string(op.target) +
                   " under " + parent + " #" + std::to_string(entry.second));
  }
  // The state holds just the last move of a node, so 6@7 shows its deletion at L9 and not its
  // creation at L6. 5@7 appears twice, once seeded and once from the later op. Seeded tree moves
  // keep their real counters, unlike list positions.
  EXPECT_EQ(seen, (std::vector<std::string>{"L4/7 4@7 under root #4", "L5/7 5@7 under 4@7 #5",
                                            "L9/7 6@7 under deleted #8", "L12/8 5@7 under root #2"}));
  // Covers seeded moves only: the op at L12 does not raise it, and the version ends at 9, one past
  // the highest seeded counter 8.
  EXPECT_EQ(tree->max_lamport, 9u);
  EXPECT_EQ(tree->vv, (VersionVector{{7, 9}}));
}

TEST_F(ShallowRootTest, CorruptStoredStateFailsTheQueryAndLeavesNoHalfIndex) {
  root->add_encoded(kMovableIdx, Bytes{0xFF, 0x01});
  auto pos = cache.element_position_at(store, CompactIdLp::make(7, 0), {});
  ASSERT_FALSE(pos);
  // A partly seeded index left in place would make later queries answer as if the root held less;
  // with none left, the next query starts over.
  EXPECT_FALSE(cache.has_checkout_index());
  EXPECT_FALSE(cache.has_import_index());

  // A good body of the same state decodes on first read and answers.
  MovableListState list;
  list.apply_local_insert(0, {KelmValue(5)}, IdFull{7, 0, 0});
  Bytes body;
  movable_list_state_encode(list, body);
  // Replaces the corrupt body for the same container, so the query below also shows that an
  // earlier failure is not remembered.
  root->add_encoded(kMovableIdx, body);
  pos = cache.element_position_at(store, CompactIdLp::make(7, 0), {});
  ASSERT_TRUE(pos);
  EXPECT_EQ(*pos, (IdFull{7, 0, kSeededOpCounter}));

  // The list query has already succeeded, so this shows that the map query reads the map's stored
  // state itself and passes on its decoding error.
  root->add_encoded(kMapIdx, Bytes{0xFF});
  auto got = cache.map_values_between(store, kMapIdx, keys({"old"}), {}, {{8, 1}});
  EXPECT_FALSE(got);
}

}  // namespace
}  // namespace kelm::history_cache_test
