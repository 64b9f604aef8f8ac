// Keys typed into a cue editor's text fields each store the text at once, but the rest of the
// window (the cue layers with their arrows and labels, the bar, the table, the dialogs) draws
// such a show once the keys pause: a render of all of it per key costs a slow page (WebKitGTK)
// more than the time between two keys, and the keys then fell seconds behind. The fields read
// their text from the store themselves. Any other change of the show is drawn at once.
import { useSyncExternalStore } from "react";
import { subscribeAll } from "../show/hooks";
import { getShowState } from "../show/stores";
import type { ShowState } from "../show/stateTypes";

// The pause after which typed text is drawn everywhere, and the longest it waits while keys
// keep coming.
export const TYPING_PAUSE_MS = 60;
export const TYPING_LONGEST_WAIT_MS = 400;

const typedStates = new WeakSet<object>();
// While a typed key is written: the stores tell their readers before the state is marked.
let writingTyped = false;

/** Runs `write` (a store write of a key typed into a field) and marks the show state it left. */
export function writeTyped(write: () => void): void {
  writingTyped = true;
  try {
    write();
  } finally {
    writingTyped = false;
  }
  typedStates.add(getShowState());
}

export const isTypedState = (state: object): boolean => typedStates.has(state);

/** How long to wait before drawing a typed state: until the keys pause, at most the longest
 * wait after the first key drawn late. */
export function typedStateWait(firstLateAt: number, now: number): number {
  return Math.max(0, Math.min(TYPING_PAUSE_MS, firstLateAt + TYPING_LONGEST_WAIT_MS - now));
}

// The show the window draws, shared by everything that draws it: a typed state waits, any other
// is drawn at once. A typed state does not even render what reads it (the window's whole body
// did, at every key, though it drew nothing new).
let shown: ShowState | null = null;
let timer: ReturnType<typeof setTimeout> | undefined;
let firstLateAt: number | null = null;
const readers = new Set<() => void>();
let unsubscribe: (() => void) | null = null;

function shownShowState(): ShowState {
  const live = getShowState();
  if (shown === null || !(writingTyped || isTypedState(live))) shown = live;
  return shown;
}

function onStoreChange(): void {
  if (!writingTyped && !isTypedState(getShowState())) {
    clearTimeout(timer);
    firstLateAt = null;
    readers.forEach((reader) => reader());
    return;
  }
  const now = performance.now();
  firstLateAt ??= now;
  clearTimeout(timer);
  timer = setTimeout(() => {
    firstLateAt = null;
    shown = getShowState();
    readers.forEach((reader) => reader());
  }, typedStateWait(firstLateAt, now));
}

function subscribeShown(reader: () => void): () => void {
  readers.add(reader);
  unsubscribe ??= subscribeAll(onStoreChange);
  return () => {
    readers.delete(reader);
    if (readers.size > 0) return;
    unsubscribe?.();
    unsubscribe = null;
    clearTimeout(timer);
    firstLateAt = null;
    shown = null;
  };
}

/** The show to draw: typed states once the keys pause, any other at once. */
export function useTypingPacedShow(): ShowState {
  return useSyncExternalStore(subscribeShown, shownShowState, shownShowState);
}
