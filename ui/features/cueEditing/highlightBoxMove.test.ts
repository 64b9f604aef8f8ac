import { expect, it } from "vitest";
import { POINT_TO_PIXEL } from "../documentWindow/geometry";
import { arrowPathWithEndMoved, movedBeyondSlop, movedHighlightBox } from "./highlightBoxMove";

const page = { width: 600, height: 800 };
const point = { x: 100, y: 500, page: 2 };
const highlight = { x: 300, y: 450, page: 2 };
// Screen pixels for a move of (dx, dy) points at zoom z (y up in points, down on screen).
const px = (dx: number, dy: number, z: number) => [dx * POINT_TO_PIXEL * z, -dy * POINT_TO_PIXEL * z] as const;

it.each([
  ["a move inside the page, zoom 1", px(40, -30, 1), 1, [40, -30]],
  ["the same move at zoom 2", px(40, -30, 2), 2, [40, -30]],
  ["past the right edge: the highlight stops at it", px(400, 0, 1), 1, [300, 0]],
  ["past the left edge: the point stops at it", px(-150, 0, 1), 1, [-100, 0]],
  ["past the top: the point stops at it", px(0, 400, 1.5), 1.5, [0, 300]],
  ["past the bottom: the highlight stops at it", px(0, -500, 1), 1, [0, -450]],
] as const)("%s", (_what, [dpx, dpy], zoom, [dx, dy]) => {
  const moved = movedHighlightBox(point, highlight, dpx, dpy, zoom, page);
  expect(moved.point.x).toBeCloseTo(point.x + dx, 9);
  expect(moved.point.y).toBeCloseTo(point.y + dy, 9);
  expect(moved.highlight.x).toBeCloseTo(highlight.x + dx, 9);
  expect(moved.highlight.y).toBeCloseTo(highlight.y + dy, 9);
  expect([moved.point.page, moved.highlight.page]).toEqual([2, 2]);
});

it("a box already past an edge is not pushed further out, and may move back in", () => {
  const out = { x: 650, y: 100, page: 1 };
  expect(movedHighlightBox(point, out, ...px(20, 0, 1), 1, page).highlight.x).toBeCloseTo(650, 9);
  expect(movedHighlightBox(point, out, ...px(-20, 0, 1), 1, page).highlight.x).toBeCloseTo(630, 9);
});

it.each([
  [{ x: 3, y: 2 }, false],
  [{ x: 4, y: 0 }, false],
  [{ x: 3, y: 3 }, true],
  [{ x: 0, y: -5 }, true],
])("a press moved by %o is a drag: %s", (to, drag) => {
  expect(movedBeyondSlop({ x: 0, y: 0 }, to)).toBe(drag);
});

it.each([
  ["an arrow's end and the trunk's lower part follow", "M 800 120 L 560 120 L 560 300 L 250 300", 30, -40, "M 800 120 L 560 120 L 560 260 L 280 260"],
  ["an empty path stays empty", "", 30, -40, ""],
  ["a path of another form is kept", "M 1 2 L 3 4", 30, -40, "M 1 2 L 3 4"],
] as const)("%s", (_what, d, dx, dy, moved) => {
  expect(arrowPathWithEndMoved(d, dx, dy)).toBe(moved);
});
