import { describe, expect, it } from "vitest";
import type { CueCategory, CueState } from "../cues/cueTypes";
import { cuesToClipboardText, parseClipboardText, placePastedInScript, placePastedInTable, withNewIds, type ClipboardContext } from "./clipboard";

const category = (id: string, fullName: string): CueCategory => ({
  id,
  fullName,
  shortHand: fullName[0],
  color: "#f00",
  settings: { arrowsHidden: false, hidePageLabel: false, notesHidden: false, pageLabelNumber: true, pageLabelCategory: true },
  defaultCueExtensions: [],
});

const cue = (id: string, page: number, y: number, extra: Partial<CueState> = {}): CueState => ({
  id,
  cueNumber: id,
  cueCategory: "cat-lx",
  cueNotes: null,
  cueDescription: "",
  cuePosition: { x: 10, y, page },
  cueDestination: null,
  cueExtensions: [],
  ignoredWarningTypes: [],
  cueDestinationShape: "none",
  cueDestinationStrikethrough: false,
  ...extra,
});

const source: ClipboardContext = {
  cueCategories: [category("cat-lx", "Lighting")],
  timers: [{ id: "t-1", name: "Show", color: "#000", direction: "countUp", startingAt: 0, allowNegative: false }],
  networkDestinations: [{ id: "d-1", name: "Desk", ipAddress: "10.0.0.5", port: 8000 }],
};
// Another show: the same names under other ids, and no timer called "Act 2".
const target: ClipboardContext = {
  cueCategories: [category("other-lx", "Lighting")],
  timers: [{ id: "t-9", name: "Show", color: "#000", direction: "countUp", startingAt: 0, allowNegative: false }],
  networkDestinations: [{ id: "d-9", name: "Desk copy", ipAddress: "10.0.0.5", port: 8000 }],
};

const linked = [
  cue("a", 1, 700, {
    cueExtensions: [
      { timer: { command: "start", displayTime: null, timerId: "t-1" } },
      { osc: { sendString: "/go", networkDestinationId: "d-1" } },
    ],
  }),
  cue("b", 1, 600, { cueDestination: { cueId: "a" } }),
  cue("c", 2, 500, { cueDestination: { cueId: "b" } }),
];

describe("the clipboard", () => {
  it("writes names and addresses and reads them back into another show", () => {
    const text = cuesToClipboardText(linked, source);
    const written = JSON.parse(text);
    expect(written[0].cueCategory).toBe("Lighting");
    expect(written[0].cueExtensions[0].timer.timerId).toBe("Show");
    expect(written[0].cueExtensions[1].osc.networkDestinationId).toEqual({ ipAddress: "10.0.0.5", port: 8000 });

    const parsed = parseClipboardText(text, target);
    expect(parsed.kind).toBe("cues");
    if (parsed.kind !== "cues") return;
    expect(parsed.unmatchedCategories).toBe(false);
    expect(parsed.missingTimerNames).toEqual([]);
    expect(parsed.cues.map((c) => c.cueCategory)).toEqual(["other-lx", "other-lx", "other-lx"]);
    expect(parsed.cues[0].cueExtensions).toEqual([
      { timer: { command: "start", displayTime: null, timerId: "t-9" } },
      { osc: { sendString: "/go", networkDestinationId: "d-9" } },
    ]);
    // Pasting into the same show gives the same cues back (no member laid in that the file lacks).
    const same = parseClipboardText(text, source);
    expect(same.kind === "cues" && same.cues).toEqual(linked);
  });

  it("gives pasted cues new ids and keeps their links among themselves", () => {
    const existing = [{ id: "a" }, { id: "zzz" }];
    const pasted = withNewIds(linked, existing);
    const ids = pasted.map((c) => c.id);
    expect(new Set([...ids, "a", "b", "c", "zzz"]).size).toBe(7);
    expect(pasted[1].cueDestination).toEqual({ cueId: ids[0] });
    expect(pasted[2].cueDestination).toEqual({ cueId: ids[1] });
    // A link to a cue outside the pasted set stays only where the show holds that cue.
    const outside = withNewIds([cue("x", 1, 1, { cueDestination: { cueId: "zzz" } }), cue("y", 1, 1, { cueDestination: { cueId: "gone" } })], existing);
    expect(outside.map((c) => c.cueDestination)).toEqual([{ cueId: "zzz" }, null]);
  });

  it.each([
    ["plain words", "GO LX 5", "notCueList", "Clipboard JSON is not a cue list"],
    ["a JSON object", '{"cues": []}', "notCueList", "Clipboard JSON is not a cue list"],
    ["a cue without a position", '[{"id":"a","cueNumber":"1","cueCategory":"Lighting","cueDescription":""}]', "invalid", "cues[0].cuePosition is missing"],
    ["a number that is text", '[{"id":"a","cueNumber":1,"cueCategory":"x","cueDescription":"","cuePosition":{"x":0,"y":0,"page":1}}]', "invalid", "cues[0].cueNumber must be a text"],
    ["a list of numbers", "[1, 2]", "invalid", "cues[0] must be an object"],
  ])("refuses %s", (_, text, kind, reason) => {
    expect(parseClipboardText(text, target)).toEqual({ kind, reason });
  });

  it("reports unmatched categories and drops timers it cannot find", () => {
    const text = JSON.stringify([
      { ...linked[0], cueCategory: "Sound", cueExtensions: [{ timer: { command: "start", displayTime: null, timerId: "Act 2" } }] },
    ]);
    const parsed = parseClipboardText(text, target);
    expect(parsed).toMatchObject({ kind: "cues", unmatchedCategories: true, missingTimerNames: ["Act 2"] });
    expect(parsed.kind === "cues" && parsed.cues[0].cueExtensions).toEqual([]);
  });

  it("places pasted cues below the top of the view, keeping their offsets across pages", () => {
    const placed = placePastedInScript([linked[0], linked[2]], { x: 0, y: 400, page: 3 }, [792, 792, 792, 792]);
    expect(placed.map((c) => c.cuePosition)).toEqual([
      { x: 10, y: 350, page: 3 },
      // 700 → 500 on the next page: 992 points further down.
      { x: 10, y: 350 - 992 + 792, page: 4 },
    ]);
    expect(placePastedInTable([linked[0]])[0].cuePosition).toEqual({ x: 10, y: 635, page: 1 });
  });
});
