// Moving the performance selection with the arrow keys, in the show's cue order.
import { nextCueToRun, type RunState } from "./nextCue";

export interface SelectionState extends RunState {
  selection: readonly string[]; // in the order the cues were selected; the last is L
  linkedGroup(cueIds: readonly string[]): string[];
}

function positions(state: SelectionState): Map<string, number> {
  return new Map(state.cues.map((c, i) => [c.id, i]));
}
function visibleAfter(state: SelectionState, index: number): string | null {
  for (let i = index + 1; i < state.cues.length; i += 1) if (state.visibilityOf(state.cues[i].cueCategory) !== "hidden") return state.cues[i].id;
  return null;
}
function visibleBefore(state: SelectionState, index: number): string | null {
  for (let i = index - 1; i >= 0; i -= 1) if (state.visibilityOf(state.cues[i].cueCategory) !== "hidden") return state.cues[i].id;
  return null;
}
function selectedRange(state: SelectionState): { low: number; high: number } | null {
  const at = positions(state);
  const indices = state.selection.map((id) => at.get(id)).filter((i): i is number => i !== undefined);
  return indices.length ? { low: Math.min(...indices), high: Math.max(...indices) } : null;
}

// Down: the next cue to run without a selection, else the visible cue after the selection.
export function selectNext(state: SelectionState): string[] | null {
  const range = selectedRange(state);
  if (!range) {
    const next = nextCueToRun(state);
    return next ? state.linkedGroup([next.id]) : null;
  }
  const id = visibleAfter(state, range.high);
  return id ? state.linkedGroup([id]) : null;
}

export function selectPrevious(state: SelectionState): string[] | null {
  const range = selectedRange(state);
  if (!range) return null;
  const id = visibleBefore(state, range.low);
  return id ? state.linkedGroup([id]) : null;
}

// Shift+Down / Shift+Up: the one cue to toggle in the selection, or null for nothing.
export function extendOrShrink(state: SelectionState, down: boolean): string | null {
  const range = selectedRange(state);
  if (!range) return down ? visibleAfter(state, -1) : null;
  const at = positions(state);
  const last = state.selection[state.selection.length - 1];
  const lastIndex = at.get(last) ?? range.high;
  const group = state.linkedGroup([last]).map((id) => at.get(id)).filter((i): i is number => i !== undefined);
  const groupLow = Math.min(...group);
  const groupHigh = Math.max(...group);
  const selected = new Set(state.selection);
  const exactlyGroup = group.length === selected.size && state.linkedGroup([last]).every((id) => selected.has(id));
  const startsTogether = groupLow === range.low;
  const endsTogether = groupHigh === range.high;
  let add: string | null;
  if (exactlyGroup) add = down ? visibleAfter(state, range.high) : visibleBefore(state, range.low);
  else if (down) {
    if (startsTogether && !endsTogether) return last;
    add = startsTogether || endsTogether ? visibleAfter(state, range.high) : visibleAfter(state, lastIndex);
  } else {
    if (endsTogether) return last;
    add = startsTogether ? visibleBefore(state, range.low) : visibleBefore(state, lastIndex);
  }
  if (add === null) return null;
  return selected.has(add) ? last : add;
}
