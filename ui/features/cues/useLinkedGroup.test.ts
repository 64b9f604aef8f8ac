import { describe, expect, it } from "vitest";
import { shallowListEqual } from "../show/selectors";
import { linkStructure } from "./useLinkedGroup";

const cue = (id: string, link: string | null = null, notes = "") => ({ id, cueNotes: notes, cueDestination: link === null ? null : { cueId: link } });

describe("linkStructure", () => {
  const before = [cue("a"), cue("b", "a"), cue("c")];
  // Whether the link groups must be made again after the change.
  const cases: [string, ReturnType<typeof cue>[], boolean][] = [
    ["a notes edit", [cue("a", null, "go on the bell"), cue("b", "a"), cue("c")], false],
    ["a new link", [cue("a"), cue("b", "a"), cue("c", "b")], true],
    ["a link removed", [cue("a"), cue("b"), cue("c")], true],
    ["a re-sort", [cue("b", "a"), cue("a"), cue("c")], true],
    ["a cue added", [...before, cue("d")], true],
  ];
  it.each(cases)("%s", (_, after, changes) => {
    expect(!shallowListEqual(linkStructure(before as never), linkStructure(after as never))).toBe(changes);
  });
  it("lists each id with its link target", () => {
    expect(linkStructure(before as never)).toEqual(["a", "", "b", "a", "c", ""]);
  });
});
