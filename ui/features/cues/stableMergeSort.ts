// The one sort that orders cues, in the pages and in the core (common/cues/stable_merge_sort.hpp
// runs the same passes with the same merge rule). The cue order's pairwise rule is not
// transitive, and Array.prototype.sort gives engine-dependent orders with such a rule; this
// bottom-up merge sort makes the same comparisons in the same sequence for any comparison, so
// every window, collaborator and the core arrive at one order.
//
// Passes merge runs of width 1, 2, 4, ... from the left; a merge takes the right item only when
// it compares less than the left one (a negative result; NaN counts as not less), so equal
// items keep their input order.

/** Sorts `items` in place and returns it. `compare` < 0: its first argument comes first. */
export function stableMergeSort<T>(items: T[], compare: (a: T, b: T) => number): T[] {
  const count = items.length;
  if (count < 2) return items;
  let from = items.slice();
  let to = new Array<T>(count);
  for (let width = 1; width < count; width *= 2) {
    for (let low = 0; low < count; low += 2 * width) {
      const middle = Math.min(low + width, count);
      const high = Math.min(low + 2 * width, count);
      let left = low;
      let right = middle;
      let out = low;
      while (left < middle && right < high) to[out++] = compare(from[right], from[left]) < 0 ? from[right++] : from[left++];
      while (left < middle) to[out++] = from[left++];
      while (right < high) to[out++] = from[right++];
    }
    [from, to] = [to, from];
  }
  for (let i = 0; i < count; i++) items[i] = from[i];
  return items;
}
