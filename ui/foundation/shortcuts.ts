// The keyboard shortcuts that stand for menu items: the key presses a page turns into menu
// item identifiers for the core, which handles them as the native menu would. A repair of ours:
// on Linux too every page forwards Quit and Close (no native bar there holds Quit, and frameless
// windows have no bar at all), where they would otherwise do nothing.
export interface ShortcutKey {
  key: string;
  ctrl: boolean;
  shift: boolean;
}

export type ShortcutTable = ReadonlyArray<{ name: string; shortcut: ShortcutKey | null }>;

const ctrl = (key: string, shift = false): ShortcutKey => ({ key, ctrl: true, shift });

export const globalShortcutTable: ShortcutTable = [
  { name: "New", shortcut: ctrl("n") },
  { name: "Open", shortcut: ctrl("o") },
  { name: "Find", shortcut: ctrl("f") },
  { name: "Quit", shortcut: ctrl("q") },
  { name: "Close", shortcut: ctrl("w") },
  { name: "Acknowledgements", shortcut: null },
  { name: "Update", shortcut: null },
  { name: "Website", shortcut: null },
  { name: "Documentation", shortcut: null },
  { name: "CloseWindows", shortcut: null },
];

export const documentShortcutTable: ShortcutTable = [
  { name: "New", shortcut: ctrl("n") },
  { name: "Open", shortcut: ctrl("o") },
  { name: "Import", shortcut: ctrl("i") },
  { name: "Settings", shortcut: ctrl(",") },
  { name: "Save", shortcut: ctrl("s") },
  { name: "SaveAs", shortcut: ctrl("s", true) },
  { name: "ExportTable", shortcut: null },
  { name: "ExportPDF", shortcut: ctrl("e") },
  { name: "OpenWidgetsWindow", shortcut: null },
  { name: "GoToCue", shortcut: ctrl("g") },
  { name: "Find", shortcut: ctrl("f") },
  { name: "ZoomIn", shortcut: ctrl("=") },
  { name: "ZoomOut", shortcut: ctrl("-") },
  { name: "SelectAll", shortcut: ctrl("a") },
  { name: "ClearCueSelection", shortcut: null },
  { name: "Undo", shortcut: ctrl("z") },
  { name: "Redo", shortcut: ctrl("z", true) },
  { name: "RenumberCues", shortcut: null },
  { name: "EditPerformanceLayout", shortcut: null },
  { name: "ToggleEditPerformanceMode", shortcut: ctrl("enter") },
  { name: "AboutShowFile", shortcut: ctrl("y") },
  { name: "Merge", shortcut: null },
  { name: "ConnectColab", shortcut: null },
  { name: "Close", shortcut: ctrl("w") },
];

export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
}

function matchTable(table: ShortcutTable, press: KeyPress): string | null {
  const key = press.key.toLowerCase();
  for (const { name, shortcut } of table) {
    // Alt and Meta are not compared.
    if (shortcut && shortcut.key === key && shortcut.ctrl === press.ctrlKey && shortcut.shift === press.shiftKey) return name;
  }
  return null;
}

// The identifier a key press sends from any page but the document window, or null.
export function globalShortcutId(press: KeyPress): string | null {
  const name = matchTable(globalShortcutTable, press);
  if (name === null) return null;
  return name === "Find" ? "Documentation:Find" : `Global:${name}`;
}

// What a page forwards of the global shortcuts on its platform. On Windows the pages have no
// native menu bar to take the keys, so they forward them all. On Linux the windows with a menu
// bar (welcome, script) take its accelerators before the page sees them, and no bar holds Quit:
// every page forwards Quit and Close, which a window without a bar has no other way to.
export function forwardedGlobalShortcutId(press: KeyPress, platform: { isWindows: boolean; isLinux: boolean }): string | null {
  const id = globalShortcutId(press);
  if (id === null || platform.isWindows) return id;
  return platform.isLinux && (id === "Global:Quit" || id === "Global:Close") ? id : null;
}

const EXCLUSIVE_DOCUMENT_SHORTCUTS = new Set(["Undo", "Redo", "ToggleEditPerformanceMode"]);

// The identifier a key press sends from the document window, and whether no other handler of
// the page may see the press; null for a press that is no shortcut. Quit is no item of the
// document's menus: it goes as the global item, which quits from any window.
export function documentShortcut(press: KeyPress): { id: string; exclusive: boolean } | null {
  if (press.ctrlKey && !press.shiftKey && !press.altKey && /^[1-9]$/.test(press.key)) {
    return { id: `AddCue:${press.key}`, exclusive: false };
  }
  if (globalShortcutId(press) === "Global:Quit") return { id: "Global:Quit", exclusive: false };
  const name = matchTable(documentShortcutTable, press);
  if (name === null) return null;
  return { id: `Document:${name}`, exclusive: EXCLUSIVE_DOCUMENT_SHORTCUTS.has(name) };
}
