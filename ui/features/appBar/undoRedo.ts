// Undo and redo across the app's show edits and the PDF annotation editor's steps, newest first.
import { showUndoManager } from "../../foundation/crdt/replicas";
import { undoCoordinator } from "../../foundation/crdt/pageUndoCoordinator";

export function canUndo(): boolean {
  return undoCoordinator.pdfCanUndo() || (showUndoManager()?.canUndo() ?? false);
}
export function canRedo(): boolean {
  return undoCoordinator.pdfCanRedo() || (showUndoManager()?.canRedo() ?? false);
}

/** Takes back the newest step; `afterAppStep` runs when it was a show edit. */
export function undo(afterAppStep: () => void): void {
  const target = undoCoordinator.nextUndoTarget() ?? (showUndoManager()?.canUndo() ? "app" : null);
  if (target === "pdf") undoCoordinator.pdfUndo();
  else if (target === "app" && showUndoManager()?.undo()) afterAppStep();
}

export function redo(afterAppStep: () => void): void {
  const target = undoCoordinator.nextRedoTarget() ?? (showUndoManager()?.canRedo() ? "app" : null);
  if (target === "pdf") undoCoordinator.pdfRedo();
  else if (target === "app" && showUndoManager()?.redo()) afterAppStep();
}

export const subscribeToUndo = (listener: () => void) => undoCoordinator.subscribe(listener);
