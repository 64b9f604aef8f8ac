// The model the app bar, the window's event handlers, the editing layers, the add-cue column and
// the widget layer are given: the show's part, the mode, and the edit selection while editing,
// which is all they read. A Go changes only the rest of the session (standby states, the
// performance selection, timers), and they then keep the model they had instead of rendering
// their many controls and dialogs again while the show runs.
import { useRef } from "react";
import type { DocumentModel } from "./documentModel";

const UNREAD_SESSION_PARTS: ReadonlySet<string> = new Set(["timerRuntimes", "standbyStates", "selection"]);

/** Whether the bar shows the same for `next` as for `kept` (parts compared by identity). */
export function sameForBar(kept: DocumentModel, next: DocumentModel): boolean {
  const keys = Object.keys(next) as (keyof DocumentModel)[];
  if (keys.length !== Object.keys(kept).length) return false;
  if (next.mode === "editMode" && kept.selection !== next.selection) return false;
  return keys.every((key) => UNREAD_SESSION_PARTS.has(key) || kept[key] === next[key]);
}

export function useBarModel(model: DocumentModel): DocumentModel {
  const kept = useRef(model);
  if (kept.current !== model && !sameForBar(kept.current, model)) kept.current = model;
  return kept.current;
}
