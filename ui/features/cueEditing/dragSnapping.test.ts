import { describe, expect, it } from "vitest";
import { autoScrollStep, keepOnScript, snapBody, type SnapCandidate } from "./dragSnapping";

const other = (left: number, centreY: number, page = 2, linked = false): SnapCandidate => ({ left, centreY, page, linked });
const free = { horizontal: true, vertical: true, page: 2, destinationY: null };

describe("snapping a dragged body", () => {
  it.each([
    ["left edge and centre within 15 px snap", [other(100, 500)], free, [110, 512], { left: 100, centreY: 500, guideX: 100, guideY: 500 }],
    ["exactly 15 px still snaps", [other(100, 500)], free, [115, 485], { left: 100, centreY: 500, guideX: 100, guideY: 500 }],
    ["16 px away does not", [other(100, 500)], free, [116, 516], { left: 116, centreY: 516, guideX: null, guideY: null }],
    ["the nearest of two wins", [other(100, 500), other(108, 520)], free, [105, 515], { left: 108, centreY: 520, guideX: 108, guideY: 520 }],
    ["a cue on a page next to the target counts", [other(100, 500, 3)], free, [104, 504], { left: 100, centreY: 500, guideX: 100, guideY: 500 }],
    ["a cue two pages away does not", [other(100, 500, 4)], free, [104, 504], { left: 104, centreY: 504, guideX: null, guideY: null }],
    ["horizontal snapping off", [other(100, 500)], { ...free, horizontal: false }, [104, 504], { left: 104, centreY: 500, guideX: null, guideY: 500 }],
    ["vertical off ignores unlinked cues", [other(100, 500)], { ...free, vertical: false }, [104, 504], { left: 100, centreY: 504, guideX: 100, guideY: null }],
    ["vertical off still snaps to the link group", [other(300, 500, 2, true)], { ...free, vertical: false }, [104, 504], { left: 104, centreY: 500, guideX: null, guideY: 500 }],
    ["vertical off still snaps to the own destination", [], { ...free, vertical: false, destinationY: 498 }, [104, 504], { left: 104, centreY: 498, guideX: null, guideY: 498 }],
  ])("%s", (_, candidates, options, [left, centreY], expected) => {
    expect(snapBody(left, centreY, candidates, options)).toEqual(expected);
  });
});

describe("keeping the body on the script", () => {
  const bounds = { top: 0, bottom: 2000, pageLeft: 700, pageRight: 1300 };
  it.each([
    ["inside stays", [800, 1000], [800, 1000]],
    ["above the first page stops below its padding", [800, 5], [800, 9 + 25]],
    ["below the last page stops at its bottom", [800, 1995], [800, 2000 - 25]],
    ["left of the cue page", [650, 1000], [700, 1000]],
    ["past the right edge the body still fits", [1290, 1000], [1300 - 200, 1000]],
  ])("%s", (_, [left, centreY], [wantLeft, wantCentre]) => {
    expect(keepOnScript(left, centreY, 200, 50, bounds)).toEqual({ left: wantLeft, centreY: wantCentre });
  });
});

describe("automatic scrolling near the viewer's edges", () => {
  const view = { left: 0, top: 100, width: 1000, height: 500 };
  it.each([
    ["the middle does not scroll", { x: 500, y: 350 }, { dx: 0, dy: 0 }],
    ["the bottom edge scrolls down fastest", { x: 500, y: 600 }, { dx: 0, dy: 40 }],
    ["halfway into the top band scrolls up a quarter as fast", { x: 500, y: 150 }, { dx: 0, dy: -10 }],
    ["at the right edge: 12 px per frame", { x: 1000, y: 350 }, { dx: 12, dy: 0 }],
    ["10 px below the viewer still scrolls sideways", { x: 0, y: 610 }, { dx: -12, dy: 40 }],
    ["20 px beside the left edge does not", { x: 21, y: 350 }, { dx: 0, dy: 0 }],
  ])("%s", (_, pointer, expected) => {
    expect(autoScrollStep(pointer, view)).toEqual(expected);
  });
});
