// The op log records what it accepts into its history cache, and an abandoned import leaves no
// record of the ops it rolled back.
#include <gtest/gtest.h>

#include "kelm/oplog/history_cache/tests/history_ops.hpp"
#include "kelm/oplog/oplog.hpp"

namespace kelm::oplog_recording_test {
namespace {

using namespace history_test;

std::optional<std::int64_t> value_at(const OpLog& log, const char* key, const VersionVector& v) {
  auto guard = log.history_cache().lock();
  auto got = guard->map_values_between(log.store(), kMapIdx, {InternalString(key)}, {}, v);
  EXPECT_TRUE(got);
  if (!got || got->empty() || !(*got)[0].value || !(*got)[0].value->value) return std::nullopt;
  return (*got)[0].value->value->as_i64();
}

TEST(OpLogRecordingTest, AcceptedChangesAreRecordedOnceTheIndexExists) {
  OpLog log;
  log.insert_local_change(make_change(1, 0, 0, {}, {{kMapIdx, map_set("a", KelmValue(1))}}));
  EXPECT_EQ(value_at(log, "a", log.vv()), 1);  // built from the store on first use

  ASSERT_TRUE(log.import_changes({make_change(2, 0, 0, Frontiers::from_id({1, 0}), {{kMapIdx, map_set("a", KelmValue(2))}})}));
  EXPECT_TRUE(log.history_cache().lock()->has_checkout_index());
  EXPECT_EQ(value_at(log, "a", log.vv()), 2);
  EXPECT_EQ(value_at(log, "a", {{1, 1}}), 1);
  EXPECT_EQ(log.history_cache().lock()->checkout_index()->map.size(), 2u);
}

TEST(OpLogRecordingTest, AnAbandonedImportLeavesNoStaleRecord) {
  OpLog log;
  log.insert_local_change(make_change(1, 0, 0, {}, {{kMovableIdx, list_insert({KelmValue(1)}, 0)}}));
  EXPECT_EQ(value_at(log, "a", log.vv()), std::nullopt);  // the index exists from here on

  // 0@5 sets "a"; 1@5 moves an element no op ever created, which refuses the whole import.
  std::vector<Change> refused = {
      make_change(5, 0, 0, Frontiers::from_id({1, 0}), {{kMapIdx, map_set("a", KelmValue(7))}}),
      make_change(5, 1, 0, Frontiers::from_id({5, 0}), {{kMovableIdx, list_move(IdLp{9, 0})}}),
  };
  ASSERT_FALSE(log.import_changes(refused));
  EXPECT_EQ(log.vv().get_or_zero(5), 0);

  // The same ids now carry other ops: a record kept from the refused import would read the
  // new op at 0@5 as the value of "a".
  ASSERT_TRUE(log.import_changes({make_change(5, 0, 0, Frontiers::from_id({1, 0}), {{kMapIdx, map_set("b", KelmValue(8))}})}));
  EXPECT_EQ(value_at(log, "a", log.vv()), std::nullopt);
  EXPECT_EQ(value_at(log, "b", log.vv()), 8);
}

}  // namespace
}  // namespace kelm::oplog_recording_test
