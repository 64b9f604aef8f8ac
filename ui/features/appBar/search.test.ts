import { describe, expect, it } from "vitest";
import type { CueState, VisibleCueCategory } from "../cues/cueTypes";
import { normaliseSearchText } from "./cueLookup";
import { mergeResults, normaliseWithMap, resultsFooter, searchCues, searchScript, stepResult, viewerFindQuery } from "./search";

const category = (id: string, shortHand: string, fullName: string) => ({ id, shortHand, fullName, visibility: "visible", visible: true }) as VisibleCueCategory;
const categories = [category("l", "LX", "Lighting"), category("s", "SQ", "Sound")];
const cue = (id: string, cueCategory: string, cueNumber: string, extra: Partial<CueState> = {}) =>
  ({ id, cueCategory, cueNumber, cueDescription: "", cueNotes: null, cueExtensions: [], cuePosition: { x: 0, y: 421, page: 1 }, ...extra }) as CueState;
const cues = [
  cue("a", "l", "1", { cueNotes: "Lights up on Juliet\u2019s balcony", cuePosition: { x: 0, y: 600, page: 2 } }),
  cue("b", "s", "4", { cueDescription: "Thunder", cueExtensions: [{ flag: { flagged: true, note: "Check the dont-miss cue" } }] }),
  cue("c", "l", "12", { cueDescription: "Blackout" }),
];
const ids = (query: string) => searchCues(query, { cues, categories }).map((r) => `${r.cueId}:${r.fields.join("+")}`);

describe("search over cues", () => {
  it.each([
    // A straight apostrophe finds a curly one, and text written without one.
    ["juliet's", ["a:notes"]],
    ["juliets", ["a:notes"]],
    ["don't miss", ["b:flagNote"]],
    ["THUNDER", ["b:description"]],
    ["12", ["c:number"]],
    ["LX 1", ["a:category"]],
    ["lighting12", ["c:category"]],
    ["sound", ["b:category"]],
    ["light", ["a:notes+category", "c:category"]],
    ["!!", []],
  ])("%j finds %j", (query, expected) => expect(ids(query)).toEqual(expected));

  it("cuts the snippet 40 characters either side of the match, marking the cut", () => {
    const long = "x".repeat(60) + " needle " + "y".repeat(60);
    const [result] = searchCues("needle", { cues: [cue("n", "l", "1", { cueNotes: long })], categories });
    expect(result.snippet).toEqual({ before: "…" + "x".repeat(39) + " ", match: "needle", after: " " + "y".repeat(39) + "…" });
    expect(result.label).toBe("LX-1");
    expect(searchCues("LX1", { cues, categories })[0].snippet).toBeNull();
  });
});

describe("search over the script", () => {
  const pages = [
    { page: 1, items: [{ str: "ROMEO. But soft, what light", top: 0.2 }, { str: "through yonder window breaks?", top: 0.25 }] },
    { page: 2, items: [{ str: "It is the east, and Juliet\u2019s the sun.", top: 0.5 }] },
  ];
  it("finds words across items and apostrophes of either kind, with the item's place on the page", () => {
    expect(searchScript("light through", pages).map((r) => [r.page, r.position, r.snippet.match])).toEqual([[1, 0.2, "light through"]]);
    expect(searchScript("Juliet's", pages).map((r) => [r.page, r.position, r.snippet.match])).toEqual([[2, 0.5, "Juliet\u2019s"]]);
  });
  it("keeps at most 20 matches a page and 100 in all", () => {
    const many = Array.from({ length: 8 }, (_, i) => ({ page: i + 1, items: [{ str: "go ".repeat(30), top: 0 }] }));
    const found = searchScript("go", many);
    expect(found.length).toBe(100);
    expect(found.filter((r) => r.page === 1).length).toBe(20);
  });
  it("normalises the text as the plain normalisation does, keeping each character's source", () => {
    for (const text of ["  Don\u2019t -- STOP!! now ", "Café\u02BCs  x", "İstanbul ok", "a\nb\tc"]) {
      const { text: out, map } = normaliseWithMap(text);
      expect(out).toBe(normaliseSearchText(text));
      expect(map.length).toBe(out.length);
    }
  });
});

describe("the result list", () => {
  it("orders cues and script matches by page, then place", () => {
    const merged = mergeResults(searchCues("light", { cues, categories }), searchScript("light", [{ page: 1, items: [{ str: "light", top: 0.9 }] }]));
    expect(merged.map((r) => `${r.kind}@${r.page}:${r.position.toFixed(2)}`)).toEqual(["cue@1:0.50", "script@1:0.90", "cue@2:0.29"]);
  });
  it.each([
    [0, null, "x", "No matches"],
    [0, null, "", ""],
    [1, null, "x", "1 result"],
    [250, null, "x", "250 results"],
    [250, 3, "x", "4 of 250 results"],
    [1, 0, "x", "1 of 1 result"],
  ])("%d results with current %j read %j", (total, current, query, text) => expect(resultsFooter(total, current, query)).toBe(text));
  it.each([
    [null, 3, false, 0],
    [null, 3, true, null],
    [2, 3, false, 0],
    [0, 3, true, 2],
    [1, 0, false, null],
  ])("from %j of %d (backwards %j) Enter goes to %j", (current, shown, back, next) => expect(stepResult(current, shown, back)).toBe(next));
  it("gives the viewer's find the query without leading and trailing punctuation", () => {
    expect(viewerFindQuery("  'soft,   what light!  ")).toBe("soft, what light");
  });
});
