import { render } from "@testing-library/react";
import { PageRoot } from "./AppRoot";
import { describe, expect, it } from "vitest";
import { DocumentWindowMenuKeyboardShortcutsHandler, GlobalWindowMenuKeyboardShortcutsHandler } from "./ShortcutHandlers";
import { documentShortcut, forwardedGlobalShortcutId, globalShortcutId, type KeyPress } from "./shortcuts";
import { fakeShellPerTest } from "./testing/fakeShellPerTest";

const press = (key: string, mods: Partial<KeyPress> = {}): KeyPress => ({ key, ctrlKey: false, shiftKey: false, altKey: false, ...mods });
const ctrl = (key: string, mods: Partial<KeyPress> = {}) => press(key, { ctrlKey: true, ...mods });

describe("global shortcut table", () => {
  it.each([
    [ctrl("n"), "Global:New"],
    [ctrl("N"), "Global:New"],
    [ctrl("n", { altKey: true }), "Global:New"],
    [ctrl("o"), "Global:Open"],
    [ctrl("f"), "Documentation:Find"],
    [ctrl("q"), "Global:Quit"],
    [ctrl("w"), "Global:Close"],
    [ctrl("n", { shiftKey: true }), null],
    [press("n"), null],
    [ctrl("z"), null],
  ])("%j sends %j", (key, id) => {
    expect(globalShortcutId(key)).toBe(id);
  });
});

describe("global shortcuts a page forwards", () => {
  const windows = { isWindows: true, isLinux: false };
  const linux = { isWindows: false, isLinux: true };
  const macos = { isWindows: false, isLinux: false };
  it.each([
    [ctrl("n"), windows, "Global:New"],
    [ctrl("f"), windows, "Documentation:Find"],
    [ctrl("q"), windows, "Global:Quit"],
    // On Linux a native menu bar takes the rest, and no bar holds Quit.
    [ctrl("q"), linux, "Global:Quit"],
    [ctrl("w"), linux, "Global:Close"],
    [ctrl("n"), linux, null],
    [ctrl("o"), linux, null],
    [ctrl("f"), linux, null],
    [ctrl("q"), macos, null],
  ])("%j on %j sends %j", (key, platform, id) => {
    expect(forwardedGlobalShortcutId(key, platform)).toBe(id);
  });
});

describe("document shortcut table", () => {
  it.each([
    [ctrl("5"), "AddCue:5", false],
    [ctrl("1"), "AddCue:1", false],
    [ctrl("0"), null, false],
    [ctrl("5", { shiftKey: true }), null, false],
    [ctrl("5", { altKey: true }), null, false],
    [ctrl("z"), "Document:Undo", true],
    [ctrl("Z", { shiftKey: true }), "Document:Redo", true],
    [ctrl("Enter"), "Document:ToggleEditPerformanceMode", true],
    [ctrl("s"), "Document:Save", false],
    [ctrl("s", { shiftKey: true }), "Document:SaveAs", false],
    [ctrl(","), "Document:Settings", false],
    [ctrl("="), "Document:ZoomIn", false],
    [ctrl("-"), "Document:ZoomOut", false],
    [ctrl("e"), "Document:ExportPDF", false],
    [ctrl("y"), "Document:AboutShowFile", false],
    [ctrl("g"), "Document:GoToCue", false],
    [ctrl("i"), "Document:Import", false],
    [ctrl("a"), "Document:SelectAll", false],
    [ctrl("w"), "Document:Close", false],
    [ctrl("q"), "Global:Quit", false],
    [ctrl("q", { shiftKey: true }), null, false],
  ])("%j sends %j (exclusive %s)", (key, id, exclusive) => {
    const match = documentShortcut(key);
    expect(match?.id ?? null).toBe(id);
    if (match) expect(match.exclusive).toBe(exclusive);
  });
});

describe("shortcut handlers", () => {
  const shells = fakeShellPerTest();

  const keydown = (init: KeyboardEventInit) => {
    const event = new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init });
    document.body.dispatchEvent(event);
    return event;
  };

  it("the global handler sends the menu item and prevents the default action", () => {
    const shell = shells.install({ label: "Welcome", platform: "windows" });
    render(<GlobalWindowMenuKeyboardShortcutsHandler />);
    const find = keydown({ key: "f", ctrlKey: true });
    keydown({ key: "n", ctrlKey: true, shiftKey: true });
    keydown({ key: "n", ctrlKey: true, altKey: true });
    expect(find.defaultPrevented).toBe(true);
    expect(shell.invocations).toEqual([
      { command: "handle_default_menu_bar_shortcut_command", args: { shortcutEventId: "Documentation:Find" } },
      { command: "handle_default_menu_bar_shortcut_command", args: { shortcutEventId: "Global:New" } },
    ]);
  });

  it("the document handler keeps Redo from every other handler of the page", () => {
    const shell = shells.install({ label: "Document:1-Pdf", platform: "windows" });
    render(<DocumentWindowMenuKeyboardShortcutsHandler />);
    const seen: string[] = [];
    const other = (e: KeyboardEvent) => seen.push(e.key);
    document.body.addEventListener("keydown", other);
    keydown({ key: "Z", ctrlKey: true, shiftKey: true });
    keydown({ key: "s", ctrlKey: true });
    document.body.removeEventListener("keydown", other);
    expect(seen).toEqual(["s"]);
    expect(shell.invocations.map((i) => i.args.shortcutEventId)).toEqual(["Document:Redo", "Document:Save"]);
  });

  it("the document handler sends Quit as the global item, which quits from any window", () => {
    const shell = shells.install({ label: "Document:1-Pdf", platform: "linux" });
    render(<DocumentWindowMenuKeyboardShortcutsHandler />);
    const quit = keydown({ key: "q", ctrlKey: true });
    keydown({ key: "w", ctrlKey: true });
    expect(quit.defaultPrevented).toBe(true);
    expect(shell.invocations).toEqual([
      { command: "handle_default_menu_bar_shortcut_command", args: { shortcutEventId: "Global:Quit" } },
      { command: "handle_pdf_view_menu_shortcut_command", args: { shortcutEventId: "Document:Close" } },
    ]);
  });

  it("the document handler sends the keys pressed in the viewer's frame and keeps them from the viewer's own handlers", () => {
    const shell = shells.install({ label: "Document:1-Pdf", platform: "linux" });
    const frame = document.createElement("iframe");
    document.body.appendChild(frame);
    const viewer = frame.contentWindow!;
    const viewerSaw: string[] = [];
    viewer.addEventListener("keydown", (e) => viewerSaw.push(e.key));
    render(<DocumentWindowMenuKeyboardShortcutsHandler viewerWindow={viewer} />);
    const press = (init: KeyboardEventInit) => {
      const event = new (viewer as Window & typeof globalThis).KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init });
      viewer.document.body.dispatchEvent(event);
      return event;
    };
    const undo = press({ key: "z", ctrlKey: true });
    press({ key: "=", ctrlKey: true });
    press({ key: "n" });
    expect(undo.defaultPrevented).toBe(true);
    expect(viewerSaw).toEqual(["n"]);
    expect(shell.invocations.map((i) => i.args.shortcutEventId)).toEqual(["Document:Undo", "Document:ZoomIn"]);
    frame.remove();
  });

  // Through the menu the field's text would be selected only once the core answered, after the
  // keys typed since: the field keeps the press, and only other targets send it.
  it.each([
    ["input", "text", false],
    ["input", "number", false],
    ["textarea", "", false],
    ["input", "checkbox", true],
    ["button", "", true],
  ])("Ctrl+A in a %s %s in the viewer's frame goes to the menu: %s", (tag, type, sent) => {
    const shell = shells.install({ label: "Document:1-Pdf", platform: "linux" });
    const frame = document.createElement("iframe");
    document.body.appendChild(frame);
    const viewer = frame.contentWindow!;
    const field = viewer.document.createElement(tag);
    if (type) field.setAttribute("type", type);
    viewer.document.body.appendChild(field);
    render(<DocumentWindowMenuKeyboardShortcutsHandler viewerWindow={viewer} />);
    const event = new (viewer as Window & typeof globalThis).KeyboardEvent("keydown", { key: "a", ctrlKey: true, bubbles: true, cancelable: true });
    field.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(sent);
    expect(shell.invocations.map((i) => i.args.shortcutEventId)).toEqual(sent ? ["Document:SelectAll"] : []);
    frame.remove();
  });
});

describe("which pages take the global shortcuts", () => {
  const shells = fakeShellPerTest();

  it.each([
    ["a page by default on Windows", "windows", {}, ["Global:New", "Global:Quit", "Global:Close"]],
    ["a page by default on Linux", "linux", {}, ["Global:Quit", "Global:Close"]],
    ["the document window", "windows", { globalShortcuts: false }, []],
    ["the document window on Linux", "linux", { globalShortcuts: false }, []],
  ])("%s", (_name, platform, options, sent) => {
    const shell = shells.install({ label: "Documentation", platform });
    render(<PageRoot Page={() => <span>page</span>} {...options} />);
    for (const key of ["n", "q", "w"]) {
      document.body.dispatchEvent(new KeyboardEvent("keydown", { key, ctrlKey: true, bubbles: true, cancelable: true }));
    }
    expect(shell.invocations.filter((i) => i.command === "handle_default_menu_bar_shortcut_command").map((i) => i.args.shortcutEventId))
      .toEqual(sent);
  });
});
