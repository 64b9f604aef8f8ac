// The one sort that orders cues, in the pages and in the core (common/cues/stable_merge_sort.hpp
// runs the same passes with the same merge rule). The cue order's pairwise rule is not
// transitive, and Array.prototype.sort gives engine-dependent orders with such a rule; this
// bottom-up merge sort makes the same comparisons in the same sequence for any comparison, so
// every window, collaborator and the core arrive at one order.
//
// Passes merge runs of width 1, 2, 4, ... from the left; a merge takes the right item only when
// it compares less than the left one (a negative result; NaN counts as not less), so equal
// items keep their input order.

/** The sorted order of `count` items as their input places; `compare(a, b)` < 0: place a first. */
export function stableMergeOrder(count: number, compare: (a: number, b: number) => number): Int32Array {
  let order = new Int32Array(count);
  for (let i = 0; i < count; i++) order[i] = i;
  let merged = new Int32Array(count);
  for (let width = 1; width < count; width *= 2) {
    for (let low = 0; low < count; low += 2 * width) {
      const middle = Math.min(low + width, count);
      const high = Math.min(low + 2 * width, count);
      let left = low;
      let right = middle;
      let out = low;
      while (left < middle && right < high) merged[out++] = compare(order[right], order[left]) < 0 ? order[right++] : order[left++];
      while (left < middle) merged[out++] = order[left++];
      while (right < high) merged[out++] = order[right++];
    }
    [order, merged] = [merged, order];
  }
  return order;
}

/** Sorts `items` in place by keys taken once per item, and returns it. */
export function stableMergeSortBy<T, K>(items: T[], keyOf: (item: T) => K, compare: (a: K, b: K) => number): T[] {
  const copy = items.slice();
  const keys = copy.map(keyOf);
  const order = stableMergeOrder(copy.length, (a, b) => compare(keys[a], keys[b]));
  for (let i = 0; i < copy.length; i++) items[i] = copy[order[i]];
  return items;
}

/** Sorts `items` in place and returns it. `compare` < 0: its first argument comes first. */
export function stableMergeSort<T>(items: T[], compare: (a: T, b: T) => number): T[] {
  return stableMergeSortBy(items, (item) => item, compare);
}
