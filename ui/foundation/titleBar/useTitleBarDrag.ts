import { useEffect } from "react";
import { currentPlatform } from "../platform";
import { isSecondClickOnDragRegion, startsWindowDrag } from "./titleRules";
import { startWindowDrag } from "./windowActions";

// Drags the window from anywhere in the top `height` pixels of the page.
export function useTitleBarDrag(height: number, enabled: boolean): void {
  useEffect(() => {
    const platform = currentPlatform();
    if (!enabled || !platform.isInShell || !platform.isDesktop) return;
    const onDown = (event: MouseEvent) => {
      if (isSecondClickOnDragRegion(event, event.composedPath(), height)) {
        event.stopImmediatePropagation();
        return;
      }
      if (startsWindowDrag(event, height)) startWindowDrag();
    };
    const onUp = (event: MouseEvent) => {
      if (isSecondClickOnDragRegion(event, event.composedPath(), height)) event.stopImmediatePropagation();
    };
    window.addEventListener("mousedown", onDown, true);
    window.addEventListener("mouseup", onUp, true);
    return () => {
      window.removeEventListener("mousedown", onDown, true);
      window.removeEventListener("mouseup", onUp, true);
    };
  }, [height, enabled]);
}
