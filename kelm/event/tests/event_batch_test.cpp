/*
 * Checks the queue that holds event batches until they are taken, and the byte estimate it keeps
 * of them. A pushed batch is folded into the one before it when both have the same target, their
 * counter ranges touch or overlap, the summed length fits and their diffs compose; otherwise it is
 * queued on its own. push reports which happened by returning true for a merge. The estimate grows
 * when a batch is queued, stays as it was on a merge, and returns to zero on take.
 */
#include "kelm/event/event_batch.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include "kelm/event/diff_estimate.hpp"

namespace kelm {
namespace {

// The name lengths matter: the estimate test expects 4 bytes for "cues" and 5 for "other".
const ContainerID kTarget = ContainerID::root("cues", ContainerType::map());
const ContainerID kOther = ContainerID::root("other", ContainerType::map());

// Diffs are left empty, so whether two such batches merge depends on target, start and length
// alone.
QueuedEventBatch batch(std::optional<ContainerID> target, Counter start, std::uint32_t len, std::uint32_t trailing) {
  QueuedEventBatch b;
  b.target = std::move(target);
  b.start = start;
  b.len = len;
  b.trailing = trailing;
  return b;
}

TEST(EventBatchQueue, MergeBoundaries) {
  struct Case {
    const char* name;
    QueuedEventBatch older, newer;
    bool merges;
    std::uint32_t len;
  };
  // Newer may start anywhere from older's start to its end, both included: with start 10 and
  // length 5, that is 10 to 15. Lengths are added even where the ranges overlap, so 5 and 3 give 8
  // from start 12 as well as from 15. 0xFFFFFFF0 + 0x10 is one more than 32 bits can hold, while +
  // 0x0F just fits.
  const Case cases[] = {
      {"newer starts at older's start", batch(kTarget, 10, 5, 1), batch(kTarget, 10, 1, 2), true, 6},
      {"newer starts inside", batch(kTarget, 10, 5, 1), batch(kTarget, 12, 3, 2), true, 8},
      {"newer starts at older's end", batch(kTarget, 10, 5, 1), batch(kTarget, 15, 3, 2), true, 8},
      {"newer starts one past older's end", batch(kTarget, 10, 5, 1), batch(kTarget, 16, 3, 2), false, 5},
      {"newer starts before older", batch(kTarget, 10, 5, 1), batch(kTarget, 9, 3, 2), false, 5},
      {"lengths overflow 32 bits", batch(kTarget, 10, 0xFFFFFFF0u, 1), batch(kTarget, 12, 0x10, 2), false,
       0xFFFFFFF0u},
      {"lengths fill 32 bits exactly", batch(kTarget, 10, 0xFFFFFFF0u, 1), batch(kTarget, 12, 0x0F, 2), true,
       0xFFFFFFFFu},
      {"different targets", batch(kTarget, 10, 5, 1), batch(kOther, 15, 3, 2), false, 5},
      {"same name, other kind", batch(kTarget, 10, 5, 1),
       batch(ContainerID::root("cues", ContainerType::list()), 15, 3, 2), false, 5},
      {"equal normal targets", batch(ContainerID::normal(4, 2, ContainerType::text()), 10, 5, 1),
       batch(ContainerID::normal(4, 2, ContainerType::text()), 15, 3, 2), true, 8},
      {"no target", batch(std::nullopt, 10, 5, 1), batch(std::nullopt, 15, 3, 2), false, 5},
      {"one without target", batch(kTarget, 10, 5, 1), batch(std::nullopt, 15, 3, 2), false, 5},
      {"older's end saturates at the counter range", batch(kTarget, INT32_MAX - 1, 10, 1),
       batch(kTarget, INT32_MAX, 3, 2), true, 13},
      {"negative counters", batch(kTarget, -5, 5, 1), batch(kTarget, 0, 1, 2), true, 6},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(can_merge_event_batch(c.older, c.newer), c.merges) << c.name;
    EventBatchQueue queue;
    // The first push finds an empty queue, so there is nothing to merge with and it returns false.
    EXPECT_FALSE(queue.push(c.older)) << c.name;
    const std::uint64_t before = queue.estimated_bytes();
    EXPECT_EQ(before, estimate(c.older)) << c.name;
    EXPECT_EQ(queue.push(c.newer), c.merges) << c.name;
    ASSERT_EQ(queue.batches().size(), c.merges ? 1u : 2u) << c.name;
    EXPECT_EQ(queue.batches().front().len, c.len) << c.name;
    // A merged batch takes its trailing value from the newer one; the front of an unmerged queue
    // keeps its own.
    EXPECT_EQ(queue.batches().front().trailing, c.merges ? c.newer.trailing : c.older.trailing) << c.name;
    // A merged batch is not estimated again; a queued one adds its estimate.
    EXPECT_EQ(queue.estimated_bytes(), c.merges ? before : before + estimate(c.newer)) << c.name;
  }
}

TEST(EventBatchQueue, MergingComposesTheDiffs) {
  const ContainerID counter = ContainerID::normal(1, 4, ContainerType::counter());
  QueuedEventBatch older = batch(kTarget, 0, 2, 0), newer = batch(kTarget, 2, 2, 9);
  older.diffs.emplace(counter, Diff::counter(2.5));
  newer.diffs.emplace(counter, Diff::counter(-1));
  // kOther appears in the newer table alone, so its diff must be carried over as it is, while the
  // shared counter becomes 2.5 - 1 = 1.5.
  newer.diffs.emplace(kOther, Diff::tree({}));

  EventBatchQueue queue;
  queue.push(std::move(older));
  ASSERT_TRUE(queue.push(std::move(newer)));
  const DiffTable& merged = queue.batches().front().diffs;
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(*merged.at(counter).as_counter(), 1.5);
  EXPECT_EQ(merged.at(kOther).kind(), DiffKind::Tree);
}

// Diffs that cannot compose keep the newer batch queued on its own, so nothing is lost.
TEST(EventBatchQueue, DiffsThatDoNotComposeAreQueuedApart) {
  const ContainerID c = ContainerID::normal(1, 4, ContainerType::counter());
  struct Case {
    const char* name;
    Diff older, newer;
  };
  Case cases[] = {{"kinds differ", Diff::counter(1), Diff::tree({})}, {"unknown", Diff::unknown(), Diff::unknown()}};
  for (Case& k : cases) {
    // Older covers 0 to 2 and newer starts at 2 with the same target, so the diffs are the one
    // reason left to refuse the merge.
    QueuedEventBatch older = batch(kTarget, 0, 2, 0), newer = batch(kTarget, 2, 2, 9);
    older.diffs.emplace(c, std::move(k.older));
    newer.diffs.emplace(c, std::move(k.newer));
    EventBatchQueue queue;
    queue.push(std::move(older));
    EXPECT_FALSE(queue.push(std::move(newer))) << k.name;
    EXPECT_EQ(queue.batches().size(), 2u) << k.name;
    EXPECT_EQ(queue.batches().back().trailing, 9u) << k.name;
  }
}

TEST(EventBatchEstimate, RecordTableTargetAndDiffContents) {
  QueuedEventBatch b = batch(kTarget, 0, 1, 0);
  const std::uint64_t empty = estimate(b);
  SizeEstimate expected_empty;
  expected_empty.add_record<QueuedEventBatch>().add_hash_table(b.diffs).add(4);  // "cues"
  EXPECT_EQ(empty, expected_empty.total());

  b.target = ContainerID::normal(1, 1, ContainerType::map());
  // A normal id has no name to count, so the estimate falls by the 4 bytes of "cues".
  EXPECT_EQ(estimate(b), empty - 4);

  b.diffs.emplace(kOther, Diff::counter(3));
  SizeEstimate with_entry;
  // The table's share is worked out from b.diffs after the insertion, because adding an entry can
  // change the table's storage. The target is a normal id by now, so the 5 bytes belong to the key
  // "other".
  with_entry.add_record<QueuedEventBatch>().add_hash_table(b.diffs).add(5);  // "other", no more for a counter
  EXPECT_EQ(estimate(b), with_entry.total());
}

TEST(EventBatchQueue, TakeEmptiesTheQueue) {
  EventBatchQueue queue;
  queue.push(batch(kTarget, 0, 1, 0));
  queue.push(batch(kOther, 0, 1, 0));
  EXPECT_EQ(queue.take().size(), 2u);
  EXPECT_TRUE(queue.batches().empty());
  // take must reset the running estimate along with the list, or later pushes would add to the
  // bytes of batches already gone.
  EXPECT_EQ(queue.estimated_bytes(), 0u);
}

}  // namespace
}  // namespace kelm
