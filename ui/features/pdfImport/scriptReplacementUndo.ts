// Replacing the script is one undo step of its own: undoing it shows the previous script with
// the cues where they were, redoing it the new one with the migrated places.
import type { UndoCoordinator } from "../../foundation/crdt/undoCoordinator";

// Closes the newest undo step (`closeStep`), so that the cue moves about to be made begin one of
// their own however soon after an edit they come, and answers the function to call once they are
// made. That function ties showing the scripts to the moves' step, or, when no cue moved, makes
// a step of the coordinator's own that does only that; and closes the step again, so that an
// edit right after the replacement is a step of its own too.
export function beginScriptReplacement<Script>(
  coordinator: UndoCoordinator, closeStep: () => void, showScript: (script: Script) => void, previous: Script, next: Script,
): () => void {
  closeStep();
  const before = coordinator.newestAppStep();
  return () => {
    const effect = { undo: () => showScript(previous), redo: () => showScript(next) };
    const step = coordinator.newestAppStep();
    if (step !== null && step !== before) coordinator.attachSideEffect(step, effect);
    else coordinator.recordScriptStep(effect);
    closeStep();
  };
}
