import { act, render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { fakeShellPerTest } from "../../foundation/testing/fakeShellPerTest";
import { WidgetsWindowLoading } from "./WidgetsWindowPage";

const shells = fakeShellPerTest();

describe("the widgets window while it loads", () => {
  it("shows its title bar with the window's title and buttons over the loading text", async () => {
    shells.install({ label: "Document:1-Widgets", platform: "linux", answer: (c) => ({ ok: true, value: c === "plugin:window|title" ? "Show.wfx - Widgets" : null }) });
    render(<WidgetsWindowLoading><div>Initializing...</div></WidgetsWindowLoading>);
    await act(() => new Promise((r) => setTimeout(r, 0)));
    expect(screen.getByText("Show.wfx - Widgets")).toBeTruthy();
    expect(screen.getByText("Initializing...")).toBeTruthy();
    expect(screen.getAllByRole("button").length).toBeGreaterThanOrEqual(2);
  });
});
