import { forwardRef, useCallback, useLayoutEffect, useRef, useState, type CSSProperties, type HTMLAttributes } from "react";
import { middleTruncatePath } from "./middleTruncate";

let sharedContext: CanvasRenderingContext2D | null | undefined;

function measuringContext(): CanvasRenderingContext2D | null {
  if (sharedContext === undefined) {
    try {
      sharedContext = document.createElement("canvas").getContext("2d");
    } catch {
      sharedContext = null;
    }
  }
  return sharedContext;
}

function textWidth(element: HTMLElement, text: string): number {
  const context = measuringContext();
  if (!context) return text.length * 8;
  const style = window.getComputedStyle(element);
  context.font = [style.fontWeight || "normal", style.fontSize || "14px", style.fontFamily || "sans-serif"].join(" ");
  return context.measureText(text).width;
}

export interface MiddleTruncatedPathProps extends HTMLAttributes<HTMLSpanElement> {
  path: string;
  style?: CSSProperties;
}

const ownStyle: CSSProperties = { display: "block", whiteSpace: "nowrap", overflow: "hidden", textOverflow: "ellipsis" };

// One path on one line, shortened in the middle to the longest form that fits.
export const MiddleTruncatedPath = forwardRef<HTMLSpanElement, MiddleTruncatedPathProps>(function MiddleTruncatedPath(
  { path, style, ...rest },
  forwardedRef,
) {
  const element = useRef<HTMLSpanElement | null>(null);
  const [shown, setShown] = useState(path);
  const recompute = useCallback(() => {
    const node = element.current;
    if (!node) return;
    const width = node.clientWidth;
    setShown(width <= 0 ? path : middleTruncatePath(path, (text) => textWidth(node, text) <= width));
  }, [path]);
  useLayoutEffect(() => {
    recompute();
    const node = element.current;
    if (!node || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => recompute());
    observer.observe(node);
    return () => observer.disconnect();
  }, [recompute]);
  const setRef = (node: HTMLSpanElement | null) => {
    element.current = node;
    if (typeof forwardedRef === "function") forwardedRef(node);
    else if (forwardedRef) forwardedRef.current = node;
  };
  return (
    <span ref={setRef} style={{ ...ownStyle, ...style }} {...rest}>
      {shown}
    </span>
  );
});
