import { describe, expect, it } from "vitest";
import { renumberDialogTitle, renumberedCueNumbers, renumberProblem } from "./renumber";

describe("renumbering", () => {
  it.each([
    ["10", "10", 3, ["10", "20", "30"]],
    ["1", "0.1", 3, ["1", "1.1", "1.2"]],
    ["1", "0.1", 12, ["1", "1.1", "1.2", "1.3", "1.4", "1.5", "1.6", "1.7", "1.8", "1.9", "2", "2.1"]],
    ["0.5", "0.25", 4, ["0.5", "0.75", "1", "1.25"]],
    ["1.10", "1", 2, ["1.1", "2.1"]],
    ["5", "-2", 4, ["5", "3", "1", "-1"]],
    ["-0.5", "0.5", 3, ["-0.5", "0", "0.5"]],
    ["12abc", "1", 2, ["12", "13"]],
    [".5", "1", 2, ["0.5", "1.5"]],
    ["100000000000000000001", "1", 2, ["100000000000000000001", "100000000000000000002"]],
  ])("start %s, increment %s, %i cues", (start, increment, count, expected) => {
    expect(renumberedCueNumbers(start, increment, count)).toEqual(expected);
  });

  it.each([
    ["", "1", 3, "Please enter a valid starting number and increment."],
    ["1", " ", 3, "Please enter a valid starting number and increment."],
    ["1", "1", 0, "No cues to renumber"],
    ["A1", "1", 3, "Invalid starting number"],
    ["1", "x", 3, "Invalid increment"],
    ["1", "1", 3, null],
  ])("the fields %j and %j for %i cues give %j", (start, increment, count, problem) => {
    expect(renumberProblem(start, increment, count)).toBe(problem);
  });

  it("titles the dialog for the selection or a category", () => {
    expect(renumberDialogTitle(1, null)).toBe("Renumber 1 Selected Cue");
    expect(renumberDialogTitle(3, null)).toBe("Renumber 3 Selected Cues");
    expect(renumberDialogTitle(2, "Lights")).toBe("Renumber 2 Cues in 'Lights'");
  });
});
