import { StrictMode, type ComponentType, type ReactNode } from "react";
import { createRoot } from "react-dom/client";
import { FailureMessageSnackbar } from "./FailureMessageSnackbar";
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

// A page's entry: the page component in strict mode inside the root provider, with the global
// shortcuts on Windows (where the pages have no native menu bar to take them).
export function mountPage(Page: ComponentType) {
  const root = document.getElementById("root");
  if (!root) throw new Error("the page has no root element");
  createRoot(root).render(
    <StrictMode>
      <AppRoot>
        <Page />
        {currentPlatform().isWindows && <GlobalWindowMenuKeyboardShortcutsHandler />}
      </AppRoot>
    </StrictMode>,
  );
}
