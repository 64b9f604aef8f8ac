// The selection after a click on a cue outside edit mode. `order` is every cue id in cue order.
export interface ClickModifiers {
  shift: boolean;
  /** Cmd on macOS, Ctrl elsewhere. */
  command: boolean;
}

export function selectionAfterClick(selection: readonly string[], order: readonly string[], cueId: string, keys: ClickModifiers): string[] {
  const selected = selection.includes(cueId);
  if (keys.shift && selection.length > 0) {
    const from = order.indexOf(selection[selection.length - 1]);
    const to = order.indexOf(cueId);
    if (from !== -1 && to !== -1) {
      const range = order.slice(Math.min(from, to), Math.max(from, to) + 1);
      return [...selection, ...range.filter((id) => !selection.includes(id))];
    }
  }
  if (selected) return keys.command ? selection.filter((id) => id !== cueId) : [];
  if (keys.command) return [...selection, cueId];
  return [cueId];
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
