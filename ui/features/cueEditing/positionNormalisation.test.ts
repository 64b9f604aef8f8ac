import { describe, expect, it } from "vitest";
import { POINT_TO_PIXEL } from "../documentWindow/geometry";
import { normaliseCuePosition } from "./positionNormalisation";

const letter = { heights: [792, 792, 792], widths: [612, 612, 612] };
// Half a body at cue scale 1, in points, and the inset of the page canvas at zoom 1.
const half = 25 / POINT_TO_PIXEL;
const inset = 9 / POINT_TO_PIXEL;
const gap = 11 / POINT_TO_PIXEL;

describe("position normalisation", () => {
  it.each([
    ["inside a page stays", { x: 100, y: 400, page: 2 }, { x: 100, y: 400, page: 2 }],
    ["x beyond the page is clamped", { x: 900, y: 400, page: 2 }, { x: 612, y: 400, page: 2 }],
    ["a negative x becomes 0", { x: -5, y: 400, page: 1 }, { x: 0, y: 400, page: 1 }],
    ["a page beyond the last is clamped", { x: 0, y: 400, page: 9 }, { x: 0, y: 400, page: 3 }],
    // The top of page 2 lies nearer to a place wholly on page 1 (across the gap) than below it.
    ["a body across the top edge moves to the nearer page", { x: 0, y: 792, page: 2 }, { x: 0, y: half - inset, page: 1 }],
    // The page's box reaches the canvas inset below its foot: y 2 (or 0) goes to 12.0, not half a body.
    ["the bottom edge pushes the body up", { x: 0, y: 2, page: 2 }, { x: 0, y: half - inset, page: 2 }],
    ["just under the top edge stays below it", { x: 0, y: 780, page: 2 }, { x: 0, y: 792 - half - inset, page: 2 }],
    // 100 pt below page 1's bottom lands on page 2, near its top.
    ["a y below the page moves to the next page", { x: 0, y: -100, page: 1 }, { x: 0, y: 792 + gap - 100, page: 2 }],
    ["a y above the page moves to the page before", { x: 0, y: 892, page: 2 }, { x: 0, y: 100 - gap, page: 1 }],
    ["nothing above page 1", { x: 0, y: 5000, page: 1 }, { x: 0, y: 792 - half - inset, page: 1 }],
  ])("%s", (_, position, expected) => {
    const result = normaliseCuePosition(position, letter, 1, 1);
    expect(result.page).toBe(expected.page);
    expect(result.x).toBeCloseTo(expected.x, 6);
    expect(result.y).toBeCloseTo(expected.y, 6);
  });

  // Wholly within the page's box: from the canvas inset below its foot to its top less the inset,
  // on the page it lands on (below a zoom of 0.36 the inset is more than half a body).
  it("keeps every body wholly on one page, at any height, scale and zoom", () => {
    for (const [scale, zoom] of [[1, 1], [2, 1], [1, 2], [0.5, 0.5], [1, 0.25]]) {
      const u = (50 * scale) / POINT_TO_PIXEL;
      const pageInset = 9 / (zoom * POINT_TO_PIXEL);
      for (let y = -900; y <= 1700; y += 7) {
        const { y: fitted, page } = normaliseCuePosition({ x: 0, y, page: 2 }, letter, scale, zoom);
        expect(fitted).toBeGreaterThanOrEqual(0);
        expect(fitted - u / 2).toBeGreaterThanOrEqual(-pageInset - 1e-9);
        expect(fitted + u / 2).toBeLessThanOrEqual(letter.heights[page - 1] - pageInset + 1e-9);
      }
    }
  });

  // At zoom 0.25 a body just under page 1's foot stays on page 1, not on page 2's top edge.
  it("keeps a body on the page whose box it lies in at a small zoom", () => {
    expect(normaliseCuePosition({ x: 0, y: -2, page: 1 }, letter, 1, 0.25)).toEqual({ x: 0, y: 0, page: 1 });
  });

  it("with an unmeasured page clamps on the cue's own page", () => {
    const pages = { heights: [792, 0], widths: [612, 0] };
    expect(normaliseCuePosition({ x: 10, y: -40, page: 1 }, pages, 1, 1)).toEqual({ x: 10, y: half, page: 1 });
    expect(normaliseCuePosition({ x: 10, y: 40, page: 2 }, pages, 1, 1)).toEqual({ x: 0, y: 0, page: 2 });
  });

  it("without pages keeps the position", () => {
    expect(normaliseCuePosition({ x: -1, y: -1, page: 7 }, { heights: [], widths: [] }, 1, 1)).toEqual({ x: -1, y: -1, page: 7 });
  });
});
