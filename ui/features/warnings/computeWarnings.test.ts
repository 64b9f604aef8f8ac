import type { CueExtension, CueState, WarningType } from "../cues/cueTypes";
import { computeWarnings } from "./computeWarnings";
import { ALL_WARNING_TYPES, warningTypesToCheck } from "./warningTypes";
import { obscuredCues } from "./warningDetectors";

type Cue = Pick<CueState, "id" | "cueNumber" | "cueCategory" | "cuePosition" | "cueDestination"> &
  Partial<Pick<CueState, "cueExtensions" | "ignoredWarningTypes">>;

let next = 0;
function cue(fields: Partial<Cue> & { at?: [number, number, number] } = {}): Cue {
  const [page, x, y] = fields.at ?? [1, 0, 800 - 50 * next];
  next++;
  return {
    id: fields.id ?? `cue${next}`,
    cueNumber: fields.cueNumber ?? String(next),
    cueCategory: fields.cueCategory ?? "lx",
    cuePosition: fields.cuePosition ?? { page, x, y },
    cueDestination: fields.cueDestination ?? null,
    cueExtensions: fields.cueExtensions ?? [],
    ignoredWarningTypes: fields.ignoredWarningTypes ?? [],
  };
}
const timer = (command: "start" | "pause" | "reset" | "record", timerId = "t1"): CueExtension => ({
  timer: { command, displayTime: null, timerId },
});

function flagged(cues: Cue[], type: WarningType, options: { independent?: boolean; scale?: number; widths?: number[] } = {}) {
  const warnings = computeWarnings(cues, options.independent ?? false, options.scale ?? 1, options.widths, [type]);
  return Object.values(warnings).map((w) => w.cueId).sort();
}

describe("obscuredCue", () => {
  // Bodies are 120 x 40 at scale 1; two overlap when |dy| < 32 and |dx| < 104.
  test.each([
    ["the worked example: the earlier cue is covered", [[100, 500], [150, 480]], 1, undefined, ["a"]],
    ["the worked example, 200 apart in x: no overlap", [[100, 500], [300, 480]], 1, undefined, []],
    ["the later cue in the list higher on the page: still the earlier one", [[150, 480], [100, 500]], 1, undefined, ["a"]],
    ["dy 31 overlaps", [[0, 500], [0, 531]], 1, undefined, ["a"]],
    ["dy 32 does not", [[0, 500], [0, 532]], 1, undefined, []],
    ["dx 103 overlaps", [[0, 500], [103, 500]], 1, undefined, ["a"]],
    ["dx 104 does not", [[0, 500], [104, 500]], 1, undefined, []],
    ["scale 2 doubles the box: dy 60, dx 200 overlap", [[0, 500], [200, 560]], 2, undefined, ["a"]],
    ["a scale of 0 counts as 1", [[0, 500], [200, 560]], 0, undefined, []],
    ["bodies past the page's right edge are pulled in first", [[400, 500], [560, 500]], 1, [600], ["a"]],
    ["an unknown page width leaves x alone", [[400, 500], [560, 500]], 1, [0], []],
    ["three in a column: each covered by the next", [[0, 500], [0, 520], [0, 540]], 1, undefined, ["a", "b"]],
  ] as const)("%s", (_why, places, scale, widths, expected) => {
    const cues = places.map(([x, y], i) => cue({ id: "abc"[i], at: [1, x, y] }));
    expect(flagged(cues, "obscuredCue", { scale, widths: widths ? [...widths] : undefined })).toEqual(expected);
  });

  test("only cues on one page with numeric places take part", () => {
    const cues = [
      cue({ id: "p1", at: [1, 100, 500] }),
      cue({ id: "p2", at: [2, 100, 500] }),
      cue({ id: "bad", cuePosition: { page: 1, x: Number.NaN, y: 500 } }),
      cue({ id: "text", cuePosition: { page: 1, x: "100", y: 500 } as unknown as Cue["cuePosition"] }),
    ];
    expect(obscuredCues(cues, 1)).toEqual([]);
  });

  test("the scan along y stops at the first cue beyond the box's height", () => {
    // Sorted by y: a 500, b 545 (beyond 40: the scan from a stops), c 548 overlaps b only.
    const cues = [cue({ id: "a", at: [1, 0, 500] }), cue({ id: "b", at: [1, 0, 545] }), cue({ id: "c", at: [1, 0, 548] })];
    expect(obscuredCues(cues, 1)).toEqual(["b"]);
  });
});

describe("incompatibleLinkedCueExtensions", () => {
  // a and b are one link group (b fires with a); c stands alone.
  test.each([
    ["start and reset is no warning", [timer("start")], [timer("reset")], [], []],
    ["start and pause flags both", [timer("start")], [timer("pause")], [], ["a", "b"]],
    ["two starts", [timer("start")], [timer("start")], [], ["a", "b"]],
    ["two pauses", [timer("pause")], [timer("pause")], [], ["a", "b"]],
    ["two resets", [timer("reset")], [timer("reset")], [], ["a", "b"]],
    ["record never conflicts", [timer("record")], [timer("record"), timer("record", "t2")], [], []],
    ["different timers do not meet", [timer("start", "t1")], [timer("pause", "t2")], [], []],
    ["two starts in one cue of the group", [timer("start"), timer("start")], [], [], ["a"]],
    ["only the cues with that timer are flagged", [timer("start"), timer("start", "t2")], [timer("pause"), { flag: { flagged: true, note: null } }], [], ["a", "b"]],
    ["an unlinked cue is no group", [timer("start")], [], [timer("pause")], []],
  ] as const)("%s", (_why, a, b, c, expected) => {
    const cues = [
      cue({ id: "a", cueExtensions: [...a] }),
      cue({ id: "b", cueExtensions: [...b], cueDestination: { cueId: "a" } }),
      cue({ id: "c", cueExtensions: [...c] }),
    ];
    expect(flagged(cues, "incompatibleLinkedCueExtensions")).toEqual(expected);
  });

  test("a missing timer id stands for the show timer", () => {
    const showTimer = "00000000-0000-4000-8000-000000000001";
    const cues = [
      cue({ id: "a", cueExtensions: [{ timer: { command: "start", displayTime: null } } as unknown as CueExtension] }),
      cue({ id: "b", cueExtensions: [timer("pause", showTimer)], cueDestination: { cueId: "a" } }),
    ];
    expect(flagged(cues, "incompatibleLinkedCueExtensions")).toEqual(["a", "b"]);
  });
});

describe("cue numbers", () => {
  test.each([
    ["no repeats", [["1", "lx"], ["2", "sq"]], false, []],
    ["the same number in two categories", [["1", "lx"], ["1", "sq"]], false, ["a", "b"]],
    ["the same number in two categories, numbered independently", [["1", "lx"], ["1", "sq"]], true, []],
    ["the same number in one category, numbered independently", [["1", "lx"], ["2", "sq"], ["1", "lx"]], true, ["a", "c"]],
    ["numbers match as exact text", [["1", "lx"], ["1.0", "lx"], ["01", "lx"]], false, []],
  ] as const)("duplicateCueNumber: %s", (_why, rows, independent, expected) => {
    const cues = rows.map(([cueNumber, cueCategory], i) => cue({ id: "abc"[i], cueNumber, cueCategory }));
    expect(flagged(cues, "duplicateCueNumber", { independent })).toEqual(expected);
  });

  // Places top to bottom on page 1 unless given; the list order itself does not count.
  test.each([
    ["in order", [["1", "lx"], ["1.5", "lx"], ["2", "lx"]], false, []],
    ["equal numbers are in order", [["5", "lx"], ["5", "lx"]], false, []],
    ["a number greater than the next one's", [["2", "lx"], ["1", "lx"], ["3", "lx"]], false, ["a"]],
    ["categories apart when numbered independently", [["1", "lx"], ["5", "sq"], ["2", "lx"], ["6", "sq"]], true, []],
    ["the same cues numbered together", [["1", "lx"], ["5", "sq"], ["2", "lx"], ["6", "sq"]], false, ["b"]],
    ["one cue is never out of order", [["9", "lx"]], false, []],
  ] as const)("cueNumberOutOfOrder: %s", (_why, rows, independent, expected) => {
    const cues = rows.map(([cueNumber, cueCategory], i) => cue({ id: "abcd"[i], cueNumber, cueCategory, at: [1, 0, 800 - 50 * i] }));
    expect(flagged(cues, "cueNumberOutOfOrder", { independent })).toEqual(expected);
    // Listed backwards, the cues keep their place on the page and so their warnings.
    expect(flagged([...cues].reverse(), "cueNumberOutOfOrder", { independent })).toEqual(expected);
  });

  test("cue order, not list order, decides what comes next", () => {
    const cues = [cue({ id: "late", cueNumber: "1", at: [2, 0, 800] }), cue({ id: "early", cueNumber: "2", at: [1, 0, 100] })];
    expect(flagged(cues, "cueNumberOutOfOrder")).toEqual(["early"]);
  });
});

describe("computeWarnings", () => {
  test("unassignedOscDestination flags OSC extensions without a destination", () => {
    const osc = (networkDestinationId: string | null | undefined): CueExtension =>
      ({ osc: { sendString: "/go", networkDestinationId } }) as CueExtension;
    const cues = [
      cue({ id: "set", cueExtensions: [osc("00000000-0000-4000-8000-000000000002")] }),
      cue({ id: "null", cueExtensions: [osc(null)] }),
      cue({ id: "missing", cueExtensions: [osc(undefined), osc("00000000-0000-4000-8000-000000000002")] }),
      cue({ id: "none", cueExtensions: [{ flag: { flagged: false, note: null } }] }),
    ];
    expect(flagged(cues, "unassignedOscDestination")).toEqual(["missing", "null"]);
  });

  test("keys, ignored flags and the types asked for", () => {
    const cues = [
      cue({ id: "a", cueNumber: "1", ignoredWarningTypes: ["duplicateCueNumber"], at: [1, 100, 500] }),
      cue({ id: "b", cueNumber: "1", at: [1, 150, 480] }),
    ];
    expect(computeWarnings(cues, false, 1, undefined, ALL_WARNING_TYPES)).toEqual({
      "a-duplicateCueNumber": { cueId: "a", warningType: "duplicateCueNumber", ignored: true },
      "b-duplicateCueNumber": { cueId: "b", warningType: "duplicateCueNumber", ignored: false },
      "a-obscuredCue": { cueId: "a", warningType: "obscuredCue", ignored: false },
    });
    expect(computeWarnings(cues, false, 1, undefined, warningTypesToCheck(["duplicateCueNumber"]))).toEqual({
      "a-obscuredCue": { cueId: "a", warningType: "obscuredCue", ignored: false },
    });
    expect(computeWarnings(cues, false, 1, undefined, [])).toEqual({});
  });

  test("a show holding two cues with one id, one of them linked, gets its warnings", () => {
    const cues = [
      cue({ id: "x" }),
      cue({ id: "a", cueExtensions: [timer("start")] }),
      cue({ id: "a", cueDestination: { cueId: "c" } }),
      cue({ id: "c", cueExtensions: [timer("pause")] }),
    ];
    expect(() => computeWarnings(cues, false, 1, undefined, ALL_WARNING_TYPES)).not.toThrow();
  });

  test("warningTypesToCheck keeps the fixed order", () => {
    expect(warningTypesToCheck(undefined)).toEqual(ALL_WARNING_TYPES);
    expect(warningTypesToCheck(["obscuredCue", "duplicateCueNumber"])).toEqual([
      "unassignedOscDestination",
      "cueNumberOutOfOrder",
      "incompatibleLinkedCueExtensions",
    ]);
  });
});
