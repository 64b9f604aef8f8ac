import { describe, expect, it } from "vitest";

import { fileNameOf } from "./arraySlice";
import { createUiStore, createWarningsScheduler, uiActions, type UiStore } from "./uiStore";

describe("file name", () => {
  it.each([
    ["Hamlet.WFX", "Hamlet"],
    ["Hamlet.wfx", "Hamlet"],
    ["Script.pdf", "Script"],
    ["Script.PDF", "Script.PDF"],
    ["Script.pdf.wfx", "Script"],
    ["Plain", "Plain"],
  ])("setName(%j) stores %j", (name, stored) => {
    const store = createUiStore();
    store.dispatch(uiActions.setName(name));
    expect(store.getState().file.fileName).toBe(stored);
    expect(fileNameOf(name)).toBe(stored);
  });
});

describe("modals", () => {
  const open = (store: UiStore, modal: string) => store.dispatch(uiActions.setFullscreenModal({ modal: modal as never }));
  const modal = (store: UiStore) => [store.getState().window.currentFullscreenModal, store.getState().window.pendingFullscreenModal];

  it.each([
    ["a modal asked for while a busy one is open waits, and shows when busy clears", (s: UiStore) => s.dispatch(uiActions.setFullscreenModalBusy(false)), ["merge", null]],
    ["forceCloseFullscreenModal shows the waiting one at once", (s: UiStore) => s.dispatch(uiActions.forceCloseFullscreenModal()), ["merge", null]],
    ["closing is ignored while busy", (s: UiStore) => open(s, "none"), ["settings", "merge"]],
    ["clearPendingFullscreenModal drops the waiting one", (s: UiStore) => s.dispatch(uiActions.clearPendingFullscreenModal()), ["settings", null]],
  ])("%s", (_name, then, expected) => {
    const store = createUiStore();
    store.dispatch(uiActions.setFullscreenModal({ modal: "settings", settingsSection: "timers" }));
    store.dispatch(uiActions.setFullscreenModalBusy(true));
    open(store, "merge");
    expect(modal(store)).toEqual(["settings", "merge"]);
    then(store);
    expect(modal(store)).toEqual(expected);
  });

  it("opening a modal resets the cue arrow; the arrow does not start under an overlay", () => {
    const store = createUiStore();
    store.dispatch(uiActions.startFollowingCursor("c1"));
    expect(store.getState().window.pdfInteractionMode).toBe("cueArrow");
    open(store, "exportTable");
    expect(store.getState().window).toMatchObject({ cueArrowFollowingCursor: null, pdfInteractionMode: "none" });
    store.dispatch(uiActions.startFollowingCursor("c1"));
    expect(store.getState().window.cueArrowFollowingCursor).toBeNull();
    store.dispatch(uiActions.setPdfAnnotationModeActive(true));
    expect(store.getState().window.pdfInteractionMode).toBe("none");
  });
});

describe("warnings", () => {
  const cue = (id: string, cueNumber: string, y: number) => ({
    id,
    cueNumber,
    cueCategory: "c",
    cuePosition: { x: 100, y, page: 1 },
    cueDestination: null,
    cueExtensions: [],
    ignoredWarningTypes: id === "b" ? ["duplicateCueNumber"] : [],
  });

  it("one check per idle period with the latest payload; ignored warnings are marked", () => {
    const store = createUiStore();
    const waiting: (() => void)[] = [];
    const schedule = createWarningsScheduler(store, (run) => waiting.push(run));
    const payload = (cues: ReturnType<typeof cue>[]) => ({
      cuesState: { cues: cues as never, cueCategories: [] },
      independantNumbersForCueCategories: false,
      warningTypesToCheck: ["duplicateCueNumber" as const],
    });
    schedule(payload([cue("a", "1", 700)]));
    schedule(payload([cue("a", "1", 700), cue("b", "1", 300)]));
    expect(waiting).toHaveLength(1);
    waiting[0]();
    expect(store.getState().file.warnings).toEqual({
      "a-duplicateCueNumber": { cueId: "a", warningType: "duplicateCueNumber", ignored: false },
      "b-duplicateCueNumber": { cueId: "b", warningType: "duplicateCueNumber", ignored: true },
    });
    store.dispatch(uiActions.setWarningIgnored({ cueId: "a", warningType: "duplicateCueNumber", ignored: true }));
    store.dispatch(uiActions.setWarningIgnored({ cueId: "zz", warningType: "duplicateCueNumber", ignored: true }));
    expect(Object.values(store.getState().file.warnings).map((w) => w.ignored)).toEqual([true, true]);
  });

  it("a check that finds the same warnings keeps the object; a changed one replaces it", () => {
    const store = createUiStore();
    const check = (cues: ReturnType<typeof cue>[]) =>
      store.dispatch(uiActions.checkWarnings({ cuesState: { cues: cues as never, cueCategories: [] }, independantNumbersForCueCategories: false, warningTypesToCheck: ["duplicateCueNumber"] }));
    const rows: [string, ReturnType<typeof cue>[], boolean][] = [
      ["the same cues", [cue("a", "1", 700), cue("b", "1", 300)], true],
      ["a change the detector does not read", [{ ...cue("a", "1", 700), cueNotes: "new" } as ReturnType<typeof cue>, cue("b", "1", 300)], true],
      ["a warning gone", [cue("a", "1", 700), cue("b", "2", 300)], false],
      ["one ignored", [cue("b", "2", 300), { ...cue("c", "2", 200), ignoredWarningTypes: ["duplicateCueNumber"] }], false],
    ];
    check([cue("a", "1", 700), cue("b", "1", 300)]);
    for (const [what, cues, kept] of rows) {
      const before = store.getState().file.warnings;
      check(cues);
      expect(store.getState().file.warnings === before, what).toBe(kept);
    }
  });
});
