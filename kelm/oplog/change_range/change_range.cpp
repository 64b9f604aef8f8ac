/*
 * Tests whether two records form one unbroken run and, if so, extends the first over the second;
 * callers fold a list by feeding each result back in as acc.
 */
#include "kelm/oplog/change_range/change_range.hpp"

#include "kelm/core/panic.hpp"

namespace kelm {

// The length is widened to a signed 64-bit value before the 1 is taken off, so an empty span gives
// one below its minimum instead of wrapping.
Counter ChangeRange::last_counter() const {
  return saturating_counter_add(counter.min(), std::int64_t(counter.content_len()) - 1);
}

bool change_range_continues(const ChangeRange& acc, const ChangeRange& next) {
  if (next.peer != acc.peer || next.counter.start != acc.counter.end) return false;
  if (next.from.len() != 1) return false;
  std::optional<ID> head = next.from.as_single();
  // Frontiers keep a single head inline; one head in the shared-map form is never built.
  if (!head) panic(kUnreachable);
  return *head == ID{acc.peer, acc.last_counter()};
}

namespace {

bool same_item(const ChangeRangeItemPtr& a, const ChangeRangeItemPtr& b) {
  return a && b && a->key && b->key && *a->key == *b->key;
}

}  // namespace

std::shared_ptr<ChangeRange> fold_change_ranges(std::shared_ptr<ChangeRange> acc,
                                                const std::shared_ptr<ChangeRange>& next) {
  if (!acc || !next || !change_range_continues(*acc, *next)) return nullptr;
  if (acc.use_count() > 1) acc = std::make_shared<ChangeRange>(*acc);
  acc->counter.end = next->counter.end;
  for (std::size_t i = 0; i < next->items.size(); ++i) {
    const ChangeRangeItemPtr& item = next->items[i];
    // Only the seam is compared: the last item held and the first one arriving. Repeats further in
    // are kept.
    if (i == 0 && !acc->items.empty() && same_item(acc->items.back(), item)) continue;
    acc->items.push_back(item);
  }
  return acc;
}

}  // namespace kelm
