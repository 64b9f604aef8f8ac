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
  it("waits out an edit made just before, so that the cue moves begin a step of their own that shows the old script on undo", async () => {
    const c = createUndoCoordinator(() => undefined);
    const shown: Uint8Array[] = [];
    c.appStepPushed(true); // a cue edit
    const edit = c.newestAppStep();
    vi.advanceTimersByTime(300);
    let finish: (() => void) | null = null;
    void beginScriptReplacement(c, (bytes) => shown.push(bytes), OLD, NEW).then((f) => (finish = f));
    await vi.advanceTimersByTimeAsync(600);
    expect(finish).toBeNull(); // the show undo manager would still merge a commit into the edit
    await vi.advanceTimersByTimeAsync(200);
    expect(finish).not.toBeNull();
    expect(c.appStepPushed(true)).not.toBe(edit); // the moves: a new step, not the edit's
    finish!();
    expect(c.nextUndoTarget()).toBe("app");
    undoApp(c);
    expect(shown).toEqual([OLD]);
    expect(c.newestAppStep()).toBe(edit); // the edit is still there to undo on its own
  });

  it("when no cue moved, a step of its own shows the old script on undo and the new one on redo", async () => {
    const c = createUndoCoordinator(() => undefined);
    const shown: Uint8Array[] = [];
    c.appStepPushed(true);
    vi.advanceTimersByTime(5000);
    const finish = await beginScriptReplacement(c, (bytes) => shown.push(bytes), OLD, NEW);
    finish();
    expect(c.nextUndoTarget()).toBe("script");
    c.scriptUndo();
    expect(c.nextUndoTarget()).toBe("app");
    c.scriptRedo();
    expect(shown).toEqual([OLD, NEW]);
  });
});
