import { describe, expect, it } from "vitest";
import type { WarningType } from "../cues/cueTypes";
import type { CueWarnings } from "../warnings/warningTypes";
import { activeWarningCount, warningRows } from "./warningRows";

const warnings = (...list: [string, WarningType, boolean][]): CueWarnings =>
  Object.fromEntries(list.map(([cueId, warningType, ignored]) => [`${cueId}-${warningType}`, { cueId, warningType, ignored }]));
const order = (...ids: string[]) => new Map(ids.map((id, i) => [id, i]));

describe("warningRows", () => {
  const cases: [string, CueWarnings, Map<string, number>, [string, WarningType[], WarningType[]][], number][] = [
    ["none", {}, order("a"), [], 0],
    ["in cue order, not in the order found", warnings(["b", "obscuredCue", false], ["a", "duplicateCueNumber", false]), order("a", "b"), [["a", ["duplicateCueNumber"], ["duplicateCueNumber"]], ["b", ["obscuredCue"], ["obscuredCue"]]], 2],
    ["one row per cue, its types together", warnings(["a", "duplicateCueNumber", false], ["a", "cueNumberOutOfOrder", true]), order("a"), [["a", ["duplicateCueNumber", "cueNumberOutOfOrder"], ["duplicateCueNumber"]]], 1],
    ["all ignored last", warnings(["a", "obscuredCue", true], ["b", "obscuredCue", false]), order("a", "b"), [["b", ["obscuredCue"], ["obscuredCue"]], ["a", ["obscuredCue"], []]], 1],
    ["a cue the show no longer holds is left out", warnings(["gone", "obscuredCue", false], ["a", "obscuredCue", false]), order("a"), [["a", ["obscuredCue"], ["obscuredCue"]]], 1],
  ];
  it.each(cases)("%s", (_, found, places, expected, count) => {
    const rows = warningRows(found, places);
    expect(rows.map((r) => [r.cueId, r.types, r.active])).toEqual(expected);
    expect(activeWarningCount(rows)).toBe(count);
  });
});
