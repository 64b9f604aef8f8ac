// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { documentModelFromState } from "./documentModel";
import { keepUnchangedParts } from "./useDocumentState";

const cue = (id: string, notes = "") => ({ id, cueNumber: id, cueCategory: "lx", cueNotes: notes, cuePosition: { page: 1, x: 0, y: Number(id) } });
const category = (id: string, color: string) => ({ id, fullName: id, shortHand: id.toUpperCase(), color });

function model(cues: unknown[], categories: unknown[]) {
  return documentModelFromState({ show: { cues, cueCategories: categories }, session: {}, user: "u", sessionUser: undefined });
}

describe("keepUnchangedParts", () => {
  const cues = [cue("1"), cue("2")];
  const categories = [category("lx", "#ff0000"), category("sx", "#00ff00")];
  const before = model(cues, categories);

  it.each([
    ["an equal state keeps categories and cues", cues, categories, { categories: true, cues: true, lx: true }],
    ["a notes edit keeps the categories", [cues[0], cue("2", "Standby")], categories, { categories: true, cues: false, lx: true }],
    ["a colour change renews that category only", cues, [category("lx", "#0000ff"), categories[1]], { categories: false, cues: true, lx: false }],
    ["a reorder of categories renews the map", cues, [categories[1], categories[0]], { categories: false, cues: true, lx: true }],
  ])("%s", (_name, nextCues, nextCategories, kept) => {
    const after = keepUnchangedParts(before, model(nextCues, nextCategories));
    expect(after.categories === before.categories).toBe(kept.categories);
    expect(after.cues === before.cues).toBe(kept.cues);
    expect(after.categories.get("lx") === before.categories.get("lx")).toBe(kept.lx);
    expect(after.categories.get("sx")).toBe(before.categories.get("sx"));
    expect([...after.categories.keys()]).toEqual(nextCategories.map((c) => c.id));
  });
});
