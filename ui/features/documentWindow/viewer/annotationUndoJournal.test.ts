import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { createUndoCoordinator } from "../../../foundation/crdt/undoCoordinator";
import { attachAnnotationJournal, JOURNAL_PATCH_MARKER } from "./annotationUndoJournal";

// A journal that behaves as the viewer's: steps added while it undoes or redoes are not kept.
class Journal {
  done: number[] = [];
  undone: number[] = [];
  private locked = false;
  addCommands({ type = Number.NaN }: { type?: number }) {
    if (!this.locked) this.done.push(type);
  }
  undo() {
    const step = this.done.pop();
    if (step === undefined) return;
    this.locked = true;
    // Undoing an annotation may itself report a step, which must not count.
    this.addCommands({ type: step });
    this.locked = false;
    this.undone.push(step);
  }
  redo() {
    const step = this.undone.pop();
    if (step !== undefined) this.done.push(step);
  }
  cleanUndoStack(type: number) {
    while (this.done[this.done.length - 1] === type) this.done.pop();
  }
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(9_000_000);
});
afterEach(() => vi.useRealTimers());

describe("the annotation editor's undo journal in the window's undo order", () => {
  it("interleaves annotation steps with show edits, newest first, for undo and redo", () => {
    const edited = vi.fn();
    const coordinator = createUndoCoordinator(edited);
    const journal = new Journal();
    attachAnnotationJournal(journal, coordinator);
    coordinator.appStepPushed(true); // a cue edit
    vi.advanceTimersByTime(2000);
    journal.addCommands({ type: 7 }); // then an annotation
    expect(coordinator.nextUndoTarget()).toBe("pdf");
    coordinator.pdfUndo();
    expect(journal.done).toEqual([]);
    expect(journal.undone).toEqual([7]);
    // The annotation's own step during its undo was not recorded; the cue edit is next.
    expect(coordinator.nextUndoTarget()).toBe("app");
    expect(coordinator.nextRedoTarget()).toBe("pdf");
    coordinator.pdfRedo();
    expect(journal.done).toEqual([7]);
    expect(coordinator.nextUndoTarget()).toBe("pdf");
    vi.advanceTimersByTime(300);
    expect(edited).toHaveBeenCalledTimes(1); // steps within 250 ms mark the document edited once
  });

  it("an annotation undone from the viewer's own keys still moves its step", () => {
    const coordinator = createUndoCoordinator(() => undefined);
    const journal = new Journal();
    attachAnnotationJournal(journal, coordinator);
    journal.addCommands({ type: 3 });
    journal.undo();
    expect(coordinator.pdfCanUndo()).toBe(false);
    expect(coordinator.pdfCanRedo()).toBe(true);
  });

  it("wraps each prototype once, however many editors are attached", () => {
    const coordinator = createUndoCoordinator(() => undefined);
    const first = new Journal();
    attachAnnotationJournal(first, coordinator);
    const second = new Journal();
    attachAnnotationJournal(second, coordinator);
    expect((Journal.prototype as unknown as Record<string, unknown>)[JOURNAL_PATCH_MARKER]).toBe(true);
    second.addCommands({ type: 1 });
    coordinator.pdfUndo(); // the newest attached editor is the handler
    expect(second.done).toEqual([]);
    expect(coordinator.pdfCanUndo()).toBe(false);
    expect(coordinator.pdfCanRedo()).toBe(true);
  });

  it("steps the viewer drops from the top of its journal leave the order too", () => {
    const coordinator = createUndoCoordinator(() => undefined);
    const journal = new Journal();
    attachAnnotationJournal(journal, coordinator);
    journal.addCommands({ type: 2 });
    journal.addCommands({ type: 5 });
    journal.addCommands({ type: 5 });
    journal.cleanUndoStack(5);
    expect(journal.done).toEqual([2]);
    coordinator.pdfUndo();
    expect(coordinator.pdfCanUndo()).toBe(false);
  });
});
