import { act, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ensureIdleCallback, shouldBlockContextMenu, useWindowTitle } from "./pageHooks";
import { fakeShellPerTest } from "./testing/fakeShellPerTest";

describe("context menu", () => {
  it.each([
    ["", "DIV", true],
    ["", "INPUT", true],
    ["", "TEXTAREA", false],
    ["selected", "DIV", false],
  ])("selection %j on a %s is blocked: %s", (selection, tag, blocked) => {
    expect(shouldBlockContextMenu(selection, document.createElement(tag))).toBe(blocked);
  });
});

describe("idle callbacks", () => {
  it("are provided after a 1 ms timer with the time left of 50 ms", () => {
    vi.useFakeTimers();
    const target = {} as Window & { requestIdleCallback?: (cb: IdleRequestCallback) => number; cancelIdleCallback?: (h: number) => void };
    ensureIdleCallback(target);
    const seen: IdleDeadline[] = [];
    target.requestIdleCallback!((deadline) => seen.push(deadline));
    const cancelled = target.requestIdleCallback!(() => seen.push({} as IdleDeadline));
    target.cancelIdleCallback!(cancelled);
    vi.advanceTimersByTime(1);
    expect(seen).toHaveLength(1);
    expect(seen[0].didTimeout).toBe(false);
    expect(seen[0].timeRemaining()).toBeLessThanOrEqual(50);
    expect(seen[0].timeRemaining()).toBeGreaterThanOrEqual(0);
    vi.useRealTimers();
  });

  it("keeps the engine's own", () => {
    const own = () => 7;
    const target = { requestIdleCallback: own } as unknown as Window;
    ensureIdleCallback(target);
    expect((target as unknown as { requestIdleCallback: unknown }).requestIdleCallback).toBe(own);
  });
});

function Title() {
  return <span data-testid="title">{useWindowTitle("Widgets")}</span>;
}

describe("useWindowTitle", () => {
  const shells = fakeShellPerTest();
  afterEach(() => {
    vi.useRealTimers();
  });

  it("outside the shell keeps the fallback", () => {
    render(<Title />);
    expect(screen.getByTestId("title").textContent).toBe("Widgets");
  });

  it("reads the native title every second and hears WindowTitleChange", async () => {
    vi.useFakeTimers();
    let native = "";
    const shell = shells.install({ label: "Document:1-Widgets", answer: (c) => ({ ok: true, value: c === "plugin:window|title" ? native : null }) });
    render(<Title />);
    await act(async () => { await vi.advanceTimersByTimeAsync(0); });
    expect(screen.getByTestId("title").textContent).toBe("Widgets");  // an empty title changes nothing
    native = "Hamlet - Widgets";
    await act(async () => { await vi.advanceTimersByTimeAsync(1000); });
    expect(screen.getByTestId("title").textContent).toBe("Hamlet - Widgets");
    act(() => shell.emit("WindowTitleChange", "Macbeth - Widgets", "Document:1-Widgets"));
    expect(screen.getByTestId("title").textContent).toBe("Macbeth - Widgets");
    act(() => shell.emit("WindowTitleChange", "Other", "Document:2-Widgets"));
    expect(screen.getByTestId("title").textContent).toBe("Macbeth - Widgets");
  });
});
