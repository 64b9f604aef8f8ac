// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { BURST_GAP_MS, carryOverKey, endTyping, noteTyped } from "./typingCarryOver";

function field(initial: string) {
  let text = initial;
  return { target: { read: () => text, write: (t: string) => void (text = t) }, text: () => text };
}
const key = (k: string, target: EventTarget = document.body, init: KeyboardEventInit = {}) => {
  const event = new KeyboardEvent("keydown", { key: k, bubbles: true, cancelable: true, ...init });
  Object.defineProperty(event, "target", { value: target });
  return event;
};

describe("keys typed for a field that a press has closed", () => {
  afterEach(endTyping);

  it("go into the field while the burst goes on, and are kept from the script", () => {
    const notes = field("(Wagner");
    noteTyped(notes.target, 1000);
    const events = ["i", "a", "n", ")", " ", "Backspace", "!"].map((k) => key(k));
    events.forEach((event, i) => expect(carryOverKey(event, 1010 + 20 * i)).toBe(true));
    expect(notes.text()).toBe("(Wagnerian)!");
    expect(events.every((event) => event.defaultPrevented)).toBe(true);
  });

  it.each([
    ["after a pause longer than a burst's", key("x"), 1000 + BURST_GAP_MS + 1],
    ["with Ctrl held (a shortcut)", key("z", document.body, { ctrlKey: true }), 1010],
    ["aimed at another field", key("x", document.createElement("input")), 1010],
    ["that is no character", key("ArrowDown"), 1010],
  ])("leave a key alone %s", (_name, event, at) => {
    const notes = field("cue");
    noteTyped(notes.target, 1000);
    expect(carryOverKey(event, at)).toBe(false);
    expect([notes.text(), event.defaultPrevented]).toEqual(["cue", false]);
  });

  it("leave every key alone once the field was left with Enter", () => {
    const notes = field("cue");
    noteTyped(notes.target, 1000);
    endTyping();
    expect(carryOverKey(key(" "), 1010)).toBe(false);
  });
});
