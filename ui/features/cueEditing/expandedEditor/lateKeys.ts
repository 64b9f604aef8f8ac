// Keys typed into a field that the page is handed only after a pointer press took the focus
// away. WebKit hands a busy page its key presses one at a time, each once the page has handled
// the one before, and its pointer presses beside them: a click can come in ahead of keys typed
// before it. Those keys still belong to the field (they are written to it through `write`) and
// must not act where the click put the focus (a space there scrolls the script). An event's time
// is when it happened, not when the page was handed it, so the keys older than the press are
// the field's.
import { isTextField } from "../../../foundation/textFields";
import { storeWaitingText } from "../waitingText";

// Each key older than the press comes in within this time of the one before it, or not at all.
// The wait starts again with every such key: a starved page can take a key a tenth of a second or
// more, so a sentence typed before the press may take longer than this to come in whole.
const LONGEST_WAIT_MS = 5000;

export interface LateKeyTarget {
  read(): string;
  write(value: string): void;
}

// When the event happened, in milliseconds since the epoch (each document counts its events'
// times from its own start).
function happenedAt(event: Event): number {
  const view = (event as UIEvent).view ?? (event.target as Node | null)?.ownerDocument?.defaultView ?? window;
  return view.performance.timeOrigin + event.timeStamp;
}

/** The field's value after one key typed at the caret {start, end}, and the caret after it; null
 * for a key that changes no text. */
export function typedKey(value: string, caret: { start: number; end: number }, key: string): { value: string; caret: number } | null {
  const { start, end } = caret;
  if ([...key].length === 1) return { value: value.slice(0, start) + key + value.slice(end), caret: start + key.length };
  if (key !== "Backspace" && key !== "Delete") return null;
  if (start !== end) return { value: value.slice(0, start) + value.slice(end), caret: start };
  if (key === "Backspace") return start === 0 ? null : { value: value.slice(0, start - 1) + value.slice(start), caret: start - 1 };
  return end >= value.length ? null : { value: value.slice(0, start) + value.slice(start + 1), caret: start };
}

/** From a pointer press that takes the focus from `field`: the keys typed before it that come in
 * after it go to `target` at the field's caret, and nowhere else. */
export function keepKeysTypedBefore(press: Event, field: HTMLElement, target: LateKeyTarget): void {
  if (!isTextField(field)) return;
  const pressedAt = happenedAt(press);
  const length = field.value.length;
  const caret = { start: field.selectionStart ?? length, end: field.selectionEnd ?? length };
  const windows = [...new Set([field.ownerDocument.defaultView, window].filter((w): w is Window & typeof globalThis => !!w))];
  const onKey = (event: KeyboardEvent) => {
    if (happenedAt(event) >= pressedAt) return stop();
    waitAgain();
    // Shortcuts stay shortcuts; a composition is the input method's.
    if (event.ctrlKey || event.metaKey || event.isComposing) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    // The field's own keys, typed before these, are stored first.
    storeWaitingText();
    const typed = typedKey(target.read(), caret, event.key);
    if (!typed) return;
    target.write(typed.value);
    caret.start = caret.end = typed.caret;
  };
  let timer = setTimeout(() => stop(), LONGEST_WAIT_MS);
  const waitAgain = () => {
    clearTimeout(timer);
    timer = setTimeout(() => stop(), LONGEST_WAIT_MS);
  };
  const stop = () => {
    clearTimeout(timer);
    for (const w of windows) w.removeEventListener("keydown", onKey, true);
  };
  for (const w of windows) w.addEventListener("keydown", onKey, true);
}
