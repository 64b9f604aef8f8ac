// The selection after a click on a cue outside edit mode, in the script and in the table alike.
// `order` is the ids of the cues the user sees, in cue order.
export interface ClickModifiers {
  shift: boolean;
  /** Cmd on macOS, Ctrl elsewhere. */
  command: boolean;
}

export function selectionAfterClick(selection: readonly string[], order: readonly string[], cueId: string, keys: ClickModifiers): string[] {
  if (keys.shift && selection.length > 0) return [...selection, ...rangeToAdd(selection, order, cueId)];
  const selected = selection.includes(cueId);
  if (selected) return keys.command ? selection.filter((id) => id !== cueId) : [];
  if (keys.command) return [...selection, cueId];
  return [cueId];
}

// The cues a Shift click adds: those from the last selected cue to the clicked one that are not
// selected yet, walked towards the clicked cue, so that it ends the list and counts as the last
// selected for the next Shift click or Shift+arrow. When the last selected cue is not among
// `order` (its category hidden, say) there is no range and only the clicked cue is added.
function rangeToAdd(selection: readonly string[], order: readonly string[], cueId: string): string[] {
  const from = order.indexOf(selection[selection.length - 1]);
  const to = order.indexOf(cueId);
  const walked = from === -1 || to === -1 ? [cueId]
    : from <= to ? order.slice(from, to + 1) : order.slice(to, from + 1).reverse();
  return walked.filter((id) => !selection.includes(id));
}

// Shift+Down (+1) or Shift+Up (−1) in edit mode: the next (previous) visible cue after (before)
// the last selected one joins the selection; when it is selected already, the last selected
// cue leaves it instead. `visibleOrder` is the visible cues' ids in cue order.
export function selectionAfterShiftStep(selection: readonly string[], visibleOrder: readonly string[], step: 1 | -1): string[] {
  const last = selection[selection.length - 1];
  if (last === undefined) return [...selection];
  const at = visibleOrder.indexOf(last);
  const neighbour = at === -1 ? undefined : visibleOrder[at + step];
  if (neighbour === undefined) return [...selection];
  return selection.includes(neighbour) ? selection.slice(0, -1) : [...selection, neighbour];
}
