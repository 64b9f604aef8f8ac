// The cue editor's number and notes fields, and the stored text they show.
import { InputBase } from "@mui/material";
import { memo, useMemo, type KeyboardEvent as ReactKeyboardEvent, type RefObject } from "react";
import { showActions } from "../../show/showActions";
import { storedCue, useStoredTextField } from "../storedTextField";
import type { LateKeyTarget } from "./lateKeys";

// The cue's notes or number as the store has them, for keys that come in after the editor closed.
export function lateKeyTarget(cueId: string, field: "cueNotes" | "cueNumber"): LateKeyTarget {
  return {
    read: () => String(storedCue(cueId)?.[field] ?? ""),
    write: (value) => (field === "cueNotes" ? showActions.updateCueNote(cueId, value) : showActions.updateCueNumber(cueId, value)),
  };
}

interface CueTextFieldProps {
  cueId: string;
  field: "cueNotes" | "cueNumber";
  inputRef: RefObject<HTMLInputElement | null>;
  onKeyDown(event: ReactKeyboardEvent): void;
  onBlur?(): void;
  placeholder?: string;
  label: string;
  id: string;
  width: number;
}

// The pages' base styles give every input a rounded drop shadow of its own: inside the field's
// box it drew a second, offset box under the text, and the slow page (WebKitGTK, which draws
// without compositing on a machine without a GPU) blurred that shadow again with every key, which
// made a key's redraw in the editor twice the table's (whose plain fields drop it too).
const PLAIN_INPUT = { boxShadow: "none", borderRadius: 0 } as const;

// The number or notes field: it keeps its text in its element (storedTextField).
export const CueTextField = memo(function CueTextField({ cueId, field, inputRef, onKeyDown, onBlur, placeholder, label, id, width }: CueTextFieldProps) {
  const stored = useMemo(() => lateKeyTarget(cueId, field), [cueId, field]);
  const { defaultValue, onChange } = useStoredTextField(stored, inputRef);
  return (
    <InputBase
      inputRef={inputRef}
      defaultValue={defaultValue}
      onChange={onChange}
      onKeyDown={onKeyDown}
      onBlur={onBlur}
      placeholder={placeholder}
      inputProps={{ "aria-label": label, id }}
      sx={{ width, bgcolor: "rgba(255,255,255,0.85)", borderRadius: 1, px: 0.5, color: "#000", "& .MuiInputBase-input": PLAIN_INPUT }}
    />
  );
});
