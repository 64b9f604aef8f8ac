// Keys typed into a cue editor's text fields each store the text at once, but the rest of the
// window (the cue layers with their arrows and labels, the bar, the table, the dialogs) draws
// such a show once the keys pause: a render of all of it per key costs a slow page (WebKitGTK)
// more than the time between two keys, and the keys then fell seconds behind. The fields read
// their text from the store themselves. Any other change of the show is drawn at once.
import { useEffect, useRef, useState } from "react";
import { getShowState } from "../show/stores";

// The pause after which typed text is drawn everywhere, and the longest it waits while keys
// keep coming.
export const TYPING_PAUSE_MS = 60;
export const TYPING_LONGEST_WAIT_MS = 400;

const typedStates = new WeakSet<object>();

/** Runs `write` (a store write of a key typed into a field) and marks the show state it left. */
export function writeTyped(write: () => void): void {
  write();
  typedStates.add(getShowState());
}

export const isTypedState = (state: object): boolean => typedStates.has(state);

/** How long to wait before drawing a typed state: until the keys pause, at most the longest
 * wait after the first key drawn late. */
export function typedStateWait(firstLateAt: number, now: number): number {
  return Math.max(0, Math.min(TYPING_PAUSE_MS, firstLateAt + TYPING_LONGEST_WAIT_MS - now));
}

/** The show to draw for the live one: typed states once the keys pause, any other at once. */
export function useTypingPacedShow<S extends object>(live: S): S {
  const [shown, setShown] = useState(live);
  const typed = isTypedState(live);
  // A change that is not typing is drawn in this very render.
  if (!typed && shown !== live) setShown(live);
  const firstLateAt = useRef<number | null>(null);
  useEffect(() => {
    if (!typed) {
      firstLateAt.current = null;
      return;
    }
    const now = performance.now();
    firstLateAt.current ??= now;
    const timer = setTimeout(() => {
      firstLateAt.current = null;
      setShown(live);
    }, typedStateWait(firstLateAt.current, now));
    return () => clearTimeout(timer);
  }, [live, typed]);
  return typed ? shown : live;
}
