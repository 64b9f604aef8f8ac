// "QLab Cue Paste Options": the category the waiting pasted cues join. Arrow keys move the
// choice round the list so the keyboard alone finishes a paste.
import { Button, FormControlLabel, Radio, RadioGroup, Typography } from "@mui/material";
import { useEffect, useState, type KeyboardEvent } from "react";
import { ModalFrame } from "../../foundation/ModalFrame";
import { qlabPasteSentence } from "./qlabLines";

export interface PasteCategory { id: string; fullName: string; color: string }

export interface QlabPasteDialogProps {
  open: boolean;
  cueCount: number;
  categories: readonly PasteCategory[];
  onPaste(categoryId: string): void;
  onCancel(): void;
}

export function QlabPasteDialog({ open, cueCount, categories, onPaste, onCancel }: QlabPasteDialogProps) {
  const [chosen, setChosen] = useState<string | null>(null);
  // The first category whenever the dialog opens or the chosen one goes away.
  useEffect(() => {
    if (open && !categories.some((c) => c.id === chosen)) setChosen(categories[0]?.id ?? null);
  }, [open, categories, chosen]);
  const move = (step: number) => {
    if (categories.length === 0) return;
    const at = Math.max(0, categories.findIndex((c) => c.id === chosen));
    setChosen(categories[(at + step + categories.length) % categories.length].id);
  };
  const onKeyDown = (event: KeyboardEvent) => {
    const step = { ArrowDown: 1, ArrowUp: -1 }[event.key];
    if (step !== undefined) {
      event.preventDefault();
      move(step);
    } else if (event.key === "Enter" && chosen !== null) {
      event.preventDefault();
      onPaste(chosen);
    }
  };
  return (
    <ModalFrame
      open={open}
      onClose={onCancel}
      size="xs"
      title="QLab Cue Paste Options"
      footer={
        <>
          <Button onClick={onCancel}>Cancel</Button>
          <Button variant="contained" disabled={chosen === null} onClick={() => chosen !== null && onPaste(chosen)}>Paste</Button>
        </>
      }
    >
      <div onKeyDown={onKeyDown}>
        <Typography>{qlabPasteSentence(cueCount)}</Typography>
        <RadioGroup value={chosen ?? ""} onChange={(e) => setChosen(e.target.value)}>
          {categories.map((category) => (
            <FormControlLabel
              key={category.id}
              value={category.id}
              label={category.fullName}
              control={<Radio sx={{ "&.Mui-checked": { color: category.color } }} />}
            />
          ))}
        </RadioGroup>
      </div>
    </ModalFrame>
  );
}
