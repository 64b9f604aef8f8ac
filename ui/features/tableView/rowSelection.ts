// The click rule for cues outside edit mode: Shift adds the range from the last selected cue,
// Cmd toggles, a plain click selects only the cue (or, on a selected cue, clears the selection).

export function clickSelection(
  selection: readonly string[],
  cueId: string,
  order: readonly string[],
  modifiers: { shiftKey: boolean; metaKey: boolean },
): string[] {
  const isSelected = selection.includes(cueId);
  if (modifiers.shiftKey) {
    const last = selection[selection.length - 1];
    const from = last === undefined ? -1 : order.indexOf(last);
    const to = order.indexOf(cueId);
    if (from < 0 || to < 0) return [...selection.filter((id) => id !== cueId), cueId];
    const [low, high] = from < to ? [from, to] : [to, from];
    const range = order.slice(low, high + 1);
    // The clicked cue ends the list, so it counts as the last selected.
    const added = (from < to ? range : [...range].reverse()).filter((id) => !selection.includes(id));
    return [...selection, ...added.filter((id) => id !== cueId), ...(selection.includes(cueId) ? [] : [cueId])];
  }
  if (isSelected) return modifiers.metaKey ? selection.filter((id) => id !== cueId) : [];
  return modifiers.metaKey ? [...selection, cueId] : [cueId];
}
