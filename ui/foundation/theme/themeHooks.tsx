import { ThemeProvider } from "@mui/material/styles";
import { useEffect, useState, type ReactNode } from "react";
import { appInvoke } from "../appInvoke";
import { currentPlatform } from "../platform";
import { ownWindow } from "../titleBar/windowActions";
import { useAppEvent } from "../useAppEvent";
import { appTheme } from "./palettes";

export type ThemePreference = "system" | "light" | "dark";
export type PdfContentTheme = "light" | "followAppTheme" | "dark";

export function chooseAppTheme(preference: string, systemPrefersDark: boolean) {
  return preference === "dark" || (preference === "system" && systemPrefersDark) ? appTheme("dark") : appTheme("light");
}

export function pdfContentIsDark(preference: string, appIsDark: boolean): boolean {
  if (preference === "dark") return true;
  if (preference === "light") return false;
  return appIsDark;
}

// A preference the core stores: its initial value until the core's answer, then every change
// event, applied in arrival order.
function useCorePreference<T extends string>(command: string, event: string, initial: T): T {
  const [preference, setPreference] = useState<T>(initial);
  useEffect(() => {
    let active = true;
    appInvoke<T>(command).then((value) => {
      if (active && value) setPreference(value);
    });
    return () => {
      active = false;
    };
  }, [command]);
  useAppEvent<T>(event, (e) => setPreference(e.payload));
  return preference;
}

export function useThemePreference(): ThemePreference {
  return useCorePreference<ThemePreference>("get_theme_value", "ThemeChange", "system");
}

const DARK_QUERY = "(prefers-color-scheme: dark)";

export function useSystemPrefersDark(): boolean {
  const [dark, setDark] = useState(() => typeof window.matchMedia === "function" && window.matchMedia(DARK_QUERY).matches);
  useEffect(() => {
    if (typeof window.matchMedia !== "function") return;
    const query = window.matchMedia(DARK_QUERY);
    const onChange = (e: MediaQueryListEvent) => setDark(e.matches);
    query.addEventListener("change", onChange);
    return () => query.removeEventListener("change", onChange);
  }, []);
  useEffect(() => {
    if (!currentPlatform().isInShell) return;
    let unmounted = false;
    let stop: (() => void) | null = null;
    ownWindow()
      .onWindowEvent("theme-changed", (payload) => setDark(payload === "dark"))
      .then((unlisten) => (unmounted ? unlisten() : (stop = unlisten)));
    return () => {
      unmounted = true;
      stop?.();
    };
  }, []);
  return dark;
}

export function useAppTheme() {
  return chooseAppTheme(useThemePreference(), useSystemPrefersDark());
}

export function usePdfContentThemePreference(): PdfContentTheme {
  return useCorePreference<PdfContentTheme>("get_pdf_content_theme_value", "PdfContentThemeChange", "light");
}

export function usePdfContentIsDark(): boolean {
  const appIsDark = useAppTheme().palette.mode === "dark";
  return pdfContentIsDark(usePdfContentThemePreference(), appIsDark);
}

export function AppThemeProvider({ children }: { children: ReactNode }) {
  const theme = useAppTheme();
  return (
    <ThemeProvider theme={theme}>{children}</ThemeProvider>
  );
}
