import { afterEach, describe, expect, it, vi } from "vitest";
import { keepKeysTypedBefore } from "./lateKeys";

// An event that happened at `at` (the page's own clock), whenever it is handed to the page.
function happened<E extends Event>(event: E, at: number): E {
  Object.defineProperty(event, "timeStamp", { value: at });
  return event;
}

function pressAwayFrom(text: string, pressedAt: number) {
  const field = document.createElement("input");
  document.body.append(field);
  field.value = text;
  field.setSelectionRange(text.length, text.length);
  let written = text;
  keepKeysTypedBefore(happened(new MouseEvent("pointerdown"), pressedAt), field, { read: () => written, write: (value) => (written = value) });
  const key = (k: string, at: number) => window.dispatchEvent(happened(new KeyboardEvent("keydown", { key: k, cancelable: true }), at));
  return { key, written: () => written };
}

describe("keys typed before a press that takes the focus away", () => {
  afterEach(() => {
    // Ends every wait still listening, so that no case's keys reach another's.
    vi.runAllTimers();
    vi.useRealTimers();
    document.body.replaceChildren();
  });

  it("all reach the field when a starved page hands them over one by one, however long the whole takes", () => {
    vi.useFakeTimers();
    const { key, written } = pressAwayFrom("Wag", 1000);
    for (const [i, k] of [..."nerian)"].entries()) {
      vi.advanceTimersByTime(3000); // each key comes 3 s after the one before: 21 s in all
      key(k, 900 + i);
    }
    expect(written()).toBe("Wagnerian)");
  });

  it("stop at the first key typed after the press, and after a pause with no key", () => {
    vi.useFakeTimers();
    const after = pressAwayFrom("a", 1000);
    after.key("b", 990);
    after.key("c", 1010);
    after.key("d", 995);
    expect(after.written()).toBe("ab");

    const pause = pressAwayFrom("a", 1000);
    pause.key("b", 990);
    vi.advanceTimersByTime(6000);
    pause.key("c", 991);
    expect(pause.written()).toBe("ab");
  });
});
