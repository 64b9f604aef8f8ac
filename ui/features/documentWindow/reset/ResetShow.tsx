// The app bar's "Reset Show" control and its confirmation dialog.
import RestartAltIcon from "@mui/icons-material/RestartAlt";
import { Button, Dialog, DialogActions, DialogContent, DialogContentText, DialogTitle, IconButton, Tooltip, useMediaQuery } from "@mui/material";
import { memo, useEffect } from "react";
import { uiActions, useAppDispatch, useAppSelector } from "../../uiStore/uiStore";
import { resetShow } from "./resetShow";

const TOOLTIP = "Reset all cues, deselect all performance mode cues, stop and reset all timers, and clear all recorded timer values";

// Enter confirms, unless a control that takes Enter itself has focus.
function takesEnter(element: Element | null): boolean {
  const el = element as HTMLElement | null;
  return !!el && (["BUTTON", "INPUT", "TEXTAREA"].includes(el.tagName) || el.isContentEditable);
}

export function ResetShowButton() {
  const dispatch = useAppDispatch();
  const narrow = useMediaQuery("(max-width:600px)");
  const open = () => dispatch(uiActions.setFullscreenModal({ modal: "resetShow" }));
  return (
    <Tooltip title={TOOLTIP} describeChild>
      {narrow ? (
        <IconButton aria-label="Reset Show" onClick={open} color="inherit">
          <RestartAltIcon />
        </IconButton>
      ) : (
        <Button onClick={open} color="inherit">
          Reset Show
        </Button>
      )}
    </Tooltip>
  );
}

// Memoised: it reads the stores itself, and the window renders on every Go.
export const ResetShowDialog = memo(function ResetShowDialog() {
  const dispatch = useAppDispatch();
  const open = useAppSelector((s) => s.window.currentFullscreenModal === "resetShow");
  const close = () => dispatch(uiActions.setFullscreenModal({ modal: "none" }));
  const confirm = () => {
    resetShow();
    close();
  };
  useEffect(() => {
    if (!open) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Enter" || event.repeat || takesEnter(document.activeElement)) return;
      event.preventDefault();
      confirm();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  });
  return (
    <Dialog open={open} onClose={close} maxWidth="xs" aria-label="Reset show" disableRestoreFocus>
      <DialogTitle>Reset show?</DialogTitle>
      <DialogContent>
        <DialogContentText>
          This will reset all cues, clear performance selections, stop and reset all timers, and clear recorded timer values.
        </DialogContentText>
      </DialogContent>
      <DialogActions>
        <Button onClick={close}>Cancel</Button>
        <Button onClick={confirm} color="error">
          Reset show
        </Button>
      </DialogActions>
    </Dialog>
  );
});
