import { describe, expect, it } from "vitest";
import type { FollowMode } from "../documentWindow/showTypes";
import { tableFollowScrollTop } from "./tableFollow";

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
