import { describe, expect, it } from "vitest";
import { parentPageStarted, type ParentPage } from "./parentPageStart";

// A window page at `readyState`, whose events the test fires.
function parent(readyState: DocumentReadyState, address = false) {
  const documentEvents = new EventTarget();
  const windowEvents = new EventTarget();
  const page: ParentPage = {
    document: { readyState, addEventListener: documentEvents.addEventListener.bind(documentEvents) },
    addEventListener: windowEvents.addEventListener.bind(windowEvents) as Window["addEventListener"],
    ...(address ? { wrenfoldScriptAddress: async () => "/script.pdf" } : {}),
  };
  return { page, documentEvents, windowEvents };
}

const settled = async (promise: Promise<void>) => {
  let done = false;
  void promise.then(() => (done = true));
  await new Promise((r) => setTimeout(r, 0));
  return done;
};

describe("the viewer waits for the window's page to say where the script is", () => {
  it.each([
    ["loading", false, false],
    // Parsed, its modules still to run: the case a viewer starting early meets under load.
    ["interactive", false, false],
    ["interactive", true, true],
    ["complete", false, true],
  ] as const)("a page %s, with the address said: %s, lets the viewer go on at once: %s", async (state, address, atOnce) => {
    expect(await settled(parentPageStarted(parent(state, address).page))).toBe(atOnce);
  });

  it("goes on at the page's DOMContentLoaded, or at its load when that came before", async () => {
    const first = parent("interactive");
    const waitingForModules = parentPageStarted(first.page);
    first.documentEvents.dispatchEvent(new Event("DOMContentLoaded"));
    expect(await settled(waitingForModules)).toBe(true);

    const second = parent("interactive");
    const waitingForLoad = parentPageStarted(second.page);
    second.windowEvents.dispatchEvent(new Event("load"));
    expect(await settled(waitingForLoad)).toBe(true);
  });

  it("a viewer with no window page around it goes on at once", async () => {
    expect(await settled(parentPageStarted(null))).toBe(true);
  });
});
