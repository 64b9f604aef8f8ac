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
