// Work that may wait until what was just rendered is on the screen: true from the second frame
// after `when` turned true (the first draws what was rendered), rendered at once in that frame's
// own callback. A later task would wait behind the viewer's own tasks, which come by the hundred
// once its first page is drawn (its worker's answers for every page). A page that draws no
// frames (hidden) gets it after `longestWaitMs`.
import { useEffect, useState } from "react";
import { flushSync } from "react-dom";

export function useAfterNextPaint(when: boolean, longestWaitMs: number): boolean {
  const [after, setAfter] = useState(false);
  useEffect(() => {
    if (after || !when) return;
    const timer = setTimeout(() => setAfter(true), longestWaitMs);
    let frame = requestAnimationFrame(() => {
      frame = requestAnimationFrame(() => {
        clearTimeout(timer);
        flushSync(() => setAfter(true));
      });
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [after, when, longestWaitMs]);
  return after;
}
