import { Alert, Snackbar } from "@mui/material";
import { useState } from "react";
import { currentWindowLabel, FAILURE_MESSAGE_EVENT } from "./appInvoke";
import { useAppEvent } from "./useAppEvent";

// Shows the latest failure sent to this window; the text is always rendered as text.
export function FailureMessageSnackbar() {
  const [message, setMessage] = useState<string | null>(null);
  const [open, setOpen] = useState(false);
  useAppEvent<unknown>(
    FAILURE_MESSAGE_EVENT,
    (e) => {
      setMessage(typeof e.payload === "string" ? e.payload : String(e.payload));
      setOpen(true);
    },
    { target: { kind: "Window", label: currentWindowLabel() } },
  );
  return (
    <Snackbar
      open={open}
      autoHideDuration={3000}
      onClose={(_event, reason) => {
        if (reason !== "clickaway") setOpen(false);
      }}
    >
      <Alert severity="error" variant="filled" onClose={() => setOpen(false)} data-testid="failure-message">
        {message}
      </Alert>
    </Snackbar>
  );
}
