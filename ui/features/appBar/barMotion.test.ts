import { describe, expect, it } from "vitest";
import { groupDuration, movedRows } from "./barMotion";

describe("the app bar's motion", () => {
  it.each([
    [0, 280],
    [100, 280],
    [154, 280],
    [220, 400],
    [-220, 400],
    [300, 545],
    [357.5, 650],
    [1000, 650],
  ])("a group growing or shrinking by %d px takes %d ms", (distance, ms) => expect(groupDuration(distance)).toBe(ms));

  it("moves only rows that were there before and moved by more than 2 px", () => {
    const before = new Map([["a", 0], ["b", 40], ["c", 80], ["d", 120]]);
    const after = new Map([["b", 0], ["a", 40], ["c", 82], ["d", 117], ["e", 160]]);
    expect(movedRows(before, after)).toEqual([["b", 40], ["a", -40], ["d", 3]]);
  });
});
