// What a collapsed cue body shows in edit mode after its texts: a selection checkbox and the
// drag handle. They live in the viewer's frame, so they are styled inline. The drag itself is
// the drag layer's: it finds handles by their data attribute.
import type { MouseEvent } from "react";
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

const stop = (event: MouseEvent) => event.stopPropagation();

export function CueEditHandles({ cueId, cueNumber, selected }: { cueId: string; cueNumber: string; selected: boolean }) {
  return (
    <span style={{ display: "inline-flex", alignItems: "center", marginLeft: 8, gap: 2 }}>
      <input
        type="checkbox"
        aria-label={`Select cue ${cueNumber}`}
        checked={selected}
        onMouseDown={stop}
        onClick={(event) => {
          event.stopPropagation();
          event.preventDefault();
          toggleFromCheckbox(cueId, event.shiftKey);
        }}
        onChange={() => undefined}
        style={{ width: 16, height: 16, margin: 0, cursor: "pointer", accentColor: "#66bb6a" }}
      />
      <span
        {...{ [DRAG_HANDLE_ATTRIBUTE]: cueId }}
        role="button"
        aria-label={`Move cue ${cueNumber}`}
        title={`Move cue ${cueNumber}`}
        onMouseDown={stop}
        onClick={stop}
        style={{ minWidth: 32, height: 24, display: "inline-flex", alignItems: "center", justifyContent: "center", cursor: "grab", touchAction: "none", fontSize: 16, lineHeight: 1, userSelect: "none" }}
      >
        ⠿
      </span>
    </span>
  );
}
