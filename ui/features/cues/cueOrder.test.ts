// The cue order's shared cases, which the core's tests read too (common/cues/tests): the pages
// must give the same comparisons and the same output orders.
import casesJson from "../../../common/cues/tests/data/cue_order_cases.json";
import { compareCuePositions, sortCuesByPosition } from "./cueOrder";
import { stableMergeSort } from "./stableMergeSort";

interface Cases {
  comparisons: { why: string; a: unknown; b: unknown; expected: number }[];
  sorts: { why: string; cues: { id: string; cuePosition?: unknown }[]; order: string[] }[];
}
const cases = casesJson as Cases;
type Loose = Parameters<typeof compareCuePositions>[0];

describe("cue order", () => {
  test.each(cases.comparisons)("compares: $why", ({ a, b, expected }) => {
    const cueA = { cuePosition: a } as Loose;
    const cueB = { cuePosition: b } as Loose;
    expect(compareCuePositions(cueA, cueB)).toBe(expected);
    expect(compareCuePositions(cueB, cueA)).toBe(-expected || 0);
  });

  test.each(cases.sorts)("sorts: $why", ({ cues, order }) => {
    const list = cues.map((cue) => ({ ...cue }) as Loose & { id: string });
    const returned = sortCuesByPosition(list);
    expect(returned).toBe(list);
    expect(list.map((cue) => cue.id)).toEqual(order);
  });
});

describe("stableMergeSort", () => {
  test("keeps equal items in input order and sorts any length", () => {
    for (let count = 0; count <= 33; count++) {
      const items = Array.from({ length: count }, (_, i) => ({ key: (i * 7) % 5, i }));
      stableMergeSort(items, (a, b) => a.key - b.key);
      for (let k = 1; k < count; k++) {
        const [p, q] = [items[k - 1], items[k]];
        expect(p.key < q.key || (p.key === q.key && p.i < q.i)).toBe(true);
      }
    }
  });

  test("gives one defined order for a comparison that is no ordering at all", () => {
    // A comparison that answers from a fixed table: the result follows from the merge passes.
    const less = new Set(["1<0", "2<0", "3<1"]);
    const items = [0, 1, 2, 3];
    stableMergeSort(items, (a, b) => (less.has(`${a}<${b}`) ? -1 : 0));
    // width 1: merge [0]|[1] takes 1 (1<0), then 0 -> [1,0]; [2]|[3]: 3<2 unknown -> [2,3].
    // width 2: [1,0]|[2,3]: 2<1? no -> 1; 2<0 -> 2; 3<0? no -> 0; then 3 -> [1,2,0,3].
    expect(items).toEqual([1, 2, 0, 3]);
  });
});
