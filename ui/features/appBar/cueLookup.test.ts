import { describe, expect, it } from "vitest";
import type { CueState, VisibleCueCategory } from "../cues/cueTypes";
import { cuesForQuery, matchMessage, normaliseSearchText } from "./cueLookup";

const category = (id: string, shortHand: string, visible = true) =>
  ({ id, shortHand, fullName: shortHand, visibility: visible ? "visible" : "hidden", visible }) as VisibleCueCategory;
const cue = (id: string, cueCategory: string, cueNumber: string) => ({ id, cueCategory, cueNumber }) as CueState;
const categories = [category("l", "LX"), category("s", "SQ"), category("h", "FX", false)];
const cues = [cue("lx1", "l", "1"), cue("lx2", "l", "2"), cue("sq1", "s", "1"), cue("sq7", "s", "7a"), cue("fx9", "h", "9")];

describe("go to cue", () => {
  it.each([
    ["lx1", ["lx1"]],
    ["LX-1", ["lx1"]],
    ["LX 1", ["lx1"]],
    ["sq 7-A", ["sq7"]],
    ["1", ["lx1", "sq1"]],
    ["9", []],
    ["FX9", ["fx9"]],
    ["LX", ["lx1", "lx2"]],
    ["fx", ["fx9"]],
    ["  ", []],
    ["LX3", []],
  ])("%j finds %j", (query, expected) => expect(cuesForQuery(query, cues, categories).map((c) => c.id)).toEqual(expected));

  it.each([
    [0, 0, "Cue does not exist or is invisible"],
    [0, 1, ""],
    [0, 3, "Match 1 of 3 — press Enter for next"],
    [2, 3, "Match 3 of 3 — press Enter for first"],
  ])("match %d of %d reads %j", (index, count, text) => expect(matchMessage(index, count)).toBe(text));
});

describe("search normalisation", () => {
  it.each([
    ["Don't", "dont"],
    ["Don\u2019t", "dont"],
    ["Don\u2018t", "dont"],
    ["Don`t", "dont"],
    ["Don\u02BCt", "dont"],
    ["Dont", "dont"],
    ["  Lights -- up!!  now ", "lights up now"],
    ["Café 2", "café 2"],
  ])("%j → %j", (text, normalised) => expect(normaliseSearchText(text)).toBe(normalised));
});
