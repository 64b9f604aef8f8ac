// Keys typed into a cue's field that arrive after a press has already closed the field. WebKit
// queues a window's key events apart from its pointer events, and sends each key only when the
// page has taken the one before: typed faster than a busy page takes them, the keys still queued
// when the user clicks away arrive after the click, once the field is gone, and would land on the
// script (a space turns its page). A key arriving on no text field while such a burst goes on
// still goes into the field it was typed for.

/**
 * Typed within this time of the key before it, a key belongs to the same burst of typing. The
 * keys' own times are compared (when each was typed), not when the page got them: a busy page
 * may take a while over the click between two of them.
 */
export const BURST_GAP_MS = 300;

export interface TypingTarget {
  /** The text now, read from the show at the key. */
  read(): string;
  write(text: string): void;
}

let last: { target: TypingTarget; at: number } | null = null;

/** A key typed into a field for `target` at `now` (the key's time): the burst goes on. */
export function noteTyped(target: TypingTarget, now: number): void {
  last = { target, at: now };
}

/** The field was left on purpose (Enter): what follows is no longer typed for it. */
export function endTyping(): void {
  last = null;
}

const isTextField = (target: EventTarget | null) =>
  target instanceof Element && (target.closest("input, textarea, select, [contenteditable=true]") !== null);

/**
 * A key that reached no field: while the burst of typing goes on, it is typed into the field's
 * text (a character added, Backspace taking the last away) and goes no further. Answers whether
 * it was taken.
 */
export function carryOverKey(event: KeyboardEvent, now = event.timeStamp): boolean {
  if (!last || now - last.at > BURST_GAP_MS || isTextField(event.target) || event.ctrlKey || event.metaKey || event.altKey || event.isComposing) return false;
  const text = last.target.read();
  if (event.key.length === 1) last.target.write(text + event.key);
  else if (event.key === "Backspace") last.target.write(text.slice(0, -1));
  else if (event.key !== "Shift") return false;
  last.at = now;
  event.preventDefault();
  event.stopImmediatePropagation();
  return true;
}

/** Listens on the documents for keys to carry over; the returned function stops. */
export function listenForCarryOver(docs: readonly Document[]): () => void {
  const onKey = (event: KeyboardEvent) => void carryOverKey(event);
  const targets = docs.map((doc) => doc.defaultView ?? doc);
  for (const t of targets) t.addEventListener("keydown", onKey as EventListener, true);
  return () => {
    for (const t of targets) t.removeEventListener("keydown", onKey as EventListener, true);
  };
}
