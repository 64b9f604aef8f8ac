import { describe, expect, it } from "vitest";
import { POINT_TO_PIXEL } from "../documentWindow/geometry";
import { movePoint, type PositionDelta } from "./showActions";

// Three letter pages; at zoom z the canvases are 11 px apart (a page's 9 px padding and 2 px).
const pages = { pageHeights: [792, 792, 792], pageWidths: [612, 612, 612] };
const delta = (positionDelta: number, xDelta = 0): PositionDelta => ({ cueId: "c", positionDelta, xDelta, cueHeight: 50, moveDestination: false, ...pages });
const gap = (zoom: number) => 11 / (zoom * POINT_TO_PIXEL);
const half = 25 / POINT_TO_PIXEL;

describe("moving a cue by a drag's delta", () => {
  it.each([
    ["within its page", { x: 50, y: 400, page: 1 }, delta(-100, 20), 1, { x: 70, y: 300, page: 1 }],
    // 500 pt down from y 300 on page 1: past its bottom by 200 pt, across the gap onto page 2.
    ["down across a page boundary", { x: 50, y: 300, page: 1 }, delta(-500), 1, { x: 50, y: 792 + gap(1) - 200, page: 2 }],
    ["the gap shrinks in points as the zoom grows", { x: 50, y: 300, page: 1 }, delta(-500), 2, { x: 50, y: 792 + gap(2) - 200, page: 2 }],
    ["up across a page boundary", { x: 50, y: 700, page: 2 }, delta(300), 1, { x: 50, y: 700 + 300 - 792 - gap(1), page: 1 }],
    ["below the last page stops on it, the body on the page's box", { x: 50, y: 100, page: 3 }, delta(-400), 1, { x: 50, y: half - 9 / POINT_TO_PIXEL, page: 3 }],
    ["above the first page stops under its top", { x: 50, y: 700, page: 1 }, delta(400), 1, { x: 50, y: 792 - half - 9 / POINT_TO_PIXEL, page: 1 }],
    ["x stays on the page", { x: 600, y: 400, page: 1 }, delta(0, 100), 1, { x: 612, y: 400, page: 1 }],
  ])("%s", (_, from, d, zoom, expected) => {
    const to = movePoint(from, d, zoom, 1, 50);
    expect(to.page).toBe(expected.page);
    expect(to.x).toBeCloseTo(expected.x, 6);
    expect(to.y).toBeCloseTo(expected.y, 6);
  });

  it("a destination moves as a bare point: it may come as near to a page's bottom as it likes", () => {
    const across = movePoint({ x: 10, y: 100, page: 1 }, delta(-300), 1, 1, 0);
    expect([across.page, across.y]).toEqual([2, expect.closeTo(792 + gap(1) - 200, 6)]);
    const low = movePoint({ x: 10, y: 10, page: 2 }, delta(-9), 1, 1, 0);
    expect([low.page, low.y]).toEqual([2, expect.closeTo(1, 6)]);
  });
});
