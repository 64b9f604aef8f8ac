// The op-log step of a document import, over random multi-peer histories.
#include <gtest/gtest.h>

#include "kelm/oplog/oplog_import_step.hpp"
#include "kelm/oplog/tests/random_history.hpp"

namespace kelm::oplog_import_step_test {
namespace {

using namespace kelm::testing;
using test::at;
using test::map_change;

TEST(OpLogImportStep, KeepsThePreImportVersionInAVectorOfItsOwn) {
  RandomHistory h = random_history(7, 30);
  RandomHistory twin = random_history(7, 30);
  const VersionVector before = h.log.vv();
  // One change on the latest version, one waiting for an op nobody sent yet.
  const std::vector<Change> batch = {map_change({9, 0}, h.log.frontiers(), 3), map_change({10, 0}, at(11, 0), 1)};
  auto step = import_with_cloned_vv(h.log, batch);
  ASSERT_TRUE(step) << step.error().to_string();
  ASSERT_TRUE(step->vv_before);
  EXPECT_EQ(*step->vv_before, before);
  EXPECT_NE(step->vv_before.get(), &h.log.vv());
  EXPECT_EQ(step->vv_before.use_count(), 1);
  VersionVector after = before;
  after.insert(9, 3);
  EXPECT_EQ(h.log.vv(), after);
  EXPECT_EQ(step->status.applied, (CounterRanges{{9, {0, 3}}}));
  EXPECT_EQ(step->status.pending, (CounterRanges{{10, {0, 1}}}));
  // It reports what the op log's own import reports.
  auto direct = twin.log.import_changes(batch);
  ASSERT_TRUE(direct);
  EXPECT_EQ(step->status.applied, direct->applied);
  EXPECT_EQ(step->status.pending, direct->pending);
  EXPECT_EQ(h.log.dump(), twin.log.dump());
}

TEST(OpLogImportStep, ReimportAndRefusal) {
  RandomHistory h = random_history(11, 30);
  const VersionVector before = h.log.vv();
  // Everything already known: nothing inserted, the vector still the op log's version.
  auto again = import_with_cloned_vv(h.log, h.created);
  ASSERT_TRUE(again) << again.error().to_string();
  EXPECT_TRUE(again->status.applied.empty());
  EXPECT_EQ(*again->vv_before, before);
  EXPECT_EQ(h.log.vv(), before);
  // A known id with another op: refused, and the op log is as it was.
  const Change& known = h.created.back();
  Change reused = change_with_ops(known.id, known.deps, {map_op(known.id.counter, 999)});
  const std::string dump = h.log.dump();
  auto refused = import_with_cloned_vv(h.log, {reused, map_change({9, 0}, h.log.frontiers(), 2)});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), KelmError::used_op_id(known.id));
  EXPECT_EQ(h.log.dump(), dump);
  EXPECT_EQ(h.log.vv(), before);
}

}  // namespace
}  // namespace kelm::oplog_import_step_test
