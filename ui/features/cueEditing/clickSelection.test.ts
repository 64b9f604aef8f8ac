import { describe, expect, it } from "vitest";
import { selectionAfterClick, selectionAfterShiftStep, type ClickModifiers } from "./clickSelection";

// The script and the table select by this one rule.
describe("selection by a click on a cue or a row outside edit mode", () => {
  const order = ["a", "b", "c", "d", "e"];
  const plain: ClickModifiers = { shift: false, command: false };
  const shift: ClickModifiers = { shift: true, command: false };
  const command: ClickModifiers = { shift: false, command: true };
  it.each<[string, string[], string, ClickModifiers, string[]]>([
    ["a plain click selects only the cue", ["a", "c"], "d", plain, ["d"]],
    ["a plain click on a selected cue clears the selection", ["a", "c"], "c", plain, []],
    ["Cmd on an unselected cue adds it", ["a"], "c", command, ["a", "c"]],
    ["Cmd on a selected cue deselects it", ["a", "c"], "a", command, ["c"]],
    ["Shift adds the range from the last selected cue", ["a", "b"], "d", shift, ["a", "b", "c", "d"]],
    ["Shift backwards walks towards the clicked cue, which ends the list", ["e"], "b", shift, ["e", "d", "c", "b"]],
    ["Shift keeps cues already selected where they were", ["c", "a"], "d", shift, ["c", "a", "b", "d"]],
    ["Shift on a selected cue with the range selected changes nothing", ["b", "c", "d"], "c", shift, ["b", "c", "d"]],
    ["Shift with nothing selected selects the cue", [], "c", shift, ["c"]],
    ["Shift when the last selected cue is not shown adds the clicked cue alone", ["a", "hidden"], "d", shift, ["a", "hidden", "d"]],
    ["Shift and Cmd together add the range", ["a"], "c", { shift: true, command: true }, ["a", "b", "c"]],
  ])("%s", (_, selection, cue, keys, expected) => {
    expect(selectionAfterClick(selection, order, cue, keys)).toEqual(expected);
  });

  it("a second Shift click ranges from the cue the first one clicked", () => {
    const once = selectionAfterClick(["d"], order, "b", shift);
    expect(selectionAfterClick(once, order, "a", shift)).toEqual(["d", "c", "b", "a"]);
  });
});

describe("Shift+Down and Shift+Up in edit mode", () => {
  const visible = ["a", "b", "c", "d"];
  it.each<[string, string[], 1 | -1, string[]]>([
    ["Down adds the next cue", ["a"], 1, ["a", "b"]],
    ["Down again adds the one after", ["a", "b"], 1, ["a", "b", "c"]],
    ["Up after going down takes the last one back", ["a", "b", "c"], -1, ["a", "b"]],
    ["Up adds the previous cue", ["c"], -1, ["c", "b"]],
    ["nothing after the last cue", ["d"], 1, ["d"]],
    ["nothing without a selection", [], 1, []],
    ["a selected cue of a hidden category has no neighbours", ["x"], 1, ["x"]],
  ])("%s", (_, selection, step, expected) => {
    expect(selectionAfterShiftStep(selection, visible, step)).toEqual(expected);
  });
});
