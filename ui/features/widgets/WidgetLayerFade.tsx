// The widget layer over the script: it fades in when the window leaves edit mode and out when it
// comes back (at once for users who ask for reduced motion), and takes the pointer only while
// the layout is customised, so that in performance mode the script beneath stays usable.
import { Box } from "@mui/material";
import { memo, useEffect, useState, type ReactNode, type TransitionEvent } from "react";
import { prefersReducedMotion } from "../appBar/barMotion";

export const WIDGET_LAYER_CLASS = "widget-layer";
const EASING = "cubic-bezier(0.25, 1, 0.5, 1)";
export const FADE_IN = `opacity 350ms ${EASING}`;
export const FADE_OUT = `opacity 250ms ${EASING}`;

// Memoised (with a child that stays the same element while nothing it shows changed): its box
// works out its styles at every render, and the window renders at every Go.
export const WidgetLayerFade = memo(function WidgetLayerFade({ shown, customizing, children }: { shown: boolean; customizing: boolean; children: ReactNode }) {
  // Mounted while shown and while fading out; opaque once mounted and shown.
  const [mounted, setMounted] = useState(shown);
  const [opaque, setOpaque] = useState(shown);
  useEffect(() => {
    if (shown) {
      setMounted(true);
      // One frame at opacity 0 first, so that the change to 1 is a transition.
      const frame = requestAnimationFrame(() => setOpaque(true));
      return () => cancelAnimationFrame(frame);
    }
    setOpaque(false);
    if (prefersReducedMotion()) setMounted(false);
  }, [shown]);
  const onTransitionEnd = (event: TransitionEvent<HTMLDivElement>) => {
    if (event.target === event.currentTarget && event.propertyName === "opacity" && !shown) setMounted(false);
  };
  if (!mounted) return null;
  return (
    <Box
      className={WIDGET_LAYER_CLASS}
      onTransitionEnd={onTransitionEnd}
      sx={{
        position: "absolute",
        inset: 0,
        opacity: opaque ? 1 : 0,
        transition: opaque ? FADE_IN : FADE_OUT,
        pointerEvents: customizing && shown ? "auto" : "none",
        "@media (prefers-reduced-motion: reduce)": { transition: "none" },
      }}
    >
      {children}
    </Box>
  );
});
