// The keyboard shortcut handlers that turn key presses into menu item identifiers for the core.
// Two repairs in the document window's: a press it takes inside the viewer's frame stops there
// (the viewer's own zoom, find and select-all would otherwise act on it a second time), and
// select-all in a text field stays the field's (through the menu it would select only once the
// core answered, after the keys typed since).
import { useEffect } from "react";
import { appInvoke } from "./appInvoke";
import { frontendLogger } from "./frontendLogger";
import { currentPlatform } from "./platform";
import { documentShortcut, forwardedGlobalShortcutId } from "./shortcuts";
import { isTextField } from "./textFields";

// The global shortcuts of every page but the document window, as its platform forwards them.
export function GlobalWindowMenuKeyboardShortcutsHandler() {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const id = forwardedGlobalShortcutId(event, currentPlatform());
      if (id === null) return;
      event.preventDefault();
      frontendLogger.debug("GlobalWindowMenuKeyboardShortcutsHandler: ", id);
      appInvoke("handle_default_menu_bar_shortcut_command", { shortcutEventId: id });
    };
    document.addEventListener("keydown", onKey, true);
    return () => document.removeEventListener("keydown", onKey, true);
  }, []);
  return null;
}

// The document window's handler; `viewerWindow` is the PDF viewer frame's window once it exists,
// so that the keys work wherever the focus is, the script included. A press the handler takes in
// the viewer's frame is the viewer's no more: its own zoom, find and select-all would act on it
// a second time beside the menu's. Select-all in a text field stays the field's own: through the
// menu it would select only once the core answered, after the keys typed since.
export function DocumentWindowMenuKeyboardShortcutsHandler({ viewerWindow }: { viewerWindow?: Window | null }) {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const match = documentShortcut(event);
      if (match === null) return;
      if (match.id === "Document:SelectAll" && isTextField(event.target)) return;
      event.preventDefault();
      if (match.exclusive || event.currentTarget === viewerWindow) event.stopImmediatePropagation();
      if (match.id.startsWith("Global:")) appInvoke("handle_default_menu_bar_shortcut_command", { shortcutEventId: match.id });
      else appInvoke("handle_pdf_view_menu_shortcut_command", { shortcutEventId: match.id });
    };
    const targets: Array<Document | Window> = [document];
    if (viewerWindow) targets.push(viewerWindow);
    for (const t of targets) t.addEventListener("keydown", onKey as EventListener, true);
    return () => {
      for (const t of targets) t.removeEventListener("keydown", onKey as EventListener, true);
    };
  }, [viewerWindow]);
  return null;
}
