import { act, cleanup, fireEvent, render as renderBare, screen } from "@testing-library/react";
import type { ReactElement } from "react";
import { Provider } from "react-redux";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { CueCategory, CueState } from "../cues/cueTypes";
import type { DocumentModel } from "../documentWindow/documentModel";
import { initialShowState } from "../show/showDefaults";
import { editSelectionActions, performanceSelectionActions, standbyActions } from "../show/sessionActions";
import { getSessionState } from "../show/stores";
import { createUiStore } from "../uiStore/uiStore";
import { getShowState } from "../show/stores";
import { createTestStores, showModelForTests, writeShow } from "../show/testStores";
import { cuesToClipboardText } from "./clipboard";
import { expandedCues } from "./expandedEditor/expandedRegistry";
import { CueEditingLayer, type CueEditingLayerProps } from "./CueEditingLayer";

// The layer inside the window's UI store, as the document window has it.
const render = (ui: ReactElement) => renderBare(<Provider store={createUiStore()}>{ui}</Provider>);

const id = (n: number) => `0190cccc-0000-7000-8000-${String(n).padStart(12, "0")}`;

async function show(categories: CueCategory[], cues: object[]) {
  const model = await showModelForTests();
  const { settings } = initialShowState(model);
  await createTestStores((doc) => writeShow(doc, { cues, cueCategories: categories, settings }));
}

function renderLayer(props: CueEditingLayerProps) {
  const uiStore = createUiStore();
  renderBare(
    <Provider store={uiStore}>
      <CueEditingLayer {...props} />
    </Provider>,
  );
  return uiStore;
}

function clipboardEvent(type: string, text = "") {
  const data = new Map([["text/plain", text]]);
  const event = new Event(type, { bubbles: true, cancelable: true }) as Event & { clipboardData: unknown };
  event.clipboardData = { getData: (t: string) => data.get(t) ?? "", setData: (t: string, v: string) => data.set(t, v) };
  return { event, data };
}

describe("copying and pasting cues", () => {
  it("pastes three linked cues into another show with new ids, links kept and selected; a bad list changes nothing", async () => {
    const model = await showModelForTests();
    const categories = model.get_default_cue_categories() as unknown as CueCategory[];
    const base = { cueNotes: "", cueDescription: "", cueExtensions: [], ignoredWarningTypes: [], cueDestinationShape: "none", cueDestinationStrikethrough: false };
    const copied = [
      { ...base, id: id(1), cueNumber: "1", cueCategory: categories[0].id, cuePosition: { x: 0, y: 700, page: 1 }, cueDestination: null },
      { ...base, id: id(2), cueNumber: "2", cueCategory: categories[0].id, cuePosition: { x: 0, y: 600, page: 1 }, cueDestination: { cueId: id(1) } },
      { ...base, id: id(3), cueNumber: "3", cueCategory: categories[0].id, cuePosition: { x: 0, y: 500, page: 1 }, cueDestination: { cueId: id(2) } },
    ] as CueState[];
    const state0 = { cueCategories: categories, timers: [], networkDestinations: [] };
    const text = cuesToClipboardText(copied, state0);

    // The other show: same categories, one cue of its own.
    await show(categories, [{ ...copied[0], id: id(9) }]);
    const docModel = { mode: "editMode" } as DocumentModel;
    const otherText: string[] = [];
    renderLayer({ model: docModel, viewportTop: () => ({ x: 0, y: 780, page: 1 }), scriptPages: () => ({ heights: [792, 792], widths: [612, 612], zoom: 1 }), tableShown: false, onOtherText: (t) => void otherText.push(t) });

    act(() => void document.body.dispatchEvent(clipboardEvent("paste", text).event));
    const cues = getShowState().cues;
    expect(cues).toHaveLength(4);
    const pasted = cues.filter((c) => c.id !== id(9));
    expect(pasted.some((c) => [id(1), id(2), id(3)].includes(c.id))).toBe(false);
    const byNumber = (n: string) => pasted.find((c) => c.cueNumber === n)!;
    expect(byNumber("2").cueDestination).toEqual({ cueId: byNumber("1").id });
    expect(byNumber("3").cueDestination).toEqual({ cueId: byNumber("2").id });
    // The first lands 50 points below the top of the view, the others keep their offsets.
    expect(pasted.map((c) => c.cuePosition.y).sort((a, b) => b - a)).toEqual([730, 630, 530]);
    expect([...editSelectionActions.getSelectedCues()].sort()).toEqual(pasted.map((c) => c.id).sort());

    const before = getShowState().cues;
    act(() => void document.body.dispatchEvent(clipboardEvent("paste", '[{"id": 5}]').event));
    expect(getShowState().cues).toBe(before);
    expect(await screen.findByText("Couldn't paste cues: cues[0].id must be a text")).toBeTruthy();
    // Text that is no cue list goes on to the other paste formats; cue lists never do.
    act(() => void document.body.dispatchEvent(clipboardEvent("paste", "1\tGo\t").event));
    expect(otherText).toEqual(["1\tGo\t"]);

    // Copy puts the selection on the clipboard in the same form.
    const { event, data } = clipboardEvent("copy");
    act(() => void document.body.dispatchEvent(event));
    expect(JSON.parse(data.get("text/plain")!)).toHaveLength(3);
    expect(event.defaultPrevented).toBe(true);

    // A copy from inside the script's text layer, whose own handler writes the (empty) text
    // selection and stops the event, still copies the cues: the layer hears it first.
    const textLayer = document.createElement("div");
    document.body.append(textLayer);
    textLayer.addEventListener("copy", (e) => {
      (e as unknown as { clipboardData: { setData(t: string, v: string): void } }).clipboardData.setData("text/plain", "");
      e.preventDefault();
      e.stopPropagation();
    });
    const inLayer = clipboardEvent("copy");
    act(() => void textLayer.dispatchEvent(inLayer.event));
    expect(JSON.parse(inLayer.data.get("text/plain")!)).toHaveLength(3);
    textLayer.remove();
  });
});

describe("pasted cues are added as any new cue", () => {
  afterEach(cleanup);

  // A table paste puts each cue 65 points lower: a cue near a page's foot would fall off it.
  it("fits them onto the script and closes the editor left open", async () => {
    const model = await showModelForTests();
    const categories = model.get_default_cue_categories() as unknown as CueCategory[];
    const base = { cueNotes: "", cueDescription: "", cueExtensions: [], ignoredWarningTypes: [], cueDestinationShape: "none", cueDestinationStrikethrough: false, cueDestination: null };
    const own = { ...base, id: id(9), cueNumber: "9", cueCategory: categories[0].id, cuePosition: { x: 0, y: 400, page: 1 } };
    const text = JSON.stringify([{ ...base, id: id(1), cueNumber: "1", cueCategory: categories[0].fullName, cuePosition: { x: 0, y: 30, page: 1 } }]);
    await show(categories, [own]);
    expandedCues.expand(id(9));
    renderLayer({ model: { mode: "editMode" } as DocumentModel, viewportTop: () => null, scriptPages: () => ({ heights: [792], widths: [612], zoom: 1 }), tableShown: true });
    act(() => void document.body.dispatchEvent(clipboardEvent("paste", text).event));
    const pasted = getShowState().cues.find((c) => c.id !== id(9))!;
    expect(pasted.cuePosition.page).toBe(1);
    expect(pasted.cuePosition.y).toBeGreaterThanOrEqual(0);
    expect(expandedCues.fieldOf(id(9))).toBeNull();
    expect(editSelectionActions.getSelectedCues()).toEqual([pasted.id]);
  });
});

describe("paste messages", () => {
  afterEach(() => {
    vi.useRealTimers();
    cleanup();
  });

  it("tells of every missing timer in turn, not only the last", async () => {
    const model = await showModelForTests();
    const categories = model.get_default_cue_categories() as unknown as CueCategory[];
    const base = { cueNotes: "", cueDescription: "", ignoredWarningTypes: [], cueDestinationShape: "none", cueDestinationStrikethrough: false, cueDestination: null };
    const timer = (name: string) => ({ timer: { command: "start", displayTime: null, timerId: name } });
    const text = JSON.stringify([
      { ...base, id: id(1), cueNumber: "1", cueCategory: categories[0].fullName, cuePosition: { x: 0, y: 700, page: 1 }, cueExtensions: [timer("Act 1")] },
      { ...base, id: id(2), cueNumber: "2", cueCategory: categories[0].fullName, cuePosition: { x: 0, y: 600, page: 1 }, cueExtensions: [timer("Act 2")] },
    ]);
    await show(categories, []);
    vi.useFakeTimers({ shouldAdvanceTime: true });
    renderLayer({ model: { mode: "editMode" } as DocumentModel, viewportTop: () => ({ x: 0, y: 780, page: 1 }), scriptPages: () => ({ heights: [792], widths: [612], zoom: 1 }), tableShown: false });
    act(() => void document.body.dispatchEvent(clipboardEvent("paste", text).event));
    expect(getShowState().cues).toHaveLength(2);
    expect(await screen.findByText("Couldn't find the timer Act 1 in this document")).toBeTruthy();
    expect(screen.queryByText("Couldn't find the timer Act 2 in this document")).toBeNull();
    await act(async () => void vi.advanceTimersByTime(3500));
    expect(await screen.findByText("Couldn't find the timer Act 2 in this document")).toBeTruthy();
  });
});

describe("pasting cues of a category this show lacks", () => {
  afterEach(cleanup);

  it("asks for the category: Paste gives it to the unmatched cues only, Cancel pastes nothing", async () => {
    const model = await showModelForTests();
    const categories = model.get_default_cue_categories() as unknown as CueCategory[];
    const base = { cueNotes: "", cueDescription: "", ignoredWarningTypes: [], cueDestinationShape: "none", cueDestinationStrikethrough: false, cueDestination: null };
    const text = JSON.stringify([
      { ...base, id: id(1), cueNumber: "7", cueCategory: "Pyrotechnics", cuePosition: { x: 0, y: 700, page: 1 }, cueExtensions: [{ timer: { command: "start", displayTime: null, timerId: "Act timer" } }] },
      { ...base, id: id(2), cueNumber: "8", cueCategory: categories[0].fullName, cuePosition: { x: 0, y: 600, page: 1 }, cueExtensions: [] },
    ]);
    await show(categories, []);
    const uiStore = renderLayer({ model: { mode: "editMode" } as DocumentModel, viewportTop: () => ({ x: 0, y: 780, page: 1 }), scriptPages: () => ({ heights: [792], widths: [612], zoom: 1 }), tableShown: false });
    act(() => void document.body.dispatchEvent(clipboardEvent("paste", text).event));
    expect(uiStore.getState().window.currentFullscreenModal).toBe("pasteCues");
    expect(getShowState().cues).toHaveLength(0);
    expect(await screen.findByText("Choose Cue Category")).toBeTruthy();
    expect(screen.getByText("Couldn't find the cue category for one or more of your pasted cues. Please select a category for any unmatched cues. :")).toBeTruthy();
    // Cancel: nothing pasted, nothing left waiting.
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect([uiStore.getState().window.currentFullscreenModal, uiStore.getState().window.pasteCues.length, getShowState().cues.length]).toEqual(["none", 0, 0]);
    // Again: with the focus on the dialog itself, as it opens, Arrow Up wraps to the last
    // category and Enter pastes.
    act(() => void document.body.dispatchEvent(clipboardEvent("paste", text).event));
    const dialog = await screen.findByRole("dialog");
    fireEvent.keyDown(dialog, { key: "ArrowUp" });
    fireEvent.keyDown(dialog, { key: "Enter" });
    const last = categories[categories.length - 1];
    const byNumber = new Map(getShowState().cues.map((c) => [c.cueNumber, c]));
    expect([byNumber.get("7")?.cueCategory, byNumber.get("8")?.cueCategory]).toEqual([last.id, categories[0].id]);
    expect([...editSelectionActions.getSelectedCues()].sort()).toEqual(getShowState().cues.map((c) => c.id).sort());
    expect(await screen.findByText("Couldn't find the timer Act timer in this document.")).toBeTruthy();
    expect(uiStore.getState().window.currentFullscreenModal).toBe("none");
  });
});

describe("Escape in edit mode", () => {
  afterEach(cleanup);

  it("clears the selection and ends annotating; in a text field it does neither", async () => {
    await show([], []);
    editSelectionActions.setSelectedCues([id(1)]);
    const endAnnotation = vi.fn();
    renderLayer({ model: { mode: "editMode" } as DocumentModel, viewportTop: () => null, scriptPages: () => ({ heights: [], widths: [], zoom: 1 }), tableShown: false, endAnnotation });
    const field = document.createElement("input");
    document.body.appendChild(field);
    act(() => void field.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })));
    expect(endAnnotation).not.toHaveBeenCalled();
    act(() => void document.body.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })));
    expect(endAnnotation).toHaveBeenCalledTimes(1);
    expect(editSelectionActions.getSelectedCues()).toEqual([]);
    field.remove();
  });
});

describe("deleting with the keys and by cutting", () => {
  afterEach(cleanup);

  // A selection checkbox just ticked keeps the focus: the keys pressed there are the window's.
  it.each(["Delete", "Backspace", "cut", "cut in performance mode", "Delete at a ticked checkbox"])("%s takes the cues out of both selections and drops their standby states", async (how) => {
    const model = await showModelForTests();
    const categories = model.get_default_cue_categories() as unknown as CueCategory[];
    const base = { cueNotes: "", cueDescription: "", cueExtensions: [], ignoredWarningTypes: [], cueDestinationShape: "none", cueDestinationStrikethrough: false, cueDestination: null };
    const cues = [1, 2, 3].map((n) => ({ ...base, id: id(n), cueNumber: String(n), cueCategory: categories[0].id, cuePosition: { x: 0, y: 700 - n * 50, page: 1 } }));
    await show(categories, cues);
    editSelectionActions.setSelectedCues([id(1), id(2)]);
    performanceSelectionActions.setSelectedCues([id(2), id(3)]);
    standbyActions.setCueStandbyState([id(2), id(3)], "standby");
    const mode = how.endsWith("performance mode") ? "performanceMode" : "editMode";
    render(<CueEditingLayer model={{ mode } as DocumentModel} viewportTop={() => null} scriptPages={() => ({ heights: [], widths: [], zoom: 1 })} tableShown={false} />);
    const checkbox = document.body.appendChild(Object.assign(document.createElement("input"), { type: "checkbox" }));
    act(() => {
      if (how.startsWith("cut")) document.body.dispatchEvent(clipboardEvent("cut").event);
      else if (how.startsWith("Delete at")) checkbox.dispatchEvent(new KeyboardEvent("keydown", { key: "Delete", bubbles: true, cancelable: true }));
      else document.body.dispatchEvent(new KeyboardEvent("keydown", { key: how, bubbles: true, cancelable: true }));
    });
    checkbox.remove();
    expect(getShowState().cues.map((c) => c.id)).toEqual([id(3)]);
    expect(editSelectionActions.getSelectedCues()).toEqual([]);
    expect(performanceSelectionActions.getSelectedCues()).toEqual([id(3)]);
    expect(Object.keys(getSessionState().cueStandbyStates)).toEqual([id(3)]);
  });
});
