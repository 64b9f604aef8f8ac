// The root every page mounts, and a page's entry.
//
// The global shortcut handler is mounted on Linux as well as on Windows, for the keys no native
// menu bar takes there (Quit, and Close in a window without a bar): without it a program whose
// windows have no menu bar could not be quit or closed from the keyboard on Linux.
import { StrictMode, type ComponentType, type ReactNode } from "react";
import { createRoot } from "react-dom/client";
import { FailureMessageSnackbar } from "./FailureMessageSnackbar";
import { keepFileDropsOnPage } from "./fileDrag";
import { keepLateKeysInFields } from "./lateKeys";
import { ensureIdleCallback } from "./pageHooks";
import { currentPlatform } from "./platform";
import { GlobalWindowMenuKeyboardShortcutsHandler } from "./ShortcutHandlers";
import { AppThemeProvider } from "./theme/themeHooks";
import "./styles.css";

// The root provider every page mounts.
export function AppRoot({ children }: { children: ReactNode }) {
  ensureIdleCallback();
  return (
    <AppThemeProvider>
      {children}
      <FailureMessageSnackbar />
    </AppThemeProvider>
  );
}

export interface MountOptions {
  // The global shortcuts on Windows, where the pages have no native menu bar to take them, and
  // on Linux those no menu bar takes (forwardedGlobalShortcutId). The document window has its
  // own handler.
  globalShortcuts?: boolean;
}

// A page as its entry mounts it: the page component inside the root provider.
export function PageRoot({ Page, globalShortcuts = true }: { Page: ComponentType } & MountOptions) {
  return (
    <AppRoot>
      <Page />
      {globalShortcuts && (currentPlatform().isWindows || currentPlatform().isLinux) && <GlobalWindowMenuKeyboardShortcutsHandler />}
    </AppRoot>
  );
}

// A page's entry: the page in strict mode on the element "root".
export function mountPage(Page: ComponentType, options: MountOptions = {}) {
  const root = document.getElementById("root");
  if (!root) throw new Error("the page has no root element");
  keepFileDropsOnPage();
  keepLateKeysInFields();
  createRoot(root).render(
    <StrictMode>
      <PageRoot Page={Page} {...options} />
    </StrictMode>,
  );
}
