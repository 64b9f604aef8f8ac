// A dialog that asks which category pasted cues join: one radio button per category, coloured
// in the category's colour when chosen, the first chosen when it opens or the choice goes away.
// Arrow keys move the choice round the list and Enter pastes, so the keyboard alone finishes it.
import { Button, FormControlLabel, Radio, RadioGroup, Typography } from "@mui/material";
import { useEffect, useState, type KeyboardEvent } from "react";
import { ModalFrame } from "../../foundation/ModalFrame";

export interface ChoosableCategory { id: string; fullName: string; color: string }

export interface CategoryChoiceDialogProps {
  open: boolean;
  title: string;
  text: string;
  categories: readonly ChoosableCategory[];
  onPaste(categoryId: string): void;
  onCancel(): void;
}

export function CategoryChoiceDialog({ open, title, text, categories, onPaste, onCancel }: CategoryChoiceDialogProps) {
  const [chosen, setChosen] = useState<string | null>(null);
  useEffect(() => {
    if (open && !categories.some((c) => c.id === chosen)) setChosen(categories[0]?.id ?? null);
  }, [open, categories, chosen]);
  const move = (step: number) => {
    if (categories.length === 0) return;
    const at = Math.max(0, categories.findIndex((c) => c.id === chosen));
    setChosen(categories[(at + step + categories.length) % categories.length].id);
  };
  // Anywhere in the dialog: it opens with the focus on its own frame, not on a choice.
  const onKeyDown = (event: KeyboardEvent) => {
    const step = { ArrowDown: 1, ArrowUp: -1 }[event.key];
    if (step !== undefined) {
      event.preventDefault();
      move(step);
    } else if (event.key === "Enter" && chosen !== null && !(event.target as HTMLElement).closest?.("button")) {
      event.preventDefault();
      onPaste(chosen);
    }
  };
  return (
    <ModalFrame
      open={open}
      onClose={onCancel}
      size="xs"
      title={title}
      onKeyDown={onKeyDown}
      footer={
        <>
          <Button onClick={onCancel}>Cancel</Button>
          <Button variant="contained" disabled={chosen === null} onClick={() => chosen !== null && onPaste(chosen)}>Paste</Button>
        </>
      }
    >
      <div>
        <Typography>{text}</Typography>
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
