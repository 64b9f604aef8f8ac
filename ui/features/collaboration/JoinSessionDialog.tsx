// The welcome window's way into a session that another computer hosts: no show needs to be open.
// Mounted only while it is open, so the browse for hosts starts with it.
import { Button, Dialog, DialogActions, DialogContent, DialogTitle, Stack, Typography } from "@mui/material";
import { useState } from "react";
import { JoinSessionSection, joinSession, useCollaborationName } from "./JoinSession";

export function JoinSessionDialog({ onClose }: { onClose: () => void }) {
  const name = useCollaborationName();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const join = async (ip: string, port: string) => {
    setBusy(true);
    setError(null);
    try {
      await joinSession(ip, port, name.current(), setError);
    } finally {
      setBusy(false);
    }
  };
  return (
    <Dialog open onClose={onClose} fullWidth maxWidth="sm" data-testid="join-session-dialog">
      <DialogTitle>Join a Collaboration Session</DialogTitle>
      <DialogContent>
        <Stack spacing={2} sx={{ pt: 1 }}>
          {error && <Typography color="error" data-testid="collab-error">{error}</Typography>}
          {name.field}
          <JoinSessionSection busy={busy} onJoin={(ip, port) => void join(ip, port)} />
        </Stack>
      </DialogContent>
      <DialogActions>
        <Button onClick={onClose}>Cancel</Button>
      </DialogActions>
    </Dialog>
  );
}
