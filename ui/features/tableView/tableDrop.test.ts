import { expect, it } from "vitest";
import { tableDropTargetAt, tableKeyTargetAt } from "./tableDrop";

const rows = [
  { id: "a", top: 100, bottom: 140 },
  { id: "b", top: 140, bottom: 180 },
];

it.each([
  ["on the header", 90, { position: "start", cueId: null }, { position: "start", cueId: null }],
  ["in a row's upper half", 145, { position: "before", cueId: "b" }, { position: "after", cueId: "b" }],
  ["in a row's lower half", 175, { position: "after", cueId: "b" }, { position: "after", cueId: "b" }],
  ["below the last row", 300, { position: "end", cueId: null }, { position: "end", cueId: null }],
] as const)("the pointer %s: a drop goes %o, an add key %o", (_where, y, drop, key) => {
  expect(tableDropTargetAt(y, 100, rows)).toEqual(drop);
  expect(tableKeyTargetAt(y, 100, rows)).toEqual(key);
});

it("an empty table takes the cue at its end", () => {
  expect(tableKeyTargetAt(120, 100, [])).toEqual({ position: "end", cueId: null });
});
