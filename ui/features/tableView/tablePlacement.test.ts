import { describe, expect, it } from "vitest";
import { compareCuePositions } from "../cues/cueOrder";
import type { CuePosition } from "../cues/cueTypes";
import { bodiesOverlap, placeTableCue, shiftMessage, tableNeighbours, type TableTarget } from "./tablePlacement";

const A4 = { heights: [841.89, 841.89, 841.89], widths: [595.28, 595.28, 595.28] };
const cue = (id: string, x: number, y: number, page = 1) => ({ id, cuePosition: { x, y, page } });
const target = (position: TableTarget["position"], cueId: string | null = null): TableTarget => ({ position, cueId });

describe("table neighbours", () => {
  const cues = [cue("a", 0, 700), cue("b", 0, 500), cue("c", 0, 300)];
  it.each([
    ["end", target("end"), ["c", null]],
    ["no target", null, ["c", null]],
    ["start", target("start"), [null, "a"]],
    ["before the middle row", target("before", "b"), ["a", "b"]],
    ["after the middle row", target("after", "b"), ["b", "c"]],
    ["before the first row", target("before", "a"), [null, "a"]],
    ["after the last row", target("after", "c"), ["c", null]],
  ])("%s", (_, t, [a, b]) => {
    const n = tableNeighbours(cues, t)!;
    expect([n.a?.id ?? null, n.b?.id ?? null]).toEqual([a, b]);
  });
  it("a row that is gone places nothing", () => {
    expect(tableNeighbours(cues, target("after", "gone"))).toBeNull();
    expect(placeTableCue(cues, target("after", "gone"), A4, 1)).toBeNull();
  });
});

describe("table placement", () => {
  it.each<[string, ReturnType<typeof cue>[], TableTarget | null, number, CuePosition, [string, CuePosition][]]>([
    ["no cues: the top of page 1", [], null, 1, { x: 0, y: 841.89, page: 1 }, []],
    ["at the end: one gap below the last cue", [cue("a", 0, 500)], target("end"), 1, { x: 0, y: 440, page: 1 }, []],
    ["the gap grows with a large cue scale", [cue("a", 0, 500)], target("end"), 2, { x: 0, y: 410, page: 1 }, []],
    ["at the start: one gap above the first cue", [cue("b", 0, 500, 2)], target("start"), 1, { x: 0, y: 560, page: 2 }, []],
    ["between two distant cues: below the first", [cue("a", 0, 500), cue("b", 0, 300)], target("after", "a"), 1, { x: 0, y: 440, page: 1 }, []],
    ["before a cue: above it first", [cue("a", 0, 500), cue("b", 0, 300)], target("before", "b"), 1, { x: 0, y: 360, page: 1 }, []],
    ["two close cues: beside the first on its line", [cue("a", 0, 500), cue("b", 0, 460)], target("after", "a"), 1, { x: 220, y: 500, page: 1 }, []],
    ["a cue in the way moves right", [cue("a", 0, 500), cue("b", 0, 420)], target("after", "a"), 1, { x: 0, y: 440, page: 1 }, [["b", { x: 220, y: 420, page: 1 }]]],
    ["near the page bottom the clamped place below clashes: beside the cue", [cue("a", 0, 30)], target("end"), 1, { x: 220, y: 30, page: 1 }, []],
    ["near the page bottom with room: clamped to the bottom", [cue("a", 0, 40)], target("end"), 1, { x: 0, y: 0, page: 1 }, []],
    ["at the start near the page top: clamped, the first cue moves aside", [cue("b", 0, 820)], target("start"), 1, { x: 0, y: 841.89, page: 1 }, [["b", { x: 220, y: 820, page: 1 }]]],
  ])("%s", (_, cues, t, scale, position, shifts) => {
    const placed = placeTableCue(cues, t, A4, scale)!;
    expect(placed.position.page).toBe(position.page);
    expect(placed.position.x).toBeCloseTo(position.x, 6);
    expect(placed.position.y).toBeCloseTo(position.y, 6);
    expect(placed.shifts.map((s) => [s.cueId, s.to])).toEqual(shifts);
  });

  it("a crowded page falls back to a place between the neighbours without shifting", () => {
    // A full column down the page and no room to the right: every candidate clashes.
    const narrow = { heights: [841.89], widths: [130] };
    const cues = Array.from({ length: 30 }, (_, i) => cue(`c${i}`, 0, 830 - i * 28));
    const placed = placeTableCue(cues, target("after", "c10"), narrow, 1)!;
    expect(placed.shifts).toEqual([]);
    const sorted = [...cues].sort(compareCuePositions);
    const at = sorted.findIndex((c) => c.id === "c10");
    const probe = { cuePosition: placed.position };
    expect(compareCuePositions(sorted[at], probe)).toBeLessThan(0);
    expect(compareCuePositions(probe, sorted[at + 1])).toBeLessThan(0);
  });

  it("over random shows, a placement with shifts sorts between its neighbours and overlaps nothing", () => {
    let seed = 7;
    const random = () => ((seed = (seed * 1103515245 + 12345) % 2 ** 31) / 2 ** 31);
    let shifted = 0;
    for (let run = 0; run < 400; run += 1) {
      const count = 1 + Math.floor(random() * 12);
      const cues = Array.from({ length: count }, (_, i) => cue(`c${i}`, Math.round(random() * 4) * 110, Math.round(random() * 800), 1 + Math.floor(random() * 2)));
      const sorted = [...cues].sort(compareCuePositions);
      const pick = sorted[Math.floor(random() * count)];
      const t = target((["before", "after", "start", "end"] as const)[Math.floor(random() * 4)], pick.id);
      const placed = placeTableCue(cues, t, A4, 1)!;
      const { x, y, page } = placed.position;
      expect(x >= 0 && x <= 595.28 && y >= 0 && y <= 841.89 && page >= 1 && page <= 3).toBe(true);
      if (!placed.shifts.length) continue;
      shifted += 1;
      const moved = new Map(placed.shifts.map((s) => [s.cueId, s.to]));
      const after = cues.map((c) => ({ id: c.id, cuePosition: moved.get(c.id) ?? c.cuePosition }));
      for (const c of after) expect(bodiesOverlap(c.cuePosition, placed.position, 595.28, 1)).toBe(false);
      const { a, b } = tableNeighbours(sorted, t)!;
      const probe = { cuePosition: placed.position };
      if (a) expect(compareCuePositions(a, probe)).toBeLessThan(0);
      if (b) expect(compareCuePositions(probe, after.find((c) => c.id === b.id)!)).toBeLessThan(0);
    }
    expect(shifted).toBeGreaterThan(0);
  });

  it.each([
    [1, "Moved 1 cue to make room for the new cue"],
    [3, "Moved 3 cues to make room for the new cue"],
  ])("the message for %i moved cues", (n, text) => expect(shiftMessage(n)).toBe(text));
});
