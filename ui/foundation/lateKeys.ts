// Keys typed into a text field that the page is handed only after a pointer press took the focus
// away. WebKit hands a busy page its key presses one at a time, each once the page has handled
// the one before, and its pointer presses beside them: a click can come in ahead of keys typed
// before it. Those keys still belong to the field (they are written to it through `write`) and
// must not act where the click put the focus (a space there scrolls the script). An event's time
// is when it happened, not when the page was handed it, so the keys older than the press are
// the field's.
import { isTextField } from "./textFields";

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
 * after it go to `target` at the field's caret, and nowhere else. `beforeEach` runs before each
 * of them is written (a field whose own keys wait to be stored stores them first). */
export function keepKeysTypedBefore(press: Event, field: HTMLElement, target: LateKeyTarget, beforeEach: () => void = () => undefined): void {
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
    beforeEach();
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

// Elements inside which fields hand over their late keys themselves (the cue editor's).
export const OWN_LATE_KEYS_ATTRIBUTE = "data-own-late-keys";

// A field of the page as a late key target: a key written sets its value as typing would, so
// that the page's own handlers (React's change events) take it.
function fieldTarget(field: HTMLInputElement | HTMLTextAreaElement): LateKeyTarget {
  const prototype = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  const setValue = Object.getOwnPropertyDescriptor(prototype, "value")!.set!;
  return {
    read: () => field.value,
    write(value) {
      setValue.call(field, value);
      field.dispatchEvent(new Event("input", { bubbles: true }));
    },
  };
}

/** In every text field of `view`'s document: a pointer press that takes the focus from it leaves
 * it the keys typed before the press (a name typed and the list beside it clicked at once kept
 * only the keys the page had taken by then; the others chose in the list). Answers the removal. */
export function keepLateKeysInFields(view: Window = window): () => void {
  const press = (event: PointerEvent) => {
    const focused = view.document.activeElement;
    if (!isTextField(focused) || event.target === focused || focused.closest(`[${OWN_LATE_KEYS_ATTRIBUTE}]`)) return;
    keepKeysTypedBefore(event, focused, fieldTarget(focused));
  };
  view.addEventListener("pointerdown", press, true);
  return () => view.removeEventListener("pointerdown", press, true);
}
