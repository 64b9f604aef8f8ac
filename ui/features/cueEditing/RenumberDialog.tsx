// The renumber dialog, the window's "renumberCues" or "renumberCuesInCategory" modal: a start and
// an increment for the selected cues or for a category's cues, in cue order. As a modal of the
// window's store it is the one dialog open, and opening it ends annotating and arrow moves.
import { Button, Dialog, DialogActions, DialogContent, DialogTitle, TextField, Typography } from "@mui/material";
import { useState } from "react";
import { useStore } from "react-redux";
import { sortCuesByPosition } from "../cues/cueOrder";
import { editSelectionActions } from "../show/sessionActions";
import { showActions } from "../show/showActions";
import { getShowState } from "../show/stores";
import { currentWarningsCheck, uiActions, useAppSelector, type UiStore } from "../uiStore/uiStore";
import type { WindowState } from "../uiStore/windowSlice";
import { renumberDialogTitle, renumberedCueNumbers, renumberProblem } from "./renumber";

/** The cues a renumber modal works on, in cue order: the selected ones, or all of its category. */
export function renumberCueIds(modal: WindowState["currentFullscreenModal"], category: WindowState["renumberCategory"]): string[] {
  const { cues } = getShowState();
  if (modal === "renumberCuesInCategory") return sortCuesByPosition(cues.filter((cue) => cue.cueCategory === category?.id)).map((cue) => cue.id);
  if (modal !== "renumberCues") return [];
  const selected = new Set(editSelectionActions.getSelectedCues());
  return sortCuesByPosition(cues.filter((cue) => selected.has(cue.id))).map((cue) => cue.id);
}

export function RenumberDialog() {
  const store = useStore() as UiStore;
  const modal = useAppSelector((s) => s.window.currentFullscreenModal);
  const startNumber = useAppSelector((s) => s.window.renumberStartNumber);
  const category = useAppSelector((s) => s.window.renumberCategory);
  const open = modal === "renumberCues" || modal === "renumberCuesInCategory";
  const [start, setStart] = useState<string | null>(null);
  const [increment, setIncrement] = useState("1");
  const [error, setError] = useState<string | null>(null);
  const cueIds = open ? renumberCueIds(modal, category) : [];
  const count = cueIds.length;
  const startText = start ?? startNumber;
  const close = () => {
    setError(null);
    setIncrement("1");
    setStart(null);
    store.dispatch(uiActions.setFullscreenModal({ modal: "none" }));
  };
  const submit = () => {
    const problem = renumberProblem(startText, increment, count);
    if (problem) return setError(problem);
    showActions.updateCueNumbers(cueIds, renumberedCueNumbers(startText, increment, count)!);
    store.dispatch(uiActions.checkWarnings(currentWarningsCheck()));
    close();
  };
  return (
    <Dialog open={open} onClose={close} maxWidth="xs" fullWidth id="renumberCues">
      <DialogTitle>{renumberDialogTitle(count, modal === "renumberCuesInCategory" ? (category?.name ?? "") : null)}</DialogTitle>
      <DialogContent>
        <form
          onSubmit={(event) => {
            event.preventDefault();
            submit();
          }}
        >
          <TextField
            label="Starting Number"
            value={startText}
            autoFocus
            onFocus={(event) => event.target.select()}
            onChange={(event) => setStart(event.target.value)}
            fullWidth
            margin="dense"
          />
          <TextField label="Increment" value={increment} onChange={(event) => setIncrement(event.target.value)} fullWidth margin="dense" />
          <button type="submit" hidden />
        </form>
        {error && (
          <Typography color="error" variant="body2">
            {error}
          </Typography>
        )}
      </DialogContent>
      <DialogActions>
        <Button onClick={close}>Cancel</Button>
        <Button onClick={submit} disabled={count === 0} variant="contained">
          Renumber
        </Button>
      </DialogActions>
    </Dialog>
  );
}
