import { describe, expect, it } from "vitest";
import { dropTemplate, type DropTarget } from "./dropTemplates";
import { highlightForRelease } from "./DestinationMarks";

const LX = "lx";
const linkedTo = { id: "c1", cuePosition: { x: 40, y: 500, page: 3 } };

describe("what an add-cue drop makes", () => {
  it.each<[string, DropTarget, object | null]>([
    ["on a cue body: linked, right of it when two bodies fit", { kind: "cue", cue: linkedTo, bodyWidth: 120, bodyHeight: 40, pageWidthPx: 794 },
      { cueCategory: LX, cuePosition: { x: 180, y: 500, page: 3 }, cueDestination: { cueId: "c1" } }],
    ["on a cue body near the right edge: below it", { kind: "cue", cue: linkedTo, bodyWidth: 380, bodyHeight: 40, pageWidthPx: 794 },
      { cueCategory: LX, cuePosition: { x: 40, y: 440, page: 3 }, cueDestination: { cueId: "c1" } }],
    ["on a page: at the left at that height, pointing at the point", { kind: "page", point: { x: 210.5, y: 333, page: 2 } },
      { cueCategory: LX, cuePosition: { x: 0, y: 333, page: 2 }, cueDestination: { pagePosition: { x: 210.5, y: 333, page: 2 }, highlightPosition: null } }],
    ["in the gutter: right there, no destination", { kind: "gutter", point: { x: 90, y: 400, page: 1 }, fromLeftPx: 120 },
      { cueCategory: LX, cuePosition: { x: 90, y: 400, page: 1 }, cueDestination: null }],
    ["in the gutter near its left edge: x snaps to 0", { kind: "gutter", point: { x: 14, y: 400, page: 1 }, fromLeftPx: 19 },
      { cueCategory: LX, cuePosition: { x: 0, y: 400, page: 1 }, cueDestination: null }],
    ["on the toolbar or nothing: no cue", { kind: "none" }, null],
  ])("%s", (_, target, expected) => {
    expect(dropTemplate(LX, target)).toEqual(expected);
  });
});

describe("releasing the highlight handle", () => {
  const destination = { x: 100, y: 400, page: 2 };
  it.each([
    ["within 12 px of the point removes the highlight", { x: 105, y: 395, page: 2 }, null],
    ["within 12 px horizontally aligns it to the point's x", { x: 108, y: 300, page: 2 }, { x: 100, y: 300, page: 2 }],
    ["elsewhere it goes where it was released", { x: 200, y: 300, page: 2 }, { x: 200, y: 300, page: 2 }],
  ])("%s", (_, released, expected) => {
    expect(highlightForRelease(destination, released, 1)).toEqual(expected);
  });
});
