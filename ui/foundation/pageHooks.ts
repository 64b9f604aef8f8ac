import { useEffect, useState } from "react";
import { currentPlatform } from "./platform";
import { ownWindow } from "./titleBar/windowActions";
import { useAppEvent } from "./useAppEvent";
import { currentWindowLabel } from "./appInvoke";

// The browser's context menu only where it helps: on selected text and in text areas.
export function shouldBlockContextMenu(selection: string, target: EventTarget | null): boolean {
  if (selection.length > 0) return false;
  return !(target instanceof Element && target.tagName === "TEXTAREA");
}

export function useBlockContextMenu(): void {
  useEffect(() => {
    const onMenu = (event: MouseEvent) => {
      if (shouldBlockContextMenu(window.getSelection()?.toString() ?? "", event.target)) event.preventDefault();
    };
    document.addEventListener("contextmenu", onMenu);
    return () => document.removeEventListener("contextmenu", onMenu);
  }, []);
}

// The native window title, read every second and on "WindowTitleChange".
export function useWindowTitle(fallback: string): string {
  const [title, setTitle] = useState(fallback);
  const inShell = currentPlatform().isInShell;
  useEffect(() => {
    if (!inShell) return;
    let active = true;
    const read = () => ownWindow().title().then((t) => active && t && setTitle(t)).catch(() => undefined);
    read();
    const timer = setInterval(read, 1000);
    return () => {
      active = false;
      clearInterval(timer);
    };
  }, [inShell]);
  useAppEvent<unknown>(
    "WindowTitleChange",
    (e) => {
      if (inShell && typeof e.payload === "string" && e.payload !== "") setTitle(e.payload);
    },
    { target: { kind: "Window", label: currentWindowLabel() } },
  );
  return title;
}

// Pages that ask for idle callbacks get them also where the engine has none.
export function ensureIdleCallback(target: Window = window): void {
  const w = target as Window & { requestIdleCallback?: unknown; cancelIdleCallback?: unknown };
  if (typeof w.requestIdleCallback === "function") return;
  w.requestIdleCallback = (callback: IdleRequestCallback) => {
    const scheduled = Date.now();
    return setTimeout(() => callback({ didTimeout: false, timeRemaining: () => Math.max(0, 50 - (Date.now() - scheduled)) }), 1) as unknown as number;
  };
  w.cancelIdleCallback = (handle: number) => clearTimeout(handle);
}
