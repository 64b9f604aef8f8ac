/*
 * Checks when a batch of changes may be planned for direct import, and how the store's record of
 * root container names feeds that decision. The planning tests build a Doc, import any already
 * stored changes into its log, then hand a batch to plan_direct_import and look at whether a plan
 * comes back. The name tests question root_names_any_exist as well, because a root map that stored
 * history already names rules a plan out. Containers have to be registered in the Doc's arena
 * before a change uses them, since ops carry only the arena's index.
 */
#include "kelm/oplog/direct_import_plan.hpp"

#include <gtest/gtest.h>

#include "kelm/core/mergeable_child.hpp"
#include "kelm/oplog/oplog.hpp"
#include "kelm/oplog/tests/change_builder.hpp"

namespace kelm::direct_import_plan_test {
namespace {

using namespace kelm::test;

// An empty optional makes the op a delete of the key; the invalid-name test depends on that
// difference.
OpContent set_value(const std::string& key, std::optional<KelmValue> value) {
  return MapOp{std::make_shared<MapSet>(MapSet{InternalString(key), std::move(value)})};
}

// The log is built on the same arena that hands out the indices, so an index means the same
// container on both sides. Members initialise in declaration order: arena has to stay first, and
// cues_id has to stay ahead of cues and child.
struct Doc {
  std::shared_ptr<SimpleContainerTable> arena = std::make_shared<SimpleContainerTable>();
  ContainerID cues_id = ContainerID::root("cues", ContainerType::map());
  ContainerIdx cues = arena->register_container(cues_id);
  ContainerIdx other = arena->register_container(ContainerID::root("other", ContainerType::map()));
  ContainerIdx list = arena->register_container(ContainerID::root("list", ContainerType::list()));
  ContainerIdx child = arena->register_container(mergeable_child_id(cues_id, "k", ContainerType::map()));
  // Registering a name with a slash is accepted here, so the name is first refused when a plan
  // looks at an op that sets a value.
  ContainerIdx bad_name = arena->register_container(ContainerID::root("a/b", ContainerType::map()));
  OpLog log{{}, arena};

  ContainerIdx root_map(const std::string& name) {
    return arena->register_container(ContainerID::root(name, ContainerType::map()));
  }
  // Two new peers: 0..1 of peer 1, then 0 of peer 2 on top of it, setting values in cues.
  std::vector<Change> two_peers() const {
    // The two sets take counters 0 and 1, so at(1, 1) is peer 1's last op and the dep is met
    // inside the batch itself.
    return {change_of({1, 0}, {}, {{cues, map_set("a", 1)}, {cues, map_set("b", 2)}}),
            change_of({2, 0}, at(1, 1), {{cues, map_set("c", 3)}})};
  }
};

TEST(DirectImportPlan, NewPeersWritingPlainValuesIntoUntouchedRootMapsQualify) {
  Doc doc;
  auto plan = plan_direct_import(doc.log, doc.two_peers());
  ASSERT_TRUE(plan);
  // Ends are exclusive: peer 1 wrote counters 0 and 1, which gives 2, and peer 2 wrote only 0,
  // which gives 1.
  EXPECT_EQ(plan->peer_ends, (std::map<PeerID, Counter>{{1, 2}, {2, 1}}));
  EXPECT_EQ(plan->root_maps, (std::set<InternalString>{InternalString("cues")}));
}

TEST(DirectImportPlan, EveryOtherBatchTakesTheOrdinaryImport) {
  struct Case {
    const char* what;
    // Plain function pointers, so the lambdas cannot capture and get the Doc of the current case
    // as an argument.
    std::vector<Change> (*batch)(const Doc&);
    std::vector<Change> (*stored)(const Doc&);
  };
  auto none = [](const Doc&) { return std::vector<Change>{}; };
  const Case cases[] = {
      {"empty batch", [](const Doc&) { return std::vector<Change>{}; }, none},
      {"peer 1 already has an op", [](const Doc& d) { return d.two_peers(); },
       [](const Doc& d) { return std::vector<Change>{change_of({1, 0}, {}, {{d.other, map_set("x", 1)}})}; }},
      {"peer 2 already has an op", [](const Doc& d) { return d.two_peers(); },
       [](const Doc& d) { return std::vector<Change>{change_of({2, 0}, {}, {{d.other, map_set("x", 1)}})}; }},
      {"a stored change names cues", [](const Doc& d) { return d.two_peers(); },
       [](const Doc& d) { return std::vector<Change>{change_of({3, 0}, {}, {{d.cues, map_set("x", 1)}})}; }},
      {"first counter 1", [](const Doc& d) { return std::vector<Change>{change_of({1, 1}, {}, {{d.cues, map_set("a", 1)}})}; },
       none},
      {"a gap inside the batch",
       [](const Doc& d) {
         // The first change covers counter 0 and the next starts at 2. Its dep 0@1 is present, so
         // the refusal comes from the absent counter 1.
         return std::vector<Change>{change_of({1, 0}, {}, {{d.cues, map_set("a", 1)}}),
                                    change_of({1, 2}, at(1, 0), {{d.cues, map_set("b", 1)}})};
       },
       none},
      {"a dep outside the batch",
       [](const Doc& d) { return std::vector<Change>{change_of({1, 0}, at(9, 0), {{d.cues, map_set("a", 1)}})}; }, none},
      {"a dep past the batch's run",
       [](const Doc& d) { return std::vector<Change>{change_of({1, 0}, at(1, 5), {{d.cues, map_set("a", 1)}})}; }, none},
      {"a list insert",
       [](const Doc& d) { return std::vector<Change>{change_of({1, 0}, {}, {{d.list, list_insert({KelmValue(1)}, 0)}})}; },
       none},
      {"a set into a mergeable child map",
       [](const Doc& d) { return std::vector<Change>{change_of({1, 0}, {}, {{d.child, map_set("a", 1)}})}; }, none},
      {"a container value",
       [](const Doc& d) {
         // The value names a container whose id is 0@1, the id of the very op that sets it, so the
         // set brings in a child container and not a plain value.
         KelmValue v = KelmValue::container(ContainerID::normal(ID{1, 0}, ContainerType::text()));
         return std::vector<Change>{change_of({1, 0}, {}, {{d.cues, set_value("a", v)}})};
       },
       none},
      {"a mergeable marker",
       [](const Doc& d) {
         // The marker is derived from the parent id, the key and the child type, so it is set
         // under the same key in the same map.
         KelmValue v = mergeable_marker_value(d.cues_id, "k", ContainerType::text());
         return std::vector<Change>{change_of({1, 0}, {}, {{d.cues, set_value("k", v)}})};
       },
       none},
  };
  for (const Case& c : cases) {
    // A fresh Doc per case keeps one case's stored peers and names from causing the refusal in the
    // next.
    Doc doc;
    if (auto stored = c.stored(doc); !stored.empty()) ASSERT_TRUE(doc.log.import_changes(stored).ok()) << c.what;
    // The two stored-peer cases write to other, not cues, so there the peer's existing op causes
    // the refusal and not a shared root name.
    EXPECT_FALSE(plan_direct_import(doc.log, c.batch(doc))) << c.what;
  }
}

TEST(DirectImportPlan, InvalidRootNameStopsASetButNotADelete) {
  Doc doc;
  EXPECT_TRUE(plan_direct_import(doc.log, std::vector<Change>{change_of({1, 0}, {}, {{doc.bad_name, set_value("a", std::nullopt)}})}));
#if GTEST_HAS_DEATH_TEST
  // The pattern is a regular expression: the four backslashes in the source reach it as two, which
  // match the single one in the message.
  EXPECT_DEATH(plan_direct_import(doc.log, std::vector<Change>{change_of({1, 0}, {}, {{doc.bad_name, map_set("a", 1)}})}),
               "Invalid root container name, it should not be empty or contain '/' or '\\\\0'");
#endif
}

// Two stored names of half the budget each: exactly 262144 bytes are still tracked.
TEST(StoredRootNames, AreTrackedUpToTheBudgetWhetherStoredBeforeOrAfterTheFirstQuestion) {
  const std::string half(131072, 'h');
  // A different letter makes this a second name; two equal names would be one root map and fill
  // only half the budget.
  const std::string other_half(131072, 'o');
  // The names arrive either before the first question or after it, and both orders have to end
  // with the same tracked set.
  for (bool ask_first : {false, true}) {
    Doc doc;
    const InternalString cues("cues");
    const std::vector<Change> big = {change_of({5, 0}, {}, {{doc.root_map(half), map_set("k", 1)}}),
                                     change_of({6, 0}, {}, {{doc.root_map(other_half), map_set("k", 1)}})};
    if (ask_first) EXPECT_FALSE(doc.log.store().root_names_any_exist({&cues, 1}));
    ASSERT_TRUE(doc.log.import_changes(big).ok());
    const InternalString named(half);
    EXPECT_TRUE(doc.log.store().root_names_any_exist({&named, 1})) << ask_first;
    // At exactly the budget a name that is not stored still gets an exact no, which the plan below
    // needs.
    EXPECT_FALSE(doc.log.store().root_names_any_exist({&cues, 1})) << ask_first;
    EXPECT_TRUE(plan_direct_import(doc.log, doc.two_peers())) << ask_first;
    // One more name byte gives the set up: every batch then takes the ordinary import.
    ASSERT_TRUE(doc.log.import_changes({change_of({7, 0}, {}, {{doc.root_map("x"), map_set("k", 1)}})}).ok());
    // At 262145 bytes the answer is yes even for cues, which was never stored. Only a no is
    // therefore firm; a yes may merely mean unknown, and its cost is an ordinary import.
    EXPECT_TRUE(doc.log.store().root_names_any_exist({&cues, 1})) << ask_first;
    EXPECT_FALSE(plan_direct_import(doc.log, doc.two_peers())) << ask_first;
  }
}

TEST(StoredRootNames, AreReadFromStoredBlocksAndMergeableChildrenAreNotCounted) {
  Doc doc;
  ASSERT_TRUE(doc.log.import_changes({change_of({5, 0}, {}, {{doc.child, map_set("k", 1)}, {doc.other, map_set("k", 1)}})})
                  .ok());
  // Reloaded from the table, the blocks stay unparsed until asked.
  ChangeStore copy = doc.log.store();
  // The flush has to come before the export, because the loaded store is filled only from the
  // bytes of the key-value table.
  ASSERT_TRUE(copy.flush_to_kv(doc.log.vv(), doc.log.frontiers(), *doc.arena).ok());
  ChangeStore loaded(doc.arena);
  ASSERT_TRUE(loaded.import_all(copy.kv().with([](MemKvStore& s) { return s.clone_store(); }).export_bytes().value()).ok());
  const InternalString other("other");
  // A mergeable child's id has a name too, so counting names without looking at the kind of
  // container would include it.
  const InternalString child_name = mergeable_child_id(doc.cues_id, "k", ContainerType::map()).name();
  const InternalString cues("cues");
  EXPECT_TRUE(loaded.root_names_any_exist({&other, 1}));
  EXPECT_FALSE(loaded.root_names_any_exist({&child_name, 1}));
  EXPECT_FALSE(loaded.root_names_any_exist({&cues, 1}));
  // An empty list holds no name that could exist, so the answer is no although the store has
  // roots.
  EXPECT_FALSE(loaded.root_names_any_exist({}));
}

}  // namespace
}  // namespace kelm::direct_import_plan_test
