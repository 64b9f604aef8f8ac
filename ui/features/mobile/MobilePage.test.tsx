import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { fakeShellPerTest } from "../../foundation/testing/fakeShellPerTest";
import { MobilePage } from "./MobilePage";

// The document screen and the manual stand in for themselves: what is under test is which screen
// the one window shows, and where the manual opens.
vi.mock("./MobileDocumentScreen", () => ({ default: () => <div data-testid="document-screen" /> }));
vi.mock("../documentation/DocumentationPage", () => ({ DocumentationPage: () => <div data-testid="documentation-sheet" /> }));

const flush = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));
const shells = fakeShellPerTest();

describe("the mobile build's window", () => {
  it("shows the welcome screen, the document once one loads, the welcome screen again once it is closed", async () => {
    const shell = shells.install({ label: "main", platform: "android", answer: () => ({ ok: true, value: null }) });
    render(<MobilePage />);
    await flush();
    expect(screen.getByText("Open File")).toBeTruthy();
    act(() => shell.emit("LoadFile", null, null));
    expect(await screen.findByTestId("document-screen")).toBeTruthy();
    expect(screen.queryByText("Open File")).toBeNull();
    act(() => shell.emit("MobileDocumentClosed", null, null));
    await flush();
    expect(screen.queryByTestId("document-screen")).toBeNull();
    expect(screen.getByText("Open File")).toBeTruthy();
  });

  it("opens the documentation as a sheet of its own window, asking the core for no window", async () => {
    const shell = shells.install({ label: "main", platform: "android", answer: () => ({ ok: true, value: null }) });
    render(<MobilePage />);
    await flush();
    fireEvent.click(screen.getByText("Documentation"));
    expect(await screen.findByTestId("documentation-sheet")).toBeTruthy();
    expect(shell.invocations.some((i) => i.command === "open_documentation_window_command")).toBe(false);
  });
});
