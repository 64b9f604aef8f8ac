import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { JsonValue } from "../../bridge/bridge";
import type { FakeShell } from "../../foundation/testing/fakeShell";
import { fakeShellPerTest } from "../../foundation/testing/fakeShellPerTest";
import { WelcomePage } from "./WelcomePage";

const flush = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));

const recent = [
  { path: "/shows/Hamlet.wfx", status: "exists" },
  { path: "/shows/<b>Macbeth</b>.wfx", status: "exists" },
  { path: "/gone/Lear.wfx", status: "missing" },
];

const shells = fakeShellPerTest();

function shellWith(answers: { [command: string]: JsonValue } = {}, failing: { [command: string]: string } = {}) {
  return shells.install({
    label: "Welcome",
    platform: "linux",
    answer: (command) => {
      if (command in failing) return { ok: false, error: failing[command] };
      if (command === "get_recent_file_paths") return { ok: true, value: recent };
      return { ok: true, value: answers[command] ?? null };
    },
  });
}

const rows = () => screen.getAllByTestId("recent-file-row");
const openMenu = (row: HTMLElement) => fireEvent.click(within(row).getByLabelText("More actions"));
// The commands of the page's own controls (the PDF import dialog's call on mount has its own test).
const pageCommands = (shell: FakeShell) =>
  shell.invocations.filter((i) => !i.command.startsWith("plugin:window|") && i.command !== "get_theme_value" &&
    i.command !== "take_pending_pdf_import_command");

describe("WelcomePage", () => {
  it("outside the shell shows an empty list", async () => {
    render(<WelcomePage />);
    await flush();
    expect(screen.getByText("No Recent Files")).toBeTruthy();
    expect(screen.queryByLabelText("More actions")).toBeNull();
  });

  it("shows the recent files in the core's order, paths as text, the missing one marked", async () => {
    const shell = shellWith();
    render(<WelcomePage />);
    await flush();
    expect(rows().map((r) => within(r).getByTestId("recent-file-path").textContent)).toEqual(["/shows/Hamlet.wfx", "/shows/<b>Macbeth</b>.wfx", "/gone/Lear.wfx"]);
    expect(document.querySelector("b")).toBeNull();
    // The marker is named for assistive tools, not only drawn.
    expect(within(rows()[2]).getByRole("img", { name: "Could not locate this file" })).toBe(within(rows()[2]).getByTestId("missing-icon"));
    expect(within(rows()[0]).queryByTestId("missing-icon")).toBeNull();
  });

  it("follows RecentFilesChange, an absent payload meaning an empty list", async () => {
    const shell = shellWith();
    render(<WelcomePage />);
    await flush();
    act(() => shell.emit("RecentFilesChange", [{ path: "/new.wfx", status: "exists" }], null));
    expect(rows().map((r) => r.textContent)).toEqual(["/new.wfx"]);
    act(() => shell.emit("RecentFilesChange", null, null));
    expect(screen.getByText("No Recent Files")).toBeTruthy();
  });

  it("opens an existing file and warns about a missing one without a command", async () => {
    const shell = shellWith();
    render(<WelcomePage />);
    await flush();
    fireEvent.click(rows()[0]);
    fireEvent.click(rows()[2]);
    await flush();
    expect(pageCommands(shell).slice(1)).toEqual([
      { command: "new_window_with_file", args: { file: "/shows/Hamlet.wfx" } },
      {
        command: "plugin:dialog|message",
        args: { message: "The file at /gone/Lear.wfx could not be found.", buttons: "ok", title: "File not found", kind: "warning", okLabel: null, cancelLabel: null },
      },
    ]);
  });

  it("reaches Open and New through their command and event", async () => {
    const shell = shellWith();
    render(<WelcomePage />);
    await flush();
    fireEvent.click(screen.getByText("Open File"));
    fireEvent.click(screen.getByText("New File from PDF"));
    fireEvent.click(screen.getByText("Acknowledgements & Legal"));
    await flush();
    expect(pageCommands(shell).slice(1)).toEqual([
      { command: "new_window_open_file", args: {} },
      { command: "plugin:event|emit_to", args: { target: "Welcome", event: "OpenPdfImport", payload: null } },
      { command: "open_acknowledgements_window_command", args: {} },
    ]);
  });

  it("New File from PDF opens the import dialog; a PDF the core holds for it opens it on mount", async () => {
    const shell = shellWith({ take_pending_pdf_import_command: "/in/Hamlet.pdf", load_pdf_import_file: { jobId: "pdf-import-0", fileName: "Hamlet.pdf", filePath: "/in/Hamlet.pdf" } });
    render(<WelcomePage />);
    await flush();
    await flush();
    expect(shell.invocations.filter((i) => i.command === "take_pending_pdf_import_command")).toHaveLength(1);
    expect(shell.invocations.find((i) => i.command === "load_pdf_import_file")?.args).toEqual({ path: "/in/Hamlet.pdf" });
    const dialog = screen.getByRole("dialog", { name: "New Document" });
    expect(within(dialog).getByTestId("pdf-import-file-name").textContent).toBe("Hamlet.pdf");
    fireEvent.click(within(dialog).getByRole("button", { name: "Cancel" }));
    await flush();
    expect(shell.invocations.find((i) => i.command === "clear_pdf_import_job")?.args).toEqual({ importJobId: "pdf-import-0" });
  });

  it("the menu of a missing file cannot reveal it but can remove it", async () => {
    const shell = shellWith();
    render(<WelcomePage />);
    await flush();
    openMenu(rows()[2]);
    expect(screen.getByRole("menuitem", { name: "Show in File Manager" }).getAttribute("aria-disabled")).toBe("true");
    fireEvent.click(screen.getByRole("menuitem", { name: "Remove from Recents" }));
    await flush();
    expect(screen.queryByRole("menu")).toBeNull();
    expect(pageCommands(shell).at(-1)).toEqual({ command: "remove_recent_file_entry_command", args: { path: "/gone/Lear.wfx" } });
  });

  it.each([
    [false, []],
    [true, [{ command: "delete_recent_file_command", args: { path: "/shows/Hamlet.wfx" } }]],
  ])("Delete File asks first (confirmed: %s)", async (confirmed, after) => {
    const shell = shellWith({ "plugin:dialog|message": confirmed });
    render(<WelcomePage />);
    await flush();
    openMenu(rows()[0]);
    fireEvent.click(screen.getByRole("menuitem", { name: "Delete File" }));
    await flush();
    await flush();
    const commands = pageCommands(shell).slice(1);
    expect(commands[0]).toEqual({
      command: "plugin:dialog|message",
      args: { message: 'Delete "Hamlet.wfx" from disk? This cannot be undone.', buttons: "okCancel", title: "Delete File", kind: "warning", okLabel: null, cancelLabel: null },
    });
    expect(commands.slice(1)).toEqual(after);
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("a refused delete shows the core's text as the window's failure", async () => {
    const shell = shellWith({ "plugin:dialog|message": true }, { delete_recent_file_command: "Only files can be deleted from the recent files list." });
    const failures: JsonValue[] = [];
    const { appListen } = await import("../../foundation/appInvoke");
    await appListen("FailureMessage", (e) => failures.push(e.payload), { target: { kind: "Window", label: "Welcome" } });
    render(<WelcomePage />);
    await flush();
    openMenu(rows()[0]);
    fireEvent.click(screen.getByRole("menuitem", { name: "Delete File" }));
    await flush();
    await flush();
    await flush();
    expect(failures).toEqual(["Error: Only files can be deleted from the recent files list."]);
  });

  it("the path element shows the whole path when it has no width", async () => {
    vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockReturnValue(0);
    const shell = shellWith();
    render(<WelcomePage />);
    await flush();
    expect(rows()[0].textContent).toBe("/shows/Hamlet.wfx");
  });
});
