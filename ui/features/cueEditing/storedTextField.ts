// A text field of a cue (its number, notes or description, in the cue editor or the table) that
// keeps its text in its element: a key typed renders nothing, the element holds the key and the
// text is stored (a typed write, which the rest of the window draws once the keys pause), and
// any other change of the stored text (an undo, another window, keys handed over after a click)
// is put into the element. A render per key, with the field's styles worked out again, cost a
// slow page (WebKitGTK) a good part of the time between two keys.
import { useCallback, useLayoutEffect, type ChangeEvent, type RefObject } from "react";
import type { CueState } from "../cues/cueTypes";
import { writeTyped } from "../documentWindow/typingPace";
import { subscribeAll } from "../show/hooks";
import { getShowState } from "../show/stores";
import type { LateKeyTarget } from "./expandedEditor/lateKeys";

/** A stored text: how to read it and how to store a new one. */
export type StoredText = LateKeyTarget;

// The cues of a show state by id, made once per cue list: every mounted field (dozens in the
// table) reads its cue at every change of the show.
const cueMaps = new WeakMap<readonly CueState[], Map<string, CueState>>();
export function storedCue(cueId: string): CueState | undefined {
  const cues = getShowState().cues;
  let byId = cueMaps.get(cues);
  if (!byId) cueMaps.set(cues, (byId = new Map(cues.map((cue) => [cue.id, cue]))));
  return byId.get(cueId);
}

/** The field's first text and its change handler, for an uncontrolled input at `inputRef`. */
export function useStoredTextField(stored: StoredText, inputRef: RefObject<HTMLInputElement | null>) {
  const showStored = useCallback(() => {
    const element = inputRef.current;
    const text = stored.read();
    if (element && element.value !== text) element.value = text;
  }, [inputRef, stored]);
  useLayoutEffect(() => {
    showStored();
    return subscribeAll(showStored);
  }, [showStored]);
  const onChange = useCallback(
    (event: ChangeEvent<HTMLInputElement>) => {
      writeTyped(() => stored.write(event.target.value));
      // A text the store did not take as typed is shown as stored.
      showStored();
    },
    [stored, showStored],
  );
  return { defaultValue: stored.read(), onChange };
}
