// The next cue to run: after the last cue that is complete (or in the given list), the first
// ready cue of a category that is visible and not skipped.
import type { CategoryVisibility, Cue, StandbyState } from "../showTypes";

export interface RunState {
  cues: readonly Cue[]; // in the show's cue order
  visibilityOf(categoryId: string): CategoryVisibility;
  standbyOf(cueId: string): StandbyState;
}

export function nextCueToRun(state: RunState, list: readonly string[] = []): Cue | null {
  const listed = new Set(list);
  let last = -1;
  for (let i = state.cues.length - 1; i >= 0; i -= 1) {
    const cue = state.cues[i];
    if (listed.has(cue.id) || state.standbyOf(cue.id) === "complete") {
      last = i;
      break;
    }
  }
  for (let i = last + 1; i < state.cues.length; i += 1) {
    const cue = state.cues[i];
    if (state.visibilityOf(cue.cueCategory) === "visible" && state.standbyOf(cue.id) === "ready") return cue;
  }
  return null;
}
