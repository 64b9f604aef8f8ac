// Batches of differences queued for delivery as document events. A batch that continues the
// last queued batch of the same target container is merged into it instead of being queued:
//
//   kelm::EventBatchQueue queue;
//   queue.push(kelm::QueuedEventBatch{target, /*start=*/10, /*len=*/5, /*trailing=*/0, diffs});
//   queue.push(kelm::QueuedEventBatch{target, 15, 3, 1, more});   // merged: one batch, len 8
//   std::uint64_t held = queue.estimated_bytes();
//
// A batch that the counter rule would merge is still queued on its own when one of its diffs
// cannot be composed with the older batch's diff of the same container (another kind, or an
// Unknown diff): merging it would lose that diff.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "kelm/core/container_id.hpp"
#include "kelm/core/ids.hpp"
#include "kelm/event/diff.hpp"

namespace kelm {

struct QueuedEventBatch {
  std::optional<ContainerID> target;
  Counter start = 0;
  std::uint32_t len = 0;
  std::uint32_t trailing = 0;  // carried through unchanged; a merged batch takes the newer one's
  DiffTable diffs;
};

// Whether `newer` may be merged into `older`: both name one target container, newer starts
// inside older's counter range or right after it (the end saturating at the counter range),
// and the two lengths still fit 32 bits.
bool can_merge_event_batch(const QueuedEventBatch& older, const QueuedEventBatch& newer);

// The batch's record, its table's slots, the target's and every entry's root names, and what
// each diff holds.
std::uint64_t estimate(const QueuedEventBatch& batch);

class EventBatchQueue {
 public:
  // Merges `batch` into the last queued one when the merge rule allows it and every diff of
  // the newer batch composes with the older one's diff of its container; otherwise the batch
  // is estimated and queued. Returns whether it merged. A merged batch keeps its estimate.
  bool push(QueuedEventBatch batch);

  const std::vector<QueuedEventBatch>& batches() const { return batches_; }
  std::uint64_t estimated_bytes() const { return bytes_; }
  // Hands the queued batches over and starts empty.
  std::vector<QueuedEventBatch> take();

 private:
  std::vector<QueuedEventBatch> batches_;
  std::uint64_t bytes_ = 0;
};

}  // namespace kelm
