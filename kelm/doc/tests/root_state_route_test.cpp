// The choice between replaying the dropped history and moving the document's own state back to
// the root of a shallow snapshot, the size estimates it rests on, and the same state by both.
#include <gtest/gtest.h>

#include <string>

#include "kelm/doc/kelm_doc.hpp"
#include "kelm/doc/root_state_route.hpp"
#include "kelm/doc/tests/doc_fixture.hpp"

namespace kelm::root_state_route_test {
namespace {

using testing::loaded;

TEST(RootStateRoute, TheReplayIsTakenOnlyWithinItsBounds) {
  struct Case {
    const char* name;
    bool at_latest, whole_history;
    std::uint64_t dropped, kept;
    bool replay;
  };
  const Case cases[] = {
      {"65,536 kept ops", true, true, 1000, 65536, true},
      {"65,535 kept ops", true, true, 1000, 65535, false},
      {"1,000,000 dropped ops", true, true, 1000000, 100000, true},
      {"1,000,001 dropped ops", true, true, 1000001, 100000, false},
      {"the state at an older version", false, true, 1000, 65536, false},
      {"a history already trimmed", true, false, 1000, 65536, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(replay_route_allowed(c.at_latest, c.whole_history, c.dropped, c.kept), c.replay) << c.name;
  }
  EXPECT_EQ(dropped_op_count(VersionVector{{1, 10}, {2, 0}, {3, 5}}), 15u);
}

TEST(RootStateRoute, ValueEstimatesCountEveryNestedValueAndStopPastTheBudget) {
  KelmValue nested = KelmValue::list({});
  for (int depth = 0; depth < 100000; ++depth) nested = KelmValue::list({nested});
  struct Case {
    const char* name;
    KelmValue value;
    std::uint64_t budget, expected;
  };
  const Case cases[] = {
      {"a budget below one value", KelmValue(1.5), 15, 16},
      {"a number", KelmValue(std::int64_t(7)), 100, 16},
      {"a string", KelmValue::string("abc"), 100, 19},
      {"a binary", KelmValue::binary(Bytes{1, 2, 3, 4}), 100, 20},
      {"a list", KelmValue::list({KelmValue::string("a"), KelmValue(true)}), 100, 16 + 17 + 16},
      {"a map", KelmValue::map({{"k", KelmValue::string("vv")}}), 100, 16 + 1 + 18},
      {"a list past the budget", KelmValue::list(KelmList(100, KelmValue::string("x"))), 100, 101},
      {"100,000 nested lists", nested, 1u << 30, 16u * 100001},
      {"100,000 nested lists past the budget", nested, 1000, 1001},
  };
  for (const Case& c : cases) EXPECT_EQ(estimated_value_size(c.value, c.budget), c.expected) << c.name;
}

TEST(RootStateRoute, TheHistoryEstimateCountsOpsNamesPayloadsAndMessages) {
  KelmDoc doc(1);
  doc.start_auto_commit();
  ASSERT_TRUE(doc.get_text("notes").insert(nullptr, 0, "hello").ok());
  doc.commit(CommitOptions{.commit_msg = std::string("go")});
  ASSERT_TRUE(doc.get_map("settings").insert(nullptr, "k", KelmValue(1.5)).ok());
  doc.commit();
  std::lock_guard lock(doc.core()->state_lock());
  const OpLog& log = doc.core()->oplog_locked();
  // Text: one op, 16 + "notes" + its 5 bytes, and the message; map: 16 + "settings" + key + value.
  const std::uint64_t expected = (16 + 5 + 5) + 2 + (16 + 8 + 1 + 16);
  EXPECT_EQ(estimated_history_size(log.store(), doc.core()->arena(), log.vv(), kReplaySizeBudget), expected);
  EXPECT_EQ(estimated_history_size(log.store(), doc.core()->arena(), log.vv(), 50), 51u);
  // Below 16 bytes of budget left, an op is over at once.
  EXPECT_EQ(estimated_history_size(log.store(), doc.core()->arena(), log.vv(), 36), 37u);
  EXPECT_EQ(estimated_history_size(log.store(), doc.core()->arena(), VersionVector(), 50), 0u);
}

// A long kept history takes the replay, a slightly shorter one the move back; both snapshots
// load as the document shows, and move back to the root as it showed there.
TEST(RootStateRoute, BothRoutesGiveTheStateAtTheRoot) {
  for (std::uint64_t kept : {kReplayMinKeptOps, kReplayMinKeptOps - 1}) {
    SCOPED_TRACE(kept);
    KelmDoc doc(1);
    ASSERT_TRUE(testing::add_cue(doc, "LX 1").ok());
    ASSERT_TRUE(doc.edit([&](Transaction& t) { return doc.get_text("notes").insert(&t, 0, std::string(2000, 'a')); }).ok());
    ASSERT_TRUE(doc.edit([&](Transaction& t) { return doc.get_text("notes").delete_range(&t, 10, 100); }).ok());
    const Frontiers root = doc.oplog_frontiers();
    const KelmValue at_root = *doc.get_deep_value();
    // The root op itself is the first kept op.
    ASSERT_TRUE(doc.edit([&](Transaction& t) {
                     return doc.get_text("notes").insert(&t, 5, std::string(std::size_t(kept - 1), 'b'));
                   }).ok());
    auto blob = doc.export_blob(ExportShallowSnapshot{root});
    ASSERT_TRUE(blob.ok()) << blob.error().to_string();
    KelmDoc copy = loaded(2, *blob);
    EXPECT_EQ(*copy.get_deep_value(), *doc.get_deep_value());
    ASSERT_TRUE(copy.checkout(root).ok());
    EXPECT_EQ(*copy.get_deep_value(), at_root);
  }
}

}  // namespace
}  // namespace kelm::root_state_route_test
