import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { appInvoke } from "./appInvoke";
import { AppRoot } from "./AppRoot";
import { installFakeShell, type FakeShell } from "./testing/fakeShell";

describe("FailureMessageSnackbar", () => {
  let shell: FakeShell;
  afterEach(() => {
    shell.uninstall();
    vi.useRealTimers();
  });

  it("shows the calling window's failure as text, the newest one, for 3000 ms", async () => {
    vi.useFakeTimers();
    shell = installFakeShell({ label: "Welcome", answer: (c) => (c === "new_window_open_file" ? { ok: false, error: "<b>mailbox full</b>" } : { ok: true, value: null }) });
    render(<AppRoot><span>page</span></AppRoot>);
    await act(async () => { await vi.advanceTimersByTimeAsync(0); });
    await act(async () => {
      await appInvoke("new_window_open_file");
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(screen.getByTestId("failure-message").textContent).toBe("Error: <b>mailbox full</b>");
    expect(document.querySelector("b")).toBeNull();
    act(() => shell.emit("FailureMessage", "Re-syncing document", "Welcome"));
    act(() => shell.emit("FailureMessage", "for another window", "Update"));
    expect(screen.getByTestId("failure-message").textContent).toBe("Re-syncing document");
    fireEvent.mouseDown(document.body);  // a click outside does not close it
    expect(screen.queryByTestId("failure-message")).not.toBeNull();
    await act(async () => { await vi.advanceTimersByTimeAsync(2900); });
    expect(screen.queryByRole("alert")).not.toBeNull();
    await act(async () => { await vi.advanceTimersByTimeAsync(200); });
    await act(async () => { await vi.advanceTimersByTimeAsync(1000); });
    expect(screen.queryByTestId("failure-message")?.textContent ?? "").not.toContain("for another window");
    expect(screen.queryByRole("alert")).toBeNull();
  });
});
