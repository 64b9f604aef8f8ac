/*
 * Queues event batches and folds a new one into the last queued batch when it continues it. push
 * first asks can_merge_event_batch about target and counters, then diffs_compose about the
 * contents, and changes the queue only after both agree. The running byte total grows when a batch
 * is queued and returns to zero in take.
 */
#include "kelm/event/event_batch.hpp"

#include <limits>

#include "kelm/core/panic.hpp"

#include "kelm/core/size_estimate.hpp"
#include "kelm/event/diff_estimate.hpp"

namespace kelm {
namespace {

// Every diff of `newer` either names a container `older` has no diff for, or has the kind of
// older's diff there (and is not Unknown), so that the composition cannot fail.
bool diffs_compose(const DiffTable& older, const DiffTable& newer) {
  for (const auto& [id, diff] : newer) {
    auto it = older.find(id);
    if (it == older.end()) continue;
    if (it->second.kind() != diff.kind() || diff.kind() == DiffKind::Unknown) return false;
  }
  return true;
}

}  // namespace

bool can_merge_event_batch(const QueuedEventBatch& older, const QueuedEventBatch& newer) {
  if (!older.target || !newer.target || !(*older.target == *newer.target)) return false;
  const Counter end = saturating_counter_add(older.start, older.len);
  // With start 10 and len 5 the end is 15, so a newer start from 10 to 15 passes and 16 does not.
  if (newer.start < older.start || newer.start > end) return false;
  // The sum is widened first; in 32 bits, 4294967290 + 10 would wrap to 4 and pass the test.
  return std::uint64_t(older.len) + newer.len <= std::numeric_limits<std::uint32_t>::max();
}

std::uint64_t estimate(const QueuedEventBatch& batch) {
  SizeEstimate e;
  e.add_record<QueuedEventBatch>().add_hash_table(batch.diffs);
  if (batch.target) e.add_container_id(*batch.target);
  for (const auto& [id, diff] : batch.diffs) {
    e.add_container_id(id);
    // The table's slots already include the Diff records, so only what each diff holds is added.
    add_diff_contents(e, diff);
  }
  return e.total();
}

bool EventBatchQueue::push(QueuedEventBatch batch) {
  if (!batches_.empty()) {
    QueuedEventBatch& last = batches_.back();
    // Everything is checked before last is touched, as a failure midway would leave it half
    // merged.
    if (can_merge_event_batch(last, batch) && diffs_compose(last.diffs, batch.diffs)) {
      last.len += batch.len;
      last.trailing = batch.trailing;
      for (auto& [id, diff] : batch.diffs) {
        auto it = last.diffs.find(id);
        if (it == last.diffs.end()) {
          last.diffs.emplace(id, std::move(diff));
          continue;
        }
        auto composed = compose_diff(std::move(it->second), std::move(diff));
        if (!composed) panic(kUnreachable);  // kinds were checked above
        it->second = std::move(*composed);
      }
      return true;
    }
  }
  // The estimate must be taken before the batch is moved into the queue.
  bytes_ = saturating_add(bytes_, estimate(batch));
  batches_.push_back(std::move(batch));
  return false;
}

std::vector<QueuedEventBatch> EventBatchQueue::take() {
  bytes_ = 0;
  // Moving the vector into the return value leaves the member empty, ready for the next push.
  return std::move(batches_);
}

}  // namespace kelm
