// The page's one undo coordinator. Its app lists start anew with every replica set; PDF steps
// mark the document edited (app edits reach the core as updates).
import { appInvoke } from "../appInvoke";
import { onReplicasReset, setShowUndoHooks, showUndoManager, showUndoManagerIfMade } from "./replicas";
import { createUndoCoordinator } from "./undoCoordinator";

export const undoCoordinator = createUndoCoordinator(() => void appInvoke("mark_document_edited_command"));
onReplicasReset(() => undoCoordinator.clearAppLists());
setShowUndoHooks({
  pushed: (onUndoStack) => undoCoordinator.appStepPushed(onUndoStack),
  popped: (fromUndoStack) => undoCoordinator.appStepPopped(fromUndoStack),
});

// The window's undo and redo: the newest step of either kind (a show edit or a PDF annotation)
// first. Each says which kind of step it took, if any.
export type UndoStepKind = "pdf" | "app" | "script" | null;
function step(direction: "undo" | "redo"): UndoStepKind {
  const next = direction === "undo" ? undoCoordinator.nextUndoTarget() : undoCoordinator.nextRedoTarget();
  const manager = showUndoManager();
  // Before the coordinator has heard of any step, the show's own stack still counts.
  const target = next ?? (manager && (direction === "undo" ? manager.canUndo() : manager.canRedo()) ? "app" : null);
  if (target === "pdf") {
    if (direction === "undo") undoCoordinator.pdfUndo();
    else undoCoordinator.pdfRedo();
    return "pdf";
  }
  if (target === "script") {
    if (direction === "undo") undoCoordinator.scriptUndo();
    else undoCoordinator.scriptRedo();
    return "script";
  }
  if (target === "app" && manager && (direction === "undo" ? manager.undo() : manager.redo())) return "app";
  return null;
}
// The next show edit begins an undo step of its own, however soon it comes.
export function closeUndoStep(): void {
  showUndoManagerIfMade()?.closeStep();
  undoCoordinator.closeAppStep();
}
export const undoStep = () => step("undo");
export const redoStep = () => step("redo");
export const undoInOrder = () => undoStep() !== null;
export const redoInOrder = () => redoStep() !== null;
