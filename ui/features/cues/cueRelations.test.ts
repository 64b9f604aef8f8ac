import { timeOrderedUuid } from "./timeOrderedUuid";

vi.mock("./timeOrderedUuid", async (original) => {
  const real = await original<typeof import("./timeOrderedUuid")>();
  return { timeOrderedUuid: vi.fn(real.timeOrderedUuid) };
});

import type { CueDestination, CueStandbyState, CueState, VisibleCueCategory } from "./cueTypes";
import {
  cueArrowPlan,
  groupDisplayColor,
  groupShowsLabelOrArrow,
  isBetween,
  isGroupComplete,
  labelOwnerCueId,
  nextVisibleCue,
  previousVisibleCue,
  resolveCueDestination,
  uniqueId,
} from "./cueRelations";
import { linkedGroupClosure, linkGroups } from "./linkGroups";

type Cue = Pick<CueState, "id" | "cueCategory" | "cueDestination" | "cuePosition">;

const page = (p: number, x = 10, y = 20) => ({ page: p, x, y });
const link = (cueId: string): CueDestination => ({ cueId });
const toPage = (p: number): CueDestination => ({ pagePosition: page(p, 1, 2), highlightPosition: null });
function cue(id: string, category: string, destination: CueDestination | null = null, onPage = 1): Cue {
  return { id, cueCategory: category, cueDestination: destination, cuePosition: page(onPage) };
}
function category(
  id: string,
  visibility: VisibleCueCategory["visibility"],
  hide: { label?: boolean; arrows?: boolean } = {},
): VisibleCueCategory {
  return {
    id,
    fullName: id,
    shortHand: id.toUpperCase(),
    color: `#${id}`,
    settings: {
      arrowsHidden: hide.arrows ?? false,
      hidePageLabel: hide.label ?? false,
      notesHidden: false,
      pageLabelNumber: true,
      pageLabelCategory: true,
    },
    defaultCueExtensions: [],
    visibility,
    visible: visibility !== "hidden",
  };
}

// Categories: lx visible, sq hidden, sm skipped, av visible but hides its label and arrows.
const categories = [category("lx", "visible"), category("sq", "hidden"), category("sm", "skipped"),
  category("av", "visible", { label: true, arrows: true })];

// Groups: {a, b, c} (b -> a, c -> b), {d, e} (e -> d), {f} alone, {g, h, i} hidden chain,
// {j} with a dangling link, {k, l} a cycle.
const cues: Cue[] = [
  cue("a", "lx"),
  cue("b", "sq", link("a")),
  cue("c", "sq", link("b"), 2),
  cue("d", "sm"),
  cue("e", "lx", link("d")),
  cue("f", "av"),
  cue("g", "lx", link("h")),
  cue("h", "sq", link("i")),
  cue("i", "sq", toPage(5)),
  cue("j", "lx", link("missing")),
  cue("k", "sq", link("l")),
  cue("l", "sq", link("k")),
];
const byId = (id: string) => cues.find((c) => c.id === id)!;

describe("link groups", () => {
  test.each([
    [["c"], ["a", "b", "c"]],
    [["a", "e"], ["a", "b", "c", "d", "e"]],
    [["e", "a"], ["a", "b", "c", "d", "e"]],
    [["f"], ["f"]],
    [["j"], ["j"]],
    [["k"], ["k", "l"]],
    [["nope", "d"], ["d", "e"]],
    [[], []],
  ])("linkedGroupClosure %j", (ids, expected) => {
    expect(linkedGroupClosure(cues, ids)).toEqual(expected);
  });

  test("the structure answers per group and is remembered per pair of lists", () => {
    const groups = linkGroups(cues, categories);
    expect(groups.groupIdsOf("h")).toEqual(["g", "h", "i"]);
    expect(groups.groupIdsOf("nope")).toEqual([]);
    expect(groups.isVisible("sq")).toBe(false);
    expect(groups.isVisible("sm")).toBe(true);
    expect(groups.isVisible("unknown")).toBe(true);
    expect(groups.firstVisibleIdOf("c")).toBe("a");
    expect(groups.firstVisibleIdOf("k")).toBeNull();
    expect(groups.hasVisibleMember("l")).toBe(false);
    expect(groups.cueById("e")?.cueDestination).toEqual(link("d"));
    expect(groups.categoryById("sm")?.visibility).toBe("skipped");
    expect(linkGroups(cues, categories)).toBe(groups);
    expect(linkGroups([...cues], categories)).not.toBe(groups);
    expect(linkGroups(cues, [...categories])).not.toBe(groups);
  });

  // A show can hold two cues with one id; a repeated id stands for its first cue, links of the
  // repeat included, and no list makes the groups fail.
  test.each([
    [[cue("x", "lx"), cue("a", "lx"), cue("a", "lx", link("c")), cue("c", "lx")], "c", ["a", "c"]],
    [[cue("a", "lx"), cue("b", "lx", link("a")), cue("a", "lx"), cue("b", "lx")], "a", ["a", "b"]],
    [[cue("c", "lx"), cue("a", "lx"), cue("a", "lx", link("a")), cue("a", "lx", link("c"))], "a", ["c", "a"]],
    [[cue("a", "lx"), cue("a", "lx")], "a", ["a"]],
  ])("a list with a repeated id: %j", (list, id, group) => {
    expect(linkGroups(list, categories).groupIdsOf(id)).toEqual(group);
    expect(linkedGroupClosure(list, [id])).toEqual(group);
  });
});

describe("destinations", () => {
  test.each([
    ["a", null, "no link"],
    ["b", { kind: "cue", cueId: "a" }, "a visible target"],
    ["c", { kind: "cue", cueId: "a" }, "through a hidden target without a page destination"],
    ["g", { kind: "page", pagePosition: page(5, 1, 2), anchorCueId: "i" }, "a hidden chain ending on a page destination"],
    ["j", null, "a missing target"],
    ["k", null, "a cycle"],
  ] as const)("resolveCueDestination of %s: %s", (id, expected, _why) => {
    expect(resolveCueDestination(byId(id), cues, categories)).toEqual(expected);
  });

  test.each([
    ["i", categories, { kind: "page", dest: page(5, 1, 2), destinationPage: 5, pageOwnerId: "i", strokeWidthMultiplier: 1 }],
    ["a", categories, { kind: "none" }],
    ["k", categories, { kind: "none" }],
    ["j", null, { kind: "none" }],
    ["c", categories, { kind: "linked", dest: byId("a"), destinationPage: 1, linkedBodyId: "a", isLinkedBodyToBody: true, strokeWidthMultiplier: 2 }],
    // Without categories the link's own target is drawn, hidden or not.
    ["c", null, { kind: "linked", dest: byId("b"), destinationPage: 1, linkedBodyId: "b", isLinkedBodyToBody: true, strokeWidthMultiplier: 2 }],
    ["g", categories, { kind: "page", dest: page(5, 1, 2), destinationPage: 5, pageOwnerId: "i", strokeWidthMultiplier: 1 }],
  ] as const)("cueArrowPlan of %s", (id, cats, expected) => {
    expect(cueArrowPlan(byId(id), cues, cats)).toEqual(expected);
  });

  test("cueArrowPlan without cues draws only a cue's own page destination", () => {
    expect(cueArrowPlan(byId("b"), null, categories)).toEqual({ kind: "none" });
    expect(cueArrowPlan(byId("i"), null, categories).kind).toBe("page");
  });

  test.each([
    ["g", categories, "i"],
    ["g", null, "g"],
    ["b", categories, "b"],
    ["i", categories, "i"],
    ["k", categories, "k"],
  ] as const)("labelOwnerCueId of %s", (id, cats, expected) => {
    expect(labelOwnerCueId(byId(id), cues, cats)).toBe(expected);
  });
});

describe("groups on screen", () => {
  const states = (entries: Record<string, CueStandbyState>) => entries;
  test.each([
    ["a", states({ a: "complete" }), true, "the visible member complete, hidden ones ignored"],
    ["a", states({ a: "standby" }), false, "a visible member not complete"],
    ["e", states({ e: "complete" }), true, "a skipped member counts as done"],
    ["d", states({}), false, "a visible member not complete"],
    ["k", states({ k: "complete", l: "complete" }), false, "no visible member"],
    ["nope", states({}), false, "an unknown cue"],
  ] as const)("isGroupComplete of %s: %s", (id, standby, expected, _why) => {
    expect(isGroupComplete(cues, categories, standby, id)).toBe(expected);
  });

  test("isGroupComplete is false without categories", () => {
    expect(isGroupComplete(cues, null, { a: "complete" }, "a")).toBe(false);
  });

  test.each([
    ["b", "#lx", "a hidden cue borrows its first visible member's colour"],
    ["a", "fallback", "a visible cue keeps the fallback"],
    ["k", "fallback", "no visible member"],
    ["nope", "fallback", "an unknown cue"],
  ])("groupDisplayColor of %s: %s", (id, expected) => {
    expect(groupDisplayColor(cues, categories, id, "fallback")).toBe(expected);
  });

  test("groupShowsLabelOrArrow needs one member that shows a label or an arrow", () => {
    const hidesAll = [category("lx", "visible", { label: true, arrows: true }), category("sq", "hidden", { label: true })];
    expect(groupShowsLabelOrArrow(cues, categories, "f")).toBe(false);
    expect(groupShowsLabelOrArrow(cues, categories, "a")).toBe(true);
    expect(groupShowsLabelOrArrow(cues, hidesAll, "b")).toBe(true);
    expect(groupShowsLabelOrArrow(cues, hidesAll, "g")).toBe(true);
    expect(groupShowsLabelOrArrow(cues.slice(0, 1), hidesAll, "a")).toBe(false);
  });
});

describe("stepping and helpers", () => {
  test.each([
    [1, 5, 1, true],
    [1, 5, 5, true],
    [5, 1, 3, true],
    [1, 5, 0, false],
    [1, 5, 6, false],
    [2, 2, 2, true],
  ])("isBetween(%d, %d, %d)", (a, b, c, expected) => {
    expect(isBetween(a, b, c)).toBe(expected);
  });

  // "sm" is skipped and "sq" hidden: only "lx" and "av" cues are stepped to.
  test.each([
    [[], "a"],
    [["a"], "e"],
    [["b", "c"], "e"],
    [["e"], "f"],
    [["j"], null],
    [["l"], null],
    [["nope"], "a"],
  ] as const)("nextVisibleCue after %j", (selected, expected) => {
    expect(nextVisibleCue(cues, categories, selected)?.id ?? null).toBe(expected);
  });

  test.each([
    [[], null],
    [["a"], null],
    [["nope"], null],
    [["e"], "a"],
    [["f", "g"], "f"],
    [["l"], "j"],
  ] as const)("previousVisibleCue before %j", (selected, expected) => {
    expect(previousVisibleCue(cues, categories, selected)?.id ?? null).toBe(expected);
  });

  test("uniqueId draws again until no item has the id", () => {
    const taken = "00000000-0000-7000-8000-000000000abc";
    const draw = vi.mocked(timeOrderedUuid);
    draw.mockClear();
    draw.mockReturnValueOnce(taken).mockReturnValueOnce(taken).mockReturnValueOnce("00000000-0000-7000-8000-000000000def");
    expect(uniqueId([{ id: taken }, {}])).toBe("00000000-0000-7000-8000-000000000def");
    expect(draw).toHaveBeenCalledTimes(3);
  });

  test("uniqueId makes time-ordered ids", () => {
    const first = uniqueId([]);
    const second = uniqueId([{ id: first }]);
    expect(first).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(second > first).toBe(true);
  });
});
