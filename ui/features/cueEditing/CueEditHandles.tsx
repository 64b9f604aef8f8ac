// What a cue body's selection checkbox and drag handle share with the layers that act on them:
// the drag layer finds handles by their data attribute, and the checkbox toggles its cue.
import { getShowState } from "../show/stores";
import { editSelectionActions } from "../show/sessionActions";
import { selectionAfterClick } from "./clickSelection";

export const DRAG_HANDLE_ATTRIBUTE = "data-cue-drag-handle";

// The checkbox toggles its cue; with Shift it adds the range from the last selected cue.
export function toggleFromCheckbox(cueId: string, shift: boolean): void {
  const selection = editSelectionActions.getSelectedCues();
  if (!shift) return editSelectionActions.toggleSelectCue(cueId);
  const order = getShowState().cues.map((cue) => cue.id);
  editSelectionActions.setSelectedCues(selectionAfterClick(selection, order, cueId, { shift: true, command: false }));
}
