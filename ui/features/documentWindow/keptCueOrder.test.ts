import { describe, expect, it } from "vitest";
import { sortCuesByPosition } from "../cues/cueOrder";
import { cueOrderOf, keptCueOrder } from "./keptCueOrder";
import type { Cue } from "./showTypes";

const cue = (id: string, y: number, notes = "", page = 1) => ({ id, cueNotes: notes, cuePosition: { x: 0, y, page } }) as unknown as Cue;
const stored = [cue("low", 100), cue("high", 700), cue("middle", 400)];

describe("keptCueOrder", () => {
  // After each change: whether it sorts again; the order is always the sort's.
  const cases: [string, Cue[], boolean][] = [
    ["nothing changed", stored, false],
    ["a notes edit", [stored[0], cue("high", 700, "bell"), stored[2]], false],
    ["a cue moved", [stored[0], cue("high", 50), stored[2]], true],
    ["a cue moved to another page", [stored[0], cue("high", 700, "", 2), stored[2]], true],
    ["a cue added", [...stored, cue("new", 500)], true],
    ["a cue removed", stored.slice(1), true],
    ["the stored list re-ordered", [stored[1], stored[0], stored[2]], true],
  ];
  it.each(cases)("%s", (_, after, sortsAgain) => {
    let sorts = 0;
    const sort = (list: Cue[]) => {
      sorts += 1;
      return sortCuesByPosition(list);
    };
    const first = keptCueOrder(undefined, stored, sort);
    const next = keptCueOrder(first, after, sort);
    expect(sorts - 1).toBe(sortsAgain ? 1 : 0);
    expect(next.sorted).toEqual(sortCuesByPosition([...after]));
    expect(next.sorted.every((c) => after.includes(c))).toBe(true);
  });
  it("keeps the sorted list itself when no cue changed", () => {
    const first = keptCueOrder(undefined, stored, sortCuesByPosition);
    expect(keptCueOrder(first, [...stored], sortCuesByPosition).sorted).toBe(first.sorted);
  });
});

describe("cueOrderOf", () => {
  it("sorts a stored list once for every reader, into a list of its own", () => {
    let sorts = 0;
    const sort = (list: Cue[]) => {
      sorts += 1;
      return sortCuesByPosition(list);
    };
    const list = [...stored];
    const first = cueOrderOf(list, sort);
    expect(cueOrderOf(list, sort)).toBe(first);
    // The window's render and its handlers each keep an order of their own from the same state.
    expect(keptCueOrder(undefined, list, sort).sorted).toBe(first);
    expect(sorts).toBe(1);
    expect(first.map((c) => c.id)).toEqual(["high", "middle", "low"]);
    expect(list).toEqual(stored);
    // Another list is sorted anew.
    expect(cueOrderOf([...list], sort)).not.toBe(first);
    expect(sorts).toBe(2);
  });
});
