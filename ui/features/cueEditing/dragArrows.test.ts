import { describe, expect, it } from "vitest";
import type { CueState } from "../cues/cueTypes";
import { arrowsOfDrag, movedArrowPath, parseArrowPath } from "./dragArrows";

const cue = (id: string, destination: CueState["cueDestination"]) => ({ id, cueDestination: destination }) as CueState;
const page = (y: number) => ({ pagePosition: { x: 10, y, page: 1 }, highlightPosition: null });

describe("arrows during a cue drag", () => {
  const drawn = "M 12.5 100 L 640 100 L 640 300.25 L 700 300.25";

  it("moves the source with the copy, the end only when it travels, the trunk only with both", () => {
    const shape = parseArrowPath(drawn)!;
    expect(shape).toEqual({ source: { x: 12.5, y: 100 }, trunkX: 640, destination: { x: 700, y: 300.25 } });
    expect(movedArrowPath(shape, { x: 5, y: -20 }, { x: 0, y: 0 })).toBe("M 17.5 80 L 640 80 L 640 300.25 L 700 300.25");
    expect(movedArrowPath(shape, { x: 0, y: 0 }, { x: -3, y: 10 })).toBe("M 12.5 100 L 640 100 L 640 310.25 L 697 310.25");
    expect(movedArrowPath(shape, { x: 4, y: 4 }, { x: 4, y: 4 })).toBe("M 16.5 104 L 644 104 L 644 304.25 L 704 304.25");
    expect(parseArrowPath("")).toBeNull();
    expect(parseArrowPath("M 1 2 L 3 4")).toBeNull();
  });

  it("lifts the dragged cues' arrows and the links into them", () => {
    const cues = [cue("a", page(700)), cue("b", { cueId: "a" }), cue("c", { cueId: "d" }), cue("d", page(500)), cue("e", null), cue("f", { cueId: "x" })];
    expect(arrowsOfDrag(cues, new Set(["a", "f"]))).toEqual([
      { cueId: "a", moveSource: true, end: "withShift" },
      { cueId: "b", moveSource: false, end: "always" },
      { cueId: "f", moveSource: true, end: "never" },
    ]);
    expect(arrowsOfDrag(cues, new Set(["c", "d"]))).toEqual([
      { cueId: "c", moveSource: true, end: "always" },
      { cueId: "d", moveSource: true, end: "withShift" },
    ]);
  });
});
