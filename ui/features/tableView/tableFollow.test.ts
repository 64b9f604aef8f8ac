import { describe, expect, it } from "vitest";
import type { FollowMode } from "../documentWindow/showTypes";
import { goToRowScrollTop, tableFollowScrollTop } from "./tableFollow";
import { tableDropTargetAt } from "./tableDrop";

// A band of ten rows; the virtualiser mounts four rows beyond each edge.
const follow = (mode: FollowMode, selectedIndices: number[], position = 0, scrollTop = 0) =>
  tableFollowScrollTop({
    mode,
    position,
    selectedIndices,
    scrollTop,
    bandHeight: 480,
    rendered: (i) => i >= Math.floor(scrollTop / 48) - 4 && i < Math.ceil((scrollTop + 480) / 48) + 4,
  });

describe("table following", () => {
  it.each<[string, FollowMode, number[], number, number, number | null]>([
    ["manual scrolling never moves", "manualScrolling", [30], 0, 0, null],
    ["no selection never moves", "alwaysFollow", [], 0, 0, null],
    ["always: the target row's top at the top", "alwaysFollow", [20], 0, 0, 960],
    ["always: halfway down the band", "alwaysFollow", [20], 0.5, 0, 744],
    ["always: never above the first row", "alwaysFollow", [2], 0.5, 0, 0],
    ["the follow position is clamped", "alwaysFollow", [20], 3, 0, 528],
    ["always: a selection that fits stays wholly visible", "alwaysFollow", [5, 12], 0, 0, 240],
    ["when off screen: a visible row stays", "jumpWhenOffScreen", [3], 0, 0, null],
    ["when off screen: a row within 1.5 rows of the bottom jumps", "jumpWhenOffScreen", [8], 0, 0, 384],
    ["when off screen: a row below the band jumps", "jumpWhenOffScreen", [30], 0, 0, 1440],
    ["when off screen: a row above the band jumps", "jumpWhenOffScreen", [2], 0, 960, 96],
    ["when off screen: one member away moves the group", "jumpWhenOffScreen", [3, 30], 0, 0, 1440],
    ["page by page: off screen puts the first selected row at the top", "pageByPage", [31, 30], 0.5, 0, 1440],
    ["page by page: on the last line scrolls one band down", "pageByPage", [8], 0, 0, 480],
    ["page by page: a row in the middle stays", "pageByPage", [4], 0, 0, null],
  ])("%s", (_, mode, indices, position, scrollTop, expected) => {
    expect(follow(mode, indices, position, scrollTop)).toBe(expected);
  });
});

// g in the table: the row's centre (index × 48 + 24) at 48 × (1 − p) + p × (view height − 48).
describe("go to the selection in the table", () => {
  it.each([
    [20, 0, 480, 20 * 48 + 24 - 48],
    [20, 1, 480, 20 * 48 + 24 - 432],
    [20, 0.5, 480, 20 * 48 + 24 - 240],
    [0, 0, 480, 0],
    [3, 2, 480, 0],
  ])("row %i at position %f in a %i px view scrolls to %i", (index, p, height, top) => {
    expect(goToRowScrollTop(index, p, height)).toBe(top);
  });
});

describe("where an add-cue button dropped on the table goes", () => {
  const rows = [
    { id: "a", top: 100, bottom: 148 },
    { id: "b", top: 148, bottom: 196 },
  ];
  it.each([
    ["on the header", 90, { position: "start", cueId: null }],
    ["in a row's upper half", 110, { position: "before", cueId: "a" }],
    ["in a row's lower half", 130, { position: "after", cueId: "a" }],
    ["in the next row's upper half", 150, { position: "before", cueId: "b" }],
    ["below the last row", 300, { position: "end", cueId: null }],
  ])("%s", (_, y, target) => {
    expect(tableDropTargetAt(y as number, 100, rows)).toEqual(target);
  });
  it("goes at the end of an empty table", () => {
    expect(tableDropTargetAt(50, 100, [])).toEqual({ position: "end", cueId: null });
  });
});
