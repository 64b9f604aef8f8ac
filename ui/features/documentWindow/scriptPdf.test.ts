// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";

import { decodeBase64 } from "./scriptPdf";

describe("the script's bytes as base64", () => {
  it.each([
    ["", []],
    ["JVBERi0=", [0x25, 0x50, 0x44, 0x46, 0x2d]],
    ["AP8Afw==", [0, 255, 0, 127]],
  ])("%j decodes to its bytes", (text, bytes) => {
    expect([...(decodeBase64(text) ?? [0xdead])]).toEqual(bytes);
  });
  it("a text that is not base64 is no PDF", () => {
    expect(decodeBase64("not base64!")).toBeNull();
  });
});

describe("work that waits for the viewer's layout of a script", () => {
  afterEach(() => vi.useRealTimers());
  // A fresh page: the module keeps what its viewer told it.
  const freshPage = async () => {
    vi.resetModules();
    const { viewerLayingOutPages } = await import("./scriptPdf");
    const settled = (promise: Promise<void>) => {
      const state = { done: false };
      void promise.then(() => (state.done = true));
      return state;
    };
    const turns = async () => {
      for (let i = 0; i < 5; i += 1) await Promise.resolve();
    };
    return { wait: () => settled(viewerLayingOutPages()), turns };
  };

  it("goes on at once before the viewer shows a document, waits while it lays one out, and goes on once it has", async () => {
    const { wait, turns } = await freshPage();
    const before = wait();
    await turns();
    expect(before.done).toBe(true);
    window.wrenfoldViewerShowsDocument!();
    const during = wait();
    await turns();
    expect(during.done).toBe(false);
    window.wrenfoldViewerPagesLaidOut!();
    await turns();
    expect(during.done).toBe(true);
    const after = wait();
    await turns();
    expect(after.done).toBe(true);
  });

  it("a layout that never ends holds it back for a while only", async () => {
    vi.useFakeTimers();
    const { wait, turns } = await freshPage();
    window.wrenfoldViewerShowsDocument!();
    const during = wait();
    await vi.advanceTimersByTimeAsync(250);
    expect(during.done).toBe(false);
    await vi.advanceTimersByTimeAsync(100);
    await turns();
    expect(during.done).toBe(true);
  });
});
