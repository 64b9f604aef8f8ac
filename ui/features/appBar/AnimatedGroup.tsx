// A group of the app bar that grows in when it appears and shrinks away when it goes, its width
// and opacity together; it stays in the page only while shown or shrinking.
import { Box } from "@mui/material";
import { useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { GROUP_EASING, GROUP_SETTLE_GRACE_MS, groupDuration, prefersReducedMotion } from "./barMotion";

export function AnimatedGroup({ shown, children }: { shown: boolean; children: ReactNode }) {
  const [present, setPresent] = useState(shown);
  const box = useRef<HTMLDivElement | null>(null);
  // What a shrinking group shows: its content as it last was.
  const content = useRef(children);
  if (shown) content.current = children;
  const firstRender = useRef(true);
  if (shown && !present) setPresent(true);

  useLayoutEffect(() => {
    if (firstRender.current) {
      firstRender.current = false;
      return;
    }
    const element = box.current;
    if (!element) return;
    // A leaving group keeps its clipping until it is removed: at width 0 its content would
    // otherwise show for the frames before the removal.
    const settle = () => {
      if (shown) element.style.overflow = "";
      else setPresent(false);
    };
    if (prefersReducedMotion() || typeof element.animate !== "function") return settle();
    // From wherever an interrupted animation left the group.
    const from = element.getBoundingClientRect().width;
    const opacity = parseFloat(getComputedStyle(element).opacity);
    const fromOpacity = Number.isFinite(opacity) ? opacity : 1;
    element.getAnimations().forEach((a) => a.cancel());
    const to = shown ? element.getBoundingClientRect().width : 0;
    const start = shown && from === to ? 0 : from;
    const duration = groupDuration(to - start);
    element.style.overflow = "hidden";
    const animation = element.animate(
      [
        { width: `${start}px`, opacity: shown && start === 0 ? 0 : fromOpacity },
        { width: `${to}px`, opacity: shown ? 1 : 0 },
      ],
      { duration, easing: GROUP_EASING, fill: shown ? "none" : "forwards" },
    );
    let done = false;
    const finish = () => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      settle();
    };
    // An animation behind on a busy machine: a growing group takes its own width at once; a
    // shrinking one keeps its held width until it is removed (cancelled, it would flash back at
    // full width for the frames before the removal).
    const timer = setTimeout(() => {
      if (shown) animation.cancel();
      finish();
    }, duration + GROUP_SETTLE_GRACE_MS);
    animation.onfinish = finish;
    return () => {
      done = true;
      clearTimeout(timer);
      animation.onfinish = null;
    };
  }, [shown]);

  if (!present) return null;
  return (
    <Box ref={box} data-app-bar-group={shown ? "shown" : "leaving"} sx={{ display: "flex", alignItems: "center", flex: "none", whiteSpace: "nowrap" }}>
      {content.current}
    </Box>
  );
}
