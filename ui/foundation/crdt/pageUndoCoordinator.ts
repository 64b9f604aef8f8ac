// The page's one undo coordinator. Its app lists start anew with every replica set; PDF steps
// mark the document edited (app edits reach the core as updates).
import { appInvoke } from "../appInvoke";
import { onReplicasReset, setShowUndoHooks, showUndoManager } from "./replicas";
import { createUndoCoordinator } from "./undoCoordinator";

export const undoCoordinator = createUndoCoordinator(() => void appInvoke("mark_document_edited_command"));
onReplicasReset(() => undoCoordinator.clearAppLists());
setShowUndoHooks({
  pushed: (onUndoStack) => undoCoordinator.appStepPushed(onUndoStack),
  popped: (fromUndoStack) => undoCoordinator.appStepPopped(fromUndoStack),
});

// The window's undo and redo: the newest step of either kind (a show edit or a PDF annotation)
// first. Each says whether it took a step.
export function undoInOrder(): boolean {
  const target = undoCoordinator.nextUndoTarget();
  if (target === "pdf") {
    undoCoordinator.pdfUndo();
    return true;
  }
  return target === "app" ? (showUndoManager()?.undo() ?? false) : false;
}
export function redoInOrder(): boolean {
  const target = undoCoordinator.nextRedoTarget();
  if (target === "pdf") {
    undoCoordinator.pdfRedo();
    return true;
  }
  return target === "app" ? (showUndoManager()?.redo() ?? false) : false;
}
