import { describe, expect, it } from "vitest";
import type { CueState } from "../cues/cueTypes";
import { sameWarningInputs } from "./warningInputs";

const position = { x: 10, y: 700, page: 1 };
const extensions: CueState["cueExtensions"] = [];
const base = { id: "a", cueNumber: "1", cueCategory: "lx", cuePosition: position, cueDestination: null, cueExtensions: extensions, ignoredWarningTypes: [], cueNotes: "" } as unknown as CueState;
const list = [base];

describe("sameWarningInputs", () => {
  const cases: [string, CueState[], boolean][] = [
    ["the same list", list, true],
    ["a notes edit", [{ ...base, cueNotes: "bell" }], true],
    ["a description edit", [{ ...base, cueDescription: "fade" }], true],
    ["a number edit", [{ ...base, cueNumber: "2" }], false],
    ["a category change", [{ ...base, cueCategory: "sx" }], false],
    ["a move", [{ ...base, cuePosition: { ...position, y: 300 } }], false],
    ["a new destination", [{ ...base, cueDestination: { cueId: "b" } } as CueState], false],
    ["new extensions", [{ ...base, cueExtensions: [] }], false],
    ["an ignored type", [{ ...base, ignoredWarningTypes: ["obscuredCue"] } as CueState], false],
    ["a cue added", [base, { ...base, id: "b" }], false],
  ];
  it.each(cases)("%s", (_, after, same) => expect(sameWarningInputs(list, after)).toBe(same));
});
