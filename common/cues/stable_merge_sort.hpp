// The one sort that orders cues, here and in the pages (ui/features/cues/stableMergeSort.ts runs
// the same passes with the same merge rule). The cue order's pairwise rule is not transitive, so
// std::sort with it would be undefined behaviour and another engine's sort another order; this
// bottom-up merge sort makes the same comparisons in the same sequence for any comparison, so
// every window, collaborator and the core arrive at one order.
//
//   auto order = stable_merge_order(cues.size(), [&](std::size_t a, std::size_t b) {
//     return compare(cues[a], cues[b]);       // < 0: a before b
//   });                                        // order[k]: the input index at place k
//
// Passes merge runs of width 1, 2, 4, ... from the left; a merge takes the right item only when
// it compares less than the left one, so equal items keep their input order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <vector>

namespace wrenfold {

template <typename CompareIndices>
std::vector<std::size_t> stable_merge_order(std::size_t count, CompareIndices&& compare) {
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::vector<std::size_t> merged(count);
  for (std::size_t width = 1; width < count; width *= 2) {
    for (std::size_t low = 0; low < count; low += 2 * width) {
      const std::size_t middle = std::min(low + width, count);
      const std::size_t high = std::min(low + 2 * width, count);
      std::size_t left = low;
      std::size_t right = middle;
      std::size_t out = low;
      while (left < middle && right < high)
        merged[out++] = compare(order[right], order[left]) < 0 ? order[right++] : order[left++];
      while (left < middle) merged[out++] = order[left++];
      while (right < high) merged[out++] = order[right++];
    }
    order.swap(merged);
  }
  return order;
}

// Moves the items into `order` (from stable_merge_order), filling `sorted`, an empty container
// of the same kind (for a JSON array, one on the same storage).
template <typename Items>
void apply_merge_order(Items& items, const std::vector<std::size_t>& order, Items sorted) {
  sorted.reserve(items.size());
  for (std::size_t index : order) sorted.push_back(std::move(items[index]));
  items = std::move(sorted);
}

}  // namespace wrenfold
