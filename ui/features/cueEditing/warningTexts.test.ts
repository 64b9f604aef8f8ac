import { describe, expect, it } from "vitest";
import type { CueCategory, CueState } from "../cues/cueTypes";
import { warningText, type WarningTextContext } from "./warningTexts";

const category = (id: string, shortHand: string) =>
  ({ id, fullName: id, shortHand, color: "#000", settings: {}, defaultCueExtensions: [] }) as unknown as CueCategory;

const cue = (id: string, cueNumber: string, page: number, x: number, y: number, extra: Partial<CueState> = {}) =>
  ({ id, cueNumber, cueCategory: "lx", cuePosition: { x, y, page }, cueDestination: null, cueExtensions: [], ...extra }) as CueState;

const timer = (command: "start" | "pause" | "reset", timerId = "t1") => ({ timer: { command, displayTime: null, timerId } });

const context = (cues: CueState[], independentNumbers = false): WarningTextContext => ({
  cues,
  cueCategories: [category("lx", "LX"), category("snd", "SQ")],
  independentNumbers,
  timers: [{ id: "t1", name: "Show", color: "#000", direction: "countUp", startingAt: 0, allowNegative: false }],
  cueScale: 1,
});

describe("warning texts", () => {
  const a = cue("a", "5", 1, 100, 500);
  const b = cue("b", "5", 2, 100, 500, { cueCategory: "snd" });
  const c = cue("c", "3", 2, 300, 300);
  it.each([
    ["duplicateCueNumber", a, context([a, b, c]), "Duplicate cue number with SQ5 on Page 2"],
    ["duplicateCueNumber", a, context([a, b, c], true), "Duplicate Cue Number"],
    ["cueNumberOutOfOrder", b, context([a, b, c]), "Cue number 5 appears out of sequence before cue number 3"],
    ["cueNumberOutOfOrder", b, context([a, b, c], true), "Cue Number Out of Order"],
    ["obscuredCue", a, context([a, cue("d", "6", 1, 150, 480), cue("e", "7", 1, 300, 480)]), "Obscured by LX6 on Page 1 in performance mode"],
    ["obscuredCue", a, context([a]), "Cue Obscured"],
    ["unassignedOscDestination", a, context([a]), "OSC Destination Unassigned"],
  ] as const)("%s", (type, subject, ctx, text) => {
    expect(warningText(type, subject, ctx)).toBe(text);
  });

  it("names the conflicting commands of a link group per timer", () => {
    const first = cue("f", "1", 1, 0, 100, { cueExtensions: [timer("start"), timer("reset", "t-gone")] });
    const second = cue("g", "2", 1, 0, 50, { cueDestination: { cueId: "f" }, cueExtensions: [timer("pause"), timer("reset", "t-gone")] });
    expect(warningText("incompatibleLinkedCueExtensions", first, context([first, second]))).toBe(
      "Linked cues have incompatible timer commands: (start, pause) on Show timer; (reset, reset) on timer t-gone timer",
    );
    expect(warningText("incompatibleLinkedCueExtensions", a, context([a]))).toBe("Incompatible Linked Cue Extensions");
  });
});
