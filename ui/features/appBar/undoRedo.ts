// Undo and redo across the app's show edits and the PDF annotation editor's steps, newest first.
import { showUndoManagerIfMade } from "../../foundation/crdt/replicas";
import { redoStep, undoCoordinator, undoStep } from "../../foundation/crdt/pageUndoCoordinator";

export function canUndo(): boolean {
  return undoCoordinator.pdfCanUndo() || undoCoordinator.scriptCanUndo() || (showUndoManagerIfMade()?.canUndo() ?? false);
}
export function canRedo(): boolean {
  return undoCoordinator.pdfCanRedo() || undoCoordinator.scriptCanRedo() || (showUndoManagerIfMade()?.canRedo() ?? false);
}

/** Takes back the newest step; `afterAppStep` runs when it was a show edit. */
export function undo(afterAppStep: () => void): void {
  if (undoStep() === "app") afterAppStep();
}

export function redo(afterAppStep: () => void): void {
  if (redoStep() === "app") afterAppStep();
}

export const subscribeToUndo = (listener: () => void) => undoCoordinator.subscribe(listener);
