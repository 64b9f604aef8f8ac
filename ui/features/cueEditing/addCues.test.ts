import { describe, expect, it } from "vitest";
import type { CueState } from "../cues/cueTypes";
import { numberForNewCue, prepareNewCues } from "./addCues";

const cue = (id: string, cueNumber: string, page: number, y: number, cueCategory = "lx") =>
  ({ id, cueNumber, cueCategory, cuePosition: { x: 0, y, page } }) as CueState;

// In cue order: LX 1 (p1 top), SQ 10, LX 2 (p2).
const cues = [cue("a", "1", 1, 700), cue("b", "10", 1, 400, "sq"), cue("c", "2", 2, 600)];
const pages = { heights: [792, 792], widths: [612, 612] };

describe("new cues", () => {
  it.each([
    ["between two cues of one numbering", { x: 0, y: 500, page: 1 }, false, "lx", "2"],
    ["after the last", { x: 0, y: 100, page: 2 }, false, "lx", "3"],
    ["before the first", { x: 0, y: 780, page: 1 }, false, "lx", "0"],
    ["between LX 1 and LX 2, per-category numbering", { x: 0, y: 500, page: 1 }, true, "lx", "1.1"],
    ["only the category's cues, per-category numbering", { x: 0, y: 500, page: 1 }, true, "sq", "9"],
    ["a first cue of its category", { x: 0, y: 500, page: 1 }, true, "fx", "1"],
    ["without a position: after the last cue", null, false, "lx", "3"],
  ])("%s", (_, position, independent, category, expected) => {
    expect(numberForNewCue(cues, category, position, independent)).toBe(expected);
  });

  it("fits templates onto the script, numbers them in turn and gives fresh ids", () => {
    const prepared = prepareNewCues(
      [{ cueCategory: "lx", cuePosition: { x: -20, y: 300, page: 1 } }, { cueCategory: "lx", cuePosition: { x: 10, y: 250, page: 1 } }, { cueCategory: "lx" }],
      { cues, pages, cueScale: 1, zoom: 1, independentNumbers: true },
    );
    expect(prepared.map((c) => c.cueNumber)).toEqual(["1.1", "1.2", "0"]);
    expect(prepared[0].cuePosition).toEqual({ x: 0, y: 300, page: 1 });
    // No position: page 1 near its top, fitted below the edge.
    expect(prepared[2].cuePosition.page).toBe(1);
    expect(prepared[2].cuePosition.y).toBeLessThan(792 - 18);
    expect(new Set(prepared.map((c) => c.id)).size).toBe(3);
    expect(prepared.some((c) => ["a", "b", "c"].includes(c.id))).toBe(false);
    // New ids are time-ordered (version 7), each later than the one before.
    for (const c of prepared) expect(c.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect([...prepared.map((c) => c.id)].sort()).toEqual(prepared.map((c) => c.id));
  });
});
