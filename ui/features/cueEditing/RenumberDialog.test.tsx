// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { Provider } from "react-redux";
import { afterEach, describe, expect, it } from "vitest";
import type { CueCategory } from "../cues/cueTypes";
import { initialShowState } from "../show/showDefaults";
import { editSelectionActions } from "../show/sessionActions";
import { getShowState } from "../show/stores";
import { createTestStores, showModelForTests, writeShow } from "../show/testStores";
import { createUiStore, uiActions } from "../uiStore/uiStore";
import { RenumberDialog } from "./RenumberDialog";

const id = (n: number) => `0190dddd-0000-7000-8000-${String(n).padStart(12, "0")}`;

async function showOfFour() {
  const model = await showModelForTests();
  const categories = model.get_default_cue_categories() as unknown as CueCategory[];
  const { settings } = initialShowState(model);
  const base = { cueNotes: "", cueDescription: "", cueExtensions: [], ignoredWarningTypes: [], cueDestinationShape: "none", cueDestinationStrikethrough: false, cueDestination: null };
  // Cue 4 is of the second category; the others come in script order 1, 2, 3.
  const cue = (n: number, category: number) => ({ ...base, id: id(n), cueNumber: `x${n}`, cueCategory: categories[category].id, cuePosition: { x: 0, y: 800 - n * 100, page: 1 } });
  await createTestStores((doc) => writeShow(doc, { cues: [cue(3, 0), cue(1, 0), cue(4, 1), cue(2, 0)], cueCategories: categories, settings }));
  return categories;
}

const numbers = () => Object.fromEntries(getShowState().cues.map((c) => [c.id, c.cueNumber]));

// The dialog is the window store's modal: opened there, closed there, one of the window's dialogs.
describe("the renumber dialog", () => {
  afterEach(cleanup);

  it("renumbers the selected cues in cue order from the store's modal, and closes it", async () => {
    await showOfFour();
    editSelectionActions.setSelectedCues([id(3), id(1), id(2)]);
    const store = createUiStore();
    render(<Provider store={store}><RenumberDialog /></Provider>);
    expect(screen.queryByText("Renumber 3 Selected Cues")).toBeNull();
    act(() => void store.dispatch(uiActions.setFullscreenModal({ modal: "renumberCues", renumberStartNumber: "x1" })));
    expect(screen.getByText("Renumber 3 Selected Cues")).toBeTruthy();
    expect((screen.getByLabelText("Starting Number") as HTMLInputElement).value).toBe("x1");
    fireEvent.change(screen.getByLabelText("Starting Number"), { target: { value: "10" } });
    fireEvent.change(screen.getByLabelText("Increment"), { target: { value: "10" } });
    fireEvent.click(screen.getByRole("button", { name: "Renumber" }));
    expect(numbers()).toMatchObject({ [id(1)]: "10", [id(2)]: "20", [id(3)]: "30", [id(4)]: "x4" });
    expect(store.getState().window.currentFullscreenModal).toBe("none");
  });

  it("renumbers a category's cues, and shows the first problem without a change", async () => {
    const categories = await showOfFour();
    const store = createUiStore();
    render(<Provider store={store}><RenumberDialog /></Provider>);
    act(() => void store.dispatch(uiActions.setFullscreenModal({ modal: "renumberCuesInCategory", renumberStartNumber: "x4", renumberCategory: { id: categories[1].id, name: categories[1].fullName } })));
    expect(screen.getByText(`Renumber 1 Cue in '${categories[1].fullName}'`)).toBeTruthy();
    fireEvent.change(screen.getByLabelText("Increment"), { target: { value: "x" } });
    fireEvent.click(screen.getByRole("button", { name: "Renumber" }));
    expect(screen.getByText("Invalid starting number")).toBeTruthy();
    fireEvent.change(screen.getByLabelText("Starting Number"), { target: { value: "7" } });
    fireEvent.click(screen.getByRole("button", { name: "Renumber" }));
    expect(screen.getByText("Invalid increment")).toBeTruthy();
    fireEvent.change(screen.getByLabelText("Increment"), { target: { value: "1" } });
    fireEvent.click(screen.getByRole("button", { name: "Renumber" }));
    expect(numbers()).toMatchObject({ [id(1)]: "x1", [id(4)]: "7" });
  });

  // Opening it ends annotating, as every modal of the window does, and a second modal waits.
  it("counts as the window's one modal", async () => {
    await showOfFour();
    editSelectionActions.setSelectedCues([id(1)]);
    const store = createUiStore();
    render(<Provider store={store}><RenumberDialog /></Provider>);
    store.dispatch(uiActions.setPdfAnnotationModeActive(true));
    act(() => void store.dispatch(uiActions.setFullscreenModal({ modal: "renumberCues", renumberStartNumber: "x1" })));
    expect(store.getState().window.pdfInteractionMode).toBe("none");
    act(() => void store.dispatch(uiActions.setFullscreenModal({ modal: "settings" })));
    expect(screen.queryByText("Renumber 1 Selected Cue")).toBeNull();
  });
});
