import { render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { fakeShellPerTest } from "../../foundation/testing/fakeShellPerTest";
import { PendingWindowPage } from "./PendingWindowPage";

describe("PendingWindowPage", () => {
  const shells = fakeShellPerTest();

  it("shows the core's title of its window and tells the core's log once that it was opened", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const shell = shells.install({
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
