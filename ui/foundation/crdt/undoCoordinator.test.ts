import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { APP_MERGE_MS, createUndoCoordinator } from "./undoCoordinator";

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(5_000_000);
});
afterEach(() => vi.useRealTimers());

describe("undo coordinator", () => {
  it("undoes the newest step of either kind first", () => {
    const c = createUndoCoordinator(() => undefined);
    expect(c.nextUndoTarget()).toBeNull();
    c.appStepPushed(true); // a cue edit
    vi.advanceTimersByTime(2000);
    c.recordPdfUndoStep(3, false); // an annotation made later
    expect(c.nextUndoTarget()).toBe("pdf");
  });

  it("an app edit within a second of the step it extends takes the newest number", () => {
    const c = createUndoCoordinator(() => undefined);
    c.appStepPushed(true);
    vi.advanceTimersByTime(300);
    c.recordPdfUndoStep(3, false);
    vi.advanceTimersByTime(300);
    const merged = c.appStepPushed(true);
    expect(merged).toBe(3);
    expect(c.nextUndoTarget()).toBe("app");
  });

  it("undo and redo of app steps move their numbers between the lists in order with the PDF's", () => {
    const c = createUndoCoordinator(() => undefined);
    c.recordPdfUndoStep(1, false); // seq 1
    vi.advanceTimersByTime(2000);
    c.appStepPushed(true); // seq 2
    // The show undo manager undoes: pops from the undo stack, pushes onto the redo stack.
    c.appStepPopped(true);
    c.appStepPushed(false);
    expect(c.nextUndoTarget()).toBe("pdf");
    expect(c.nextRedoTarget()).toBe("app");
    // The PDF side undoes too: its step's redo is newer in number than nothing, older than app's.
    c.beginPdfOperation();
    c.endPdfOperation("undo");
    expect(c.nextRedoTarget()).toBe("pdf"); // seq 1 < 2: the older step is redone first
    c.beginPdfOperation();
    c.endPdfOperation("redo");
    // Redo of the app step: popped from the redo stack, pushed back with its number.
    c.appStepPopped(false);
    expect(c.appStepPushed(true)).toBe(2);
    expect(c.nextUndoTarget()).toBe("app");
    expect(c.nextRedoTarget()).toBeNull();
  });

  it("a step's side effect is taken back and done again with it, also after a merge", () => {
    const c = createUndoCoordinator(() => undefined);
    const effect = { undo: vi.fn(), redo: vi.fn() };
    c.appStepPushed(true);
    c.attachSideEffect(c.newestAppStep()!, effect);
    vi.advanceTimersByTime(300);
    c.appStepPushed(true); // merges into the step, which takes a new number
    c.appStepPopped(true);
    c.appStepPushed(false);
    expect(effect.undo).toHaveBeenCalledTimes(1);
    c.appStepPopped(false);
    c.appStepPushed(true);
    expect(effect.redo).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(2000);
    c.appStepPushed(true); // a later step of its own has no side effect
    c.appStepPopped(true);
    expect(effect.undo).toHaveBeenCalledTimes(1);
  });

  it("script steps take their turn by number with app and PDF steps, and a new app edit drops their redo", () => {
    const c = createUndoCoordinator(() => undefined);
    const effect = { undo: vi.fn(), redo: vi.fn() };
    c.appStepPushed(true); // seq 1
    c.recordScriptStep(effect); // seq 2
    c.recordPdfUndoStep(3, false); // seq 3
    expect(c.nextUndoTarget()).toBe("pdf");
    c.beginPdfOperation();
    c.endPdfOperation("undo");
    expect(c.nextUndoTarget()).toBe("script");
    c.scriptUndo();
    expect([effect.undo.mock.calls.length, c.nextUndoTarget(), c.nextRedoTarget()]).toEqual([1, "app", "script"]);
    c.scriptRedo();
    expect([effect.redo.mock.calls.length, c.nextUndoTarget(), c.nextRedoTarget()]).toEqual([1, "script", "pdf"]);
    c.scriptUndo();
    vi.advanceTimersByTime(2000);
    c.appStepPushed(true);
    expect([c.scriptCanUndo(), c.scriptCanRedo()]).toEqual([false, false]);
  });

  it("says how long until an app edit begins a step of its own, counting from a redone step too", () => {
    const c = createUndoCoordinator(() => undefined);
    expect(c.msUntilAppStepStandsAlone()).toBe(0);
    c.appStepPushed(true);
    vi.advanceTimersByTime(400);
    expect(c.msUntilAppStepStandsAlone()).toBe(APP_MERGE_MS - 400 + 50);
    vi.advanceTimersByTime(700);
    expect(c.msUntilAppStepStandsAlone()).toBe(0);
    // The show undo manager redoes the step: it stands anew on its undo stack from now.
    c.appStepPopped(true);
    c.appStepPushed(false);
    vi.advanceTimersByTime(2000);
    c.appStepPopped(false);
    c.appStepPushed(true);
    expect(c.msUntilAppStepStandsAlone()).toBe(APP_MERGE_MS + 50);
  });

  it("PDF steps of one type can overwrite and be dropped, and a new step clears the PDF redo list", () => {
    const c = createUndoCoordinator(() => undefined);
    c.recordPdfUndoStep(5, true);
    c.recordPdfUndoStep(5, true);
    c.beginPdfOperation();
    c.endPdfOperation("undo");
    expect([c.pdfCanUndo(), c.pdfCanRedo()]).toEqual([false, true]);
    c.recordPdfUndoStep(6, false);
    expect(c.pdfCanRedo()).toBe(false);
    c.recordPdfUndoStep(7, false);
    c.recordPdfUndoStep(7, false);
    c.dropPdfUndoSteps(7);
    expect(c.pdfCanUndo()).toBe(true);
    c.dropPdfUndoSteps(6);
    expect(c.pdfCanUndo()).toBe(false);
  });

  it("steps recorded while a PDF undo runs are ignored, and the busy flag clears after it", () => {
    const c = createUndoCoordinator(() => undefined);
    c.beginPdfOperation();
    c.recordPdfUndoStep(1, false);
    expect(c.pdfCanUndo()).toBe(false);
    expect(c.isPdfOperationBusy()).toBe(true);
    c.endPdfOperation(null);
    expect(c.isPdfOperationBusy()).toBe(true);
    vi.advanceTimersByTime(0);
    expect(c.isPdfOperationBusy()).toBe(false);
  });

  it("a throwing PDF handler is dropped with the PDF lists, so undo falls back to the app", () => {
    const c = createUndoCoordinator(() => undefined);
    const listener = vi.fn();
    c.subscribe(listener);
    c.registerPdfUndoHandler({ undo: () => { throw new Error("viewer gone"); }, redo: () => undefined });
    c.appStepPushed(true);
    vi.advanceTimersByTime(2000);
    c.recordPdfUndoStep(1, false);
    listener.mockClear();
    c.pdfUndo();
    expect(listener).toHaveBeenCalled();
    expect(c.nextUndoTarget()).toBe("app");
  });

  it("marks the document edited once, 250 ms after the first PDF step of a burst", () => {
    const mark = vi.fn();
    const c = createUndoCoordinator(mark);
    c.recordPdfUndoStep(1, false);
    vi.advanceTimersByTime(200);
    c.recordPdfUndoStep(2, false);
    c.appStepPushed(true);
    vi.advanceTimersByTime(49);
    expect(mark).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(mark).toHaveBeenCalledTimes(1);
  });
});
