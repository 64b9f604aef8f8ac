import { expect, it } from "vitest";
import type { CueState } from "../cues/cueTypes";
import { movedDestination } from "./recentDestination";

const cue = (id: string, y: number | null, x = 10) =>
  ({ id, cuePosition: { x: 0, y: 100, page: 1 }, cueDestination: y === null ? null : { pagePosition: { x, y, page: 1 }, highlightPosition: null } }) as CueState;
const a = cue("a", 500);
const b = cue("b", null);
const show = [a, b];

it.each([
  ["nothing changed", show, null],
  ["a point moved", [cue("a", 480), b], "a"],
  ["a point given", [a, cue("b", 300)], "b"],
  ["only the body moved", [{ ...a, cuePosition: { x: 5, y: 5, page: 1 } }, b], null],
  ["a point cleared", [cue("a", null), b], null],
  ["one cue added with a point", [a, b, cue("c", 200)], "c"],
  ["two cues added with points", [a, b, cue("c", 200), cue("d", 100)], null],
] as const)("%s: %s", (_what, after, expected) => {
  expect(movedDestination(show, after)).toBe(expected);
});

it("names no cue when a show loads", () => {
  expect(movedDestination([], [cue("a", 500)])).toBeNull();
});
