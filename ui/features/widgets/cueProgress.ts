// The last complete and next upcoming cues of performance widgets.
import type { CueState, VisibleCueCategory } from "../cues/cueTypes";

type States = Record<string, string>;
const stateOf = (states: States, id: string) => states[id] ?? "ready";

function lastCompleteIndex(cues: readonly CueState[], states: States): number {
  for (let i = cues.length - 1; i >= 0; i--) if (stateOf(states, cues[i].id) === "complete") return i;
  return -1;
}

/** The last complete cue among the cues in order, optionally only of one category. */
export function lastCompleteCue(cues: readonly CueState[], states: States, categoryId?: string): CueState | undefined {
  const chosen = categoryId === undefined ? cues : cues.filter((cue) => cue.cueCategory === categoryId);
  const at = lastCompleteIndex(chosen, states);
  return at < 0 ? undefined : chosen[at];
}

/**
 * The first ready cue after the last complete one (searched among all cues) whose category is
 * one of the given ones and plainly visible: a "skipped" category is passed over.
 */
export function nextUpcomingCue(cues: readonly CueState[], states: States, categories: readonly VisibleCueCategory[]): CueState | undefined {
  const visible = new Set(categories.filter((c) => c.visibility === "visible").map((c) => c.id));
  const start = lastCompleteIndex(cues, states) + 1;
  return cues.slice(start).find((cue) => visible.has(cue.cueCategory) && stateOf(states, cue.id) === "ready");
}
