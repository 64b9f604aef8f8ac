import { it, expect } from "vitest";
import { showActions } from "./showActions";
import { initialShowState } from "./showDefaults";
import { getShowState } from "./stores";
import { createTestStores, showModelForTests, writeShow } from "./testStores";

it("experiment", async () => {
  const model = await showModelForTests();
  const categories = model.get_default_cue_categories();
  const { settings } = initialShowState(model);
  const cue = { id: "0190aaaa-0000-7000-8000-000000000001", cueNumber: "1", cueCategory: "00000000-0000-4000-8000-000000000101", cueNotes: null, cueDescription: "", cuePosition: { x: 1, y: 2, page: 1 }, cueDestination: null, cueExtensions: [], ignoredWarningTypes: [], cueDestinationShape: "none", cueDestinationStrikethrough: false };
  const stores = await createTestStores((doc) => writeShow(doc, { cues: [cue], cueCategories: categories, settings }));
  console.log("state before", JSON.stringify(getShowState().cues[0]));
  stores.show.edits = [];
  showActions.addCueExtensionData([cue.id], "flag");
  console.log("edits", JSON.stringify(stores.show.edits));
  console.log("replica", JSON.stringify(stores.show.treeValue().cues));
  console.log("state after", JSON.stringify(getShowState().cues[0]));
  expect(1).toBe(1);
});
