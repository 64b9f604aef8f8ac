import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { createUndoCoordinator } from "../../foundation/crdt/undoCoordinator";
import { beginScriptReplacement } from "./scriptReplacementUndo";

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(5_000_000);
});
afterEach(() => vi.useRealTimers());

const OLD = Uint8Array.from([1]);
const NEW = Uint8Array.from([2]);

// The coordinator as the show undo manager drives it: an edit pushes a step, undo moves it.
function undoApp(c: ReturnType<typeof createUndoCoordinator>) {
  c.appStepPopped(true);
  c.appStepPushed(false);
}

describe("replacing the script as an undo step", () => {
  it("right after an edit, the cue moves begin a step of their own at once, and an edit right after the replacement one more", () => {
    const c = createUndoCoordinator(() => undefined);
    const shown: Uint8Array[] = [];
    let closed = 0;
    c.appStepPushed(true); // a cue edit
    const edit = c.newestAppStep();
    vi.advanceTimersByTime(300);
    const finish = beginScriptReplacement(c, () => (closed++, c.closeAppStep()), (bytes) => shown.push(bytes), OLD, NEW);
    expect(closed).toBe(1); // the show undo manager's step is closed before the moves
    const moves = c.appStepPushed(true);
    expect(moves).not.toBe(edit);
    finish();
    expect(closed).toBe(2);
    vi.advanceTimersByTime(100);
    const later = c.appStepPushed(true); // an edit right after the replacement
    expect(later).not.toBe(moves);
    undoApp(c);
    expect(shown).toEqual([]); // that edit alone
    undoApp(c);
    expect(shown).toEqual([OLD]); // the moves with the old script
    expect(c.newestAppStep()).toBe(edit); // the edit is still there to undo on its own
  });

  it("when no cue moved, a step of its own shows the old script on undo and the new one on redo", () => {
    const c = createUndoCoordinator(() => undefined);
    const shown: Uint8Array[] = [];
    c.appStepPushed(true);
    const finish = beginScriptReplacement(c, () => c.closeAppStep(), (bytes) => shown.push(bytes), OLD, NEW);
    finish();
    expect(c.nextUndoTarget()).toBe("script");
    c.scriptUndo();
    expect(c.nextUndoTarget()).toBe("app");
    c.scriptRedo();
    expect(shown).toEqual([OLD, NEW]);
  });
});
