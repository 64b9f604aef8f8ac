// Replacing the script is one undo step of its own: undoing it shows the previous script with
// the cues where they were, redoing it the new one with the migrated places.
import type { UndoCoordinator } from "../../foundation/crdt/undoCoordinator";

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

// Resolves once the cue moves about to be made would begin an undo step of their own (an edit
// made just before would otherwise take them in), with the function to call once they are made.
// It ties showing the scripts to the moves' step, or, when no cue moved, makes a step of the
// coordinator's own that does only that.
export async function beginScriptReplacement(
  coordinator: UndoCoordinator, showScript: (bytes: Uint8Array) => void, previous: Uint8Array, next: Uint8Array,
): Promise<() => void> {
  for (let wait = coordinator.msUntilAppStepStandsAlone(); wait > 0; wait = coordinator.msUntilAppStepStandsAlone()) await sleep(wait);
  const before = coordinator.newestAppStep();
  return () => {
    const effect = { undo: () => showScript(previous), redo: () => showScript(next) };
    const step = coordinator.newestAppStep();
    if (step !== null && step !== before) coordinator.attachSideEffect(step, effect);
    else coordinator.recordScriptStep(effect);
  };
}
