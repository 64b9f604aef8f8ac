import { render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, type FakeShell } from "../../foundation/testing/fakeShell";
import { PendingWindowPage } from "./PendingWindowPage";

describe("PendingWindowPage", () => {
  let shell: FakeShell | null = null;
  afterEach(() => {
    shell?.uninstall();
    shell = null;
  });

  it("shows the core's title of its window and tells the core's log once that it was opened", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    shell = installFakeShell({
      label: "Document:2-Widgets",
      answer: (command) => (command === "plugin:window|title" ? { ok: true, value: "Hamlet - Widgets" } : { ok: true, value: null }),
    });
    render(<PendingWindowPage kind="widgets window" title="Wrenfold Widgets" />);
    await waitFor(() => expect(screen.getByTestId("window-title").textContent).toBe("Hamlet - Widgets"));
    expect(screen.getByTestId("pending-window").textContent).toBe("The widgets window is not part of this build yet.");
    const logged = shell.invocations.filter((i) => i.command === "log_frontend");
    expect(logged).toEqual([{ command: "log_frontend", args: { level: "warn", message: "The widgets window is not part of this build yet." } }]);
  });
});
