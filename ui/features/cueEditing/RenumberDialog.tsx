// The renumber dialog: a start and an increment for the selected cues or a category's cues, in cue order.
import { Button, Dialog, DialogActions, DialogContent, DialogTitle, TextField, Typography } from "@mui/material";
import { useState } from "react";
import { renumberDialogTitle, renumberedCueNumbers, renumberProblem } from "./renumber";

export interface RenumberRequest {
  cueIds: string[];
  startNumber: string;
  category: { id: string; name: string } | null;
}

export function RenumberDialog({ request, onClose, onRenumber }: { request: RenumberRequest | null; onClose(): void; onRenumber(ids: string[], numbers: string[]): void }) {
  const [start, setStart] = useState<string | null>(null);
  const [increment, setIncrement] = useState("1");
  const [error, setError] = useState<string | null>(null);
  const count = request?.cueIds.length ?? 0;
  const startText = start ?? request?.startNumber ?? "";
  const close = () => {
    setError(null);
    setIncrement("1");
    setStart(null);
    onClose();
  };
  const submit = () => {
    const problem = renumberProblem(startText, increment, count);
    if (problem) return setError(problem);
    onRenumber(request!.cueIds, renumberedCueNumbers(startText, increment, count)!);
    close();
  };
  return (
    <Dialog open={request !== null} onClose={close} maxWidth="xs" fullWidth id="renumberCues">
      <DialogTitle>{renumberDialogTitle(count, request?.category?.name ?? null)}</DialogTitle>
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
