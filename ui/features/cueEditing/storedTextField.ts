// A text field of a cue (its number, notes or description, in the cue editor or the table) that
// keeps its text in its element: a key typed renders nothing, the element holds the key and the
// text is stored (a typed write, which the rest of the window draws once the keys pause), and
// any other change of the stored text (an undo, another window, keys handed over after a click)
// is put into the element. A render per key, with the field's styles worked out again, cost a
// slow page (WebKitGTK) a good part of the time between two keys.
//
// Keys that come in faster than the page takes them are stored together once they pause (at
// most TYPING_LONGEST_WAIT_MS after the first): a store write with its replica commit per key
// was about a fifth of a slow page's time per key, and nothing but the field shows typed text
// before the keys pause. Any other key (Enter, Escape, a shortcut such as an undo), leaving the
// field, a field unmounted and a pointer press that hands late keys over store the text first.
import { useCallback, useLayoutEffect, useRef, type ChangeEvent, type RefObject } from "react";
import type { CueState } from "../cues/cueTypes";
import { typedStateWait, writeTyped } from "../documentWindow/typingPace";
import { subscribeAll } from "../show/hooks";
import { getShowState } from "../show/stores";
import type { LateKeyTarget } from "./expandedEditor/lateKeys";
import { markStored, markWaiting } from "./waitingText";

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

interface WaitingText {
  text: string;
  firstKeyAt: number;
  timer?: ReturnType<typeof setTimeout>;
}

// Keys that only type into the field; any other is handled with the text stored.
const typesText = (event: KeyboardEvent): boolean =>
  !event.ctrlKey && !event.metaKey && !event.altKey && ([...event.key].length === 1 || event.key === "Backspace" || event.key === "Delete");

/** The field's first text and its change handler, for an uncontrolled input at `inputRef`. */
export function useStoredTextField(stored: StoredText, inputRef: RefObject<HTMLInputElement | null>) {
  const waiting = useRef<WaitingText | null>(null);
  // While typed keys wait to be stored, the element holds the field's text.
  const showStored = useCallback(() => {
    const element = inputRef.current;
    if (!element || waiting.current) return;
    const text = stored.read();
    if (element.value !== text) element.value = text;
  }, [inputRef, stored]);
  const store = useCallback(() => {
    const typed = waiting.current;
    if (!typed) return;
    clearTimeout(typed.timer);
    waiting.current = null;
    markStored(store);
    writeTyped(() => stored.write(typed.text));
    // A text the store did not take as typed is shown as stored.
    showStored();
  }, [stored, showStored]);
  useLayoutEffect(() => {
    showStored();
    const element = inputRef.current;
    const onKeyDown = (event: KeyboardEvent) => typesText(event) || store();
    element?.addEventListener("keydown", onKeyDown);
    element?.addEventListener("blur", store);
    const unsubscribe = subscribeAll(showStored);
    return () => {
      element?.removeEventListener("keydown", onKeyDown);
      element?.removeEventListener("blur", store);
      unsubscribe();
      store();
    };
  }, [inputRef, showStored, store]);
  const onChange = useCallback(
    (event: ChangeEvent<HTMLInputElement>) => {
      const now = performance.now();
      const typed = (waiting.current ??= { text: "", firstKeyAt: now });
      typed.text = event.target.value;
      clearTimeout(typed.timer);
      typed.timer = setTimeout(store, typedStateWait(typed.firstKeyAt, now));
      markWaiting(store);
    },
    [store],
  );
  return { defaultValue: stored.read(), onChange };
}
