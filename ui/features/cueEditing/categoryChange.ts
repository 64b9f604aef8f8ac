// The category chosen for a cue in edit mode applies to every selected cue when the cue is
// selected, else to the cue alone.
import { editSelectionActions } from "../show/sessionActions";
import { showActions } from "../show/showActions";

export function changeCueCategory(cueId: string, categoryId: string, selection: readonly string[] = editSelectionActions.getSelectedCues()): void {
  if (selection.includes(cueId)) showActions.updateCueCategories([...selection], categoryId);
  else showActions.updateCueCategory(cueId, categoryId);
}
