// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { keepFieldCaretsFromTextLayers } from "./fieldCaretGuard";

// A page with a text layer and two fields of a cue; `heard` counts the selection changes that
// the text layers' own document listener gets.
function page() {
  document.body.innerHTML = `<div class="textLayer"><span>Enter Romeo</span></div><input id="notes"><input id="number"><input type="checkbox" id="select">`;
  const heard = { count: 0 };
  const listen = () => (heard.count += 1);
  document.addEventListener("selectionchange", listen);
  const stop = keepFieldCaretsFromTextLayers(window);
  cleanups.push(() => {
    stop();
    document.removeEventListener("selectionchange", listen);
  });
  const el = (id: string) => document.getElementById(id) as HTMLElement;
  // Fired at the document or, as for a text field's caret, at the field (it bubbles).
  const change = (at: EventTarget = document) => at.dispatchEvent(new Event("selectionchange", { bubbles: true }));
  return { heard, el, change };
}

const cleanups: (() => void)[] = [];
afterEach(() => cleanups.splice(0).forEach((clean) => clean()));

describe("the caret of a text field and the viewer's text layers", () => {
  it("lets the first change after a field takes the focus through, and no more while it keeps it", () => {
    const { heard, el, change } = page();
    el("notes").focus();
    change();
    expect(heard.count).toBe(1);
    for (let key = 0; key < 5; key += 1) change(el("notes"));
    change();
    expect(heard.count).toBe(1);
    // Another field: its first change reaches the text layers again.
    el("number").focus();
    change(el("number"));
    change(el("number"));
    expect(heard.count).toBe(2);
  });

  it("lets every change through while no field outside the text layers has the focus", () => {
    const { heard, el, change } = page();
    el("notes").focus();
    change();
    change();
    el("notes").blur();
    change();
    change();
    expect(heard.count).toBe(3);
    // A ticked checkbox has the focus but no caret.
    el("select").focus();
    change();
    change();
    expect(heard.count).toBe(5);
  });
});
