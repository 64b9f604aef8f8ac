/*
 * Joins a newer event batch span onto an older one when both have the same target and the newer
 * starts within or right after it.
 */
#include "kelm/core/size_estimate.hpp"

namespace kelm {

bool merge_event_batch_span(EventBatchSpan& older, const EventBatchSpan& newer) {
  if (!older.target || !newer.target || !(*older.target == *newer.target)) return false;
  const std::int64_t end = std::min<std::int64_t>(std::int64_t(older.start) + older.len,
                                                  std::numeric_limits<Counter>::max());
  if (newer.start < older.start || newer.start > end) return false;
  // Lengths add even where spans overlap; a refusal leaves older unchanged.
  const std::uint64_t sum = std::uint64_t(older.len) + newer.len;
  if (sum > std::numeric_limits<std::uint32_t>::max()) return false;
  older.len = static_cast<std::uint32_t>(sum);
  older.trailing = newer.trailing;
  return true;
}

}  // namespace kelm
