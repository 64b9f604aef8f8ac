// The last pointer position over a document, in its client coordinates; null once the pointer
// left it (or before it came).
import { useEffect, useRef, type RefObject } from "react";

export function useLastPointer(doc: Document | null | undefined): RefObject<{ x: number; y: number } | null> {
  const pointer = useRef<{ x: number; y: number } | null>(null);
  useEffect(() => {
    if (!doc) return;
    const move = (event: PointerEvent) => (pointer.current = { x: event.clientX, y: event.clientY });
    const leave = () => (pointer.current = null);
    doc.addEventListener("pointermove", move, true);
    doc.documentElement.addEventListener("pointerleave", leave);
    return () => {
      doc.removeEventListener("pointermove", move, true);
      doc.documentElement.removeEventListener("pointerleave", leave);
    };
  }, [doc]);
  return pointer;
}
