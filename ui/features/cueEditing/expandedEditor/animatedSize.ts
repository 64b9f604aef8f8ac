// The expanded editor's size follows its content over 200 ms; changes under 2 px are ignored,
// so that a field's caret or a sub-pixel relayout does not start an animation.
import { useLayoutEffect, useRef, useState, type CSSProperties } from "react";

export const SIZE_TRANSITION = "width 200ms cubic-bezier(0.4, 0, 0.2, 1), height 200ms cubic-bezier(0.4, 0, 0.2, 1)";
const IGNORED_BELOW_PX = 2;

export interface Size {
  width: number;
  height: number;
}

/** The size to show for a measured content size: the measured one once it differs by 2 px or more. */
export function nextShownSize(shown: Size | null, measured: Size): Size {
  if (!shown) return measured;
  const moved = Math.abs(measured.width - shown.width) >= IGNORED_BELOW_PX || Math.abs(measured.height - shown.height) >= IGNORED_BELOW_PX;
  return moved ? measured : shown;
}

/** A frame that animates to the size of its content: put `frameStyle` on the frame and `contentRef` on the content. */
export function useAnimatedSize<T extends HTMLElement>() {
  const contentRef = useRef<T>(null);
  const [shown, setShown] = useState<Size | null>(null);
  useLayoutEffect(() => {
    const content = contentRef.current;
    const view = content?.ownerDocument.defaultView as (Window & typeof globalThis) | null | undefined;
    const Observer = view?.ResizeObserver ?? globalThis.ResizeObserver;
    if (!content || !Observer) return;
    const measure = () => setShown((old) => nextShownSize(old, { width: content.offsetWidth, height: content.offsetHeight }));
    measure();
    const observer = new Observer(measure);
    observer.observe(content);
    return () => observer.disconnect();
  }, []);
  const frameStyle: CSSProperties = shown
    ? { width: shown.width, height: shown.height, overflow: "hidden", transition: SIZE_TRANSITION }
    : {};
  return { contentRef, frameStyle };
}
