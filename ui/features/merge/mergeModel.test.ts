import { describe, expect, it } from "vitest";
import {
  applyMergeArguments, categoryExists, destinationColour, destinationExists, fitMergedCues, initialMergeChoices, mergeEnabled, timerExists, type IncomingShow,
} from "./mergeModel";

const incoming: IncomingShow = {
  cueCategories: [{ id: "c1", fullName: "Lights" }, { id: "c2", fullName: "Sound" }],
  settings: { timers: [{ id: "t1", name: "Act 1" }], networkDestinations: [{ id: "d1", name: "Desk", ipAddress: "10.0.0.2", port: 8000 }] },
};

describe("merge choices", () => {
  it("starts with no category, every timer and destination, favour-incoming and replace", () => {
    const choices = initialMergeChoices(incoming);
    expect(applyMergeArguments(choices)).toEqual([
      [], [["c1", "favorIncoming"], ["c2", "favorIncoming"]],
      ["t1"], [["t1", "replace"]],
      ["d1"], [["d1", "replace"]],
      false, false,
    ]);
    expect(mergeEnabled(choices)).toBe(true);
  });

  it("holds Merge back until something is chosen", () => {
    const choices = initialMergeChoices({ cueCategories: [{ id: "c1" }] });
    expect(mergeEnabled(null)).toBe(false);
    expect(mergeEnabled(choices)).toBe(false);
    expect(mergeEnabled({ ...choices, mergeDisplaySettings: true })).toBe(true);
    expect(mergeEnabled({ ...choices, categories: new Set(["c1"]) })).toBe(true);
  });

  it.each([
    ["a category by full name", categoryExists([{ id: "x", fullName: "Sound" }], { id: "c2", fullName: "Sound" }), true],
    ["a category of another name", categoryExists([{ id: "x", fullName: "Sound " }], { id: "c2", fullName: "Sound" }), false],
    ["a timer by name", timerExists([{ id: "x", name: "Act 1" }], { id: "t1", name: "Act 1" }), true],
    ["a destination by address and port", destinationExists([{ id: "x", ipAddress: "10.0.0.2", port: 8000 }], { id: "d1", ipAddress: "10.0.0.2", port: 8000 }), true],
    ["a destination on another port", destinationExists([{ id: "x", ipAddress: "10.0.0.2", port: 8001 }], { id: "d1", ipAddress: "10.0.0.2", port: 8000 }), false],
    ["absent address and port equal absent", destinationExists([{ id: "x" }], { id: "d1", ipAddress: null, port: null }), true],
  ])("%s", (_, exists, expected) => expect(exists).toBe(expected));

  it.each([
    // The hash of "Desk 10" wraps past 2^31 to -1,073,290,010, so its hue comes from |h|.
    ["", "hsl(0, 65%, 55%)"],
    ["a", "hsl(97, 65%, 55%)"],
    ["Desk", "hsl(1, 65%, 55%)"],
    ["Desk 10", "hsl(50, 65%, 55%)"],
  ])("colours destination %j as %s", (name, expected) => expect(destinationColour(name)).toBe(expected));
});

describe("merged cues on this script's pages", () => {
  const a4 = { heights: [842, 842], widths: [595, 595] };
  const at = (x: number, y: number, page: number) => ({ cuePosition: { x, y, page } });

  it("fits cues from a show with larger or more pages onto these, and leaves fitting ones alone", () => {
    const merged = { cues: [at(800, 1150, 1), at(100, 400, 5), at(100, 400, 1)], settings: { cueScale: 1 } };
    const [large, far, fits] = fitMergedCues(merged, a4, 1).cues.map((c) => c.cuePosition);
    // A 50 px body lies wholly on its page: its centre at least half a body from the edges.
    const half = 25 / (1123 / 842);
    expect(large.page).toBe(1);
    expect(large.x).toBe(595);
    expect(large.y).toBeLessThanOrEqual(842 - half + 1e-9);
    expect(far.page).toBe(2);
    expect(fits).toEqual({ x: 100, y: 400, page: 1 });
  });

  it("changes nothing while the pages are not known", () => {
    const merged = { cues: [at(800, 1150, 9)] };
    expect(fitMergedCues(merged, { heights: [], widths: [] }, 1)).toBe(merged);
  });
});
