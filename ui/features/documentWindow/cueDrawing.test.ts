import { describe, expect, it } from "vitest";
import { arrowPath, arrowSourcePoint, arrowTrunkFraction, arrowTrunkX, cueBodyPlacement, isCueDrawn, labelDoneKey, labelMarkFaded, labelPart } from "./cueDrawing";
import { POINT_TO_PIXEL } from "./geometry";
import { sanitizeGeometry } from "./geometrySanitiser";
import type { Cue, DisplayCategory } from "./showTypes";

const category = (over: Partial<DisplayCategory> = {}): DisplayCategory => ({
  id: "c",
  fullName: "Lighting",
  shortHand: "LX",
  color: "#ff0000",
  settings: { arrowsHidden: false, hidePageLabel: false, notesHidden: false, pageLabelNumber: true, pageLabelCategory: true },
  defaultCueExtensions: [],
  visibility: "visible",
  visible: true,
  ...over,
});
const cue = (over: Partial<Cue> = {}): Cue => ({
  id: "a",
  cueNumber: "1",
  cueCategory: "c",
  cueNotes: null,
  cueDescription: "",
  cuePosition: { x: 10, y: 100, page: 3 },
  cueDestination: null,
  cueExtensions: [],
  ignoredWarningTypes: [],
  cueDestinationShape: "none",
  cueDestinationStrikethrough: false,
  ...over,
});

describe("which cues are drawn", () => {
  it.each([
    [3, true, true],
    [9, true, true],
    [10, true, false],
    [1, true, true],
    [3, false, false],
  ])("current page %i, category visible %s: drawn %s", (current, visible, drawn) => {
    expect(isCueDrawn(cue(), category({ visible, visibility: visible ? "visible" : "hidden" }), current)).toBe(drawn);
  });
});

describe("body placement", () => {
  it("puts the stored y at the body's centre line and x at its left edge", () => {
    expect(cueBodyPlacement({ x: 100, y: 800, page: 1 }, 842, 794, 200, 1)).toEqual({ left: 100 * POINT_TO_PIXEL, top: 42 * POINT_TO_PIXEL });
  });
  it("pulls a body flush with the right edge and never past the left one", () => {
    expect(cueBodyPlacement({ x: 590, y: 0, page: 1 }, 842, 794, 200, 1).left).toBe(594);
    expect(cueBodyPlacement({ x: 590, y: 0, page: 1 }, 842, 794, 200, 2).left).toBe(394);
    expect(cueBodyPlacement({ x: 590, y: 0, page: 1 }, 842, 100, 200, 1).left).toBe(0);
  });
});

describe("arrows", () => {
  it("spreads trunks by the character codes of the id", () => {
    // "a" = 97 -> 679 mod 10 = 9; "b" = 98 -> 686 mod 10 = 6
    expect(arrowTrunkFraction("a")).toBeCloseTo(0.99);
    expect(arrowTrunkFraction("b")).toBeCloseTo(0.96);
    expect(arrowTrunkFraction("ab")).toBeCloseTo(0.9 + (((97 + 98) * 7) % 10) / 100);
    expect(arrowTrunkX("a", 10, 1000)).toBeCloseTo(1000);
  });
  it("starts beside the body at its centre line and runs along the trunk", () => {
    const source = arrowSourcePoint({ x: 10, y: 800, page: 1 }, 842, { left: 700, top: 50 }, 1, 2);
    expect(source.x).toBeCloseTo(700 + (10 * POINT_TO_PIXEL + 3) * 2 + 2);
    expect(source.y).toBeCloseTo(50 + 42 * POINT_TO_PIXEL * 2);
    expect(arrowPath({ x: 1, y: 2 }, { x: 5, y: 6 }, 9)).toBe("M 1 2 L 9 2 L 9 6 L 5 6");
  });
});

describe("page labels", () => {
  it.each([
    [{}, "LX-1"],
    [{ pageLabelNumber: false }, "LX"],
    [{ pageLabelCategory: false }, "1"],
    [{ pageLabelCategory: false, pageLabelNumber: false }, null],
    [{ hidePageLabel: true }, null],
  ])("settings %j give %s", (settings, text) => {
    const part = labelPart(cue(), category({ settings: { arrowsHidden: false, hidePageLabel: false, notesHidden: false, pageLabelNumber: true, pageLabelCategory: true, ...settings } }));
    expect(part?.text ?? null).toBe(text);
  });
});

const HALF_BODY = 25 / POINT_TO_PIXEL;

describe("geometry sanitiser", () => {
  const pages = [
    { width: 595, height: 842 },
    { width: 595, height: 842 },
  ];
  it("leaves good geometry alone and corrects what lies off the script", () => {
    const cues = [
      cue({ id: "ok", cuePosition: { x: 10, y: 10, page: 2 }, cueDestination: { pagePosition: { x: 5, y: 5, page: 1 }, highlightPosition: null } }),
      cue({ id: "page", cuePosition: { x: 10, y: 10, page: 7.4 } }),
      cue({ id: "nan", cuePosition: { x: Number.NaN, y: 2000, page: 1 } }),
      cue({ id: "gone", cueDestination: { pagePosition: { x: 5, y: 5, page: 9 }, highlightPosition: null }, cuePosition: { x: 1, y: 1, page: 1 } }),
      cue({ id: "wide", cueDestination: { pagePosition: { x: 900, y: 5, page: 1 }, highlightPosition: { x: 1, y: 1, page: 2 } }, cuePosition: { x: 1, y: 1, page: 1 } }),
      cue({ id: "self", cueDestination: { cueId: "self" }, cuePosition: { x: 1, y: 1, page: 1 } }),
      cue({ id: "link", cueDestination: { cueId: "ok" }, cuePosition: { x: 1, y: 1, page: 1 } }),
    ];
    expect(sanitizeGeometry(cues, pages)).toEqual([
      // Fitted as an added cue is: its 50 px body wholly on the page's box, which reaches the
      // canvas inset below the page's foot.
      { cueId: "page", cuePosition: { page: 2, x: 10, y: expect.closeTo(HALF_BODY - 9 / POINT_TO_PIXEL, 9) } },
      { cueId: "nan", cuePosition: { page: 1, x: 0, y: expect.closeTo(842 - HALF_BODY - 9 / POINT_TO_PIXEL, 9) } },
      { cueId: "gone", cueDestination: null },
      { cueId: "wide", cueDestination: { pagePosition: { page: 1, x: 595, y: 5 }, highlightPosition: null } },
      { cueId: "self", cueDestination: null },
    ]);
  });
  it("does nothing while the pages are not known", () => {
    expect(sanitizeGeometry([cue({ cuePosition: { x: 1, y: 1, page: 50 } })], [])).toEqual([]);
  });
});

describe("the highlight mark's fade in performance mode", () => {
  const group = [cue({ id: "a" }), cue({ id: "b" }), cue({ id: "c" })];
  it.each([
    ["every visible cue ran, a hidden one did not", ["a", "b"], ["c"], true],
    ["a visible cue still to run", ["a"], [], false],
    ["every cue ran", ["a", "b", "c"], [], true],
    ["nothing ran", [], ["c"], false],
  ])("%s", (_, done, hidden, faded) => {
    const key = labelDoneKey(group, (c) => done.includes(c.id), (c) => !hidden.includes(c.id));
    expect(labelMarkFaded(key)).toBe(faded);
  });
});

