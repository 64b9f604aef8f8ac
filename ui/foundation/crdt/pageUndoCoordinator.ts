// The page's one undo coordinator. Its app lists start anew with every replica set; PDF steps
// mark the document edited (app edits reach the core as updates).
import { appInvoke } from "../appInvoke";
import { onReplicasReset, setShowUndoHooks } from "./replicas";
import { createUndoCoordinator } from "./undoCoordinator";

export const undoCoordinator = createUndoCoordinator(() => void appInvoke("mark_document_edited_command"));
onReplicasReset(() => undoCoordinator.clearAppLists());
setShowUndoHooks({
  pushed: (onUndoStack) => undoCoordinator.appStepPushed(onUndoStack),
  popped: (fromUndoStack) => undoCoordinator.appStepPopped(fromUndoStack),
});
