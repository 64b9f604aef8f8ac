// The cue editor's number and notes fields, and the stored text they show.
import { InputBase } from "@mui/material";
import { memo, useCallback, useLayoutEffect, useMemo, type KeyboardEvent as ReactKeyboardEvent, type RefObject } from "react";
import { writeTyped } from "../../documentWindow/typingPace";
import { subscribeAll } from "../../show/hooks";
import { showActions } from "../../show/showActions";
import { getShowState } from "../../show/stores";
import type { LateKeyTarget } from "./lateKeys";

// The cue's notes or number as the store has them, for keys that come in after the editor closed.
export function lateKeyTarget(cueId: string, field: "cueNotes" | "cueNumber"): LateKeyTarget {
  return {
    read: () => String(getShowState().cues.find((c) => c.id === cueId)?.[field] ?? ""),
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

// The number or notes field. It shows the stored text, but a key typed renders nothing: the key
// changes the element itself and is stored, and any other change of the stored text (an undo,
// another window, keys that came in after a click) is put into the element. A render per key,
// with the field's styles worked out again, cost a slow page (WebKitGTK) a good part of the time
// between two keys.
export const CueTextField = memo(function CueTextField({ cueId, field, inputRef, onKeyDown, onBlur, placeholder, label, id, width }: CueTextFieldProps) {
  const stored = useMemo(() => lateKeyTarget(cueId, field), [cueId, field]);
  const showStored = useCallback(() => {
    const element = inputRef.current;
    const text = stored.read();
    if (element && element.value !== text) element.value = text;
  }, [inputRef, stored]);
  useLayoutEffect(() => {
    showStored();
    return subscribeAll(showStored);
  }, [showStored]);
  return (
    <InputBase
      inputRef={inputRef}
      defaultValue={stored.read()}
      onChange={(event) => {
        writeTyped(() => stored.write(event.target.value));
        // A text the store did not take as typed is shown as stored.
        showStored();
      }}
      onKeyDown={onKeyDown}
      onBlur={onBlur}
      placeholder={placeholder}
      inputProps={{ "aria-label": label, id }}
      sx={{ width, bgcolor: "rgba(255,255,255,0.85)", borderRadius: 1, px: 0.5, color: "#000" }}
    />
  );
});
