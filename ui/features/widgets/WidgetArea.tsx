// The area a layout's widgets are placed in; it measures itself so anchored widgets follow
// its edges. The layout's order is the stacking order, drawn by each frame's z-index: the frames
// stay where they are among the area's elements. A press brings its widget to the front, and a
// frame moved in the page by that press lost its click (a Go pressed while widgets were being
// arranged did nothing, and the window took the next click anywhere as the press's end) and its
// drag's pointer capture. The area is a stacking context of its own, so that those z-indexes
// order its widgets only.
import { Box, Typography } from "@mui/material";
import { useLayoutEffect, useRef, useState } from "react";
import { useShowSelector } from "../show/hooks";
import { userSettingsSelectors } from "../show/selectors";
import type { LayoutTarget } from "../show/userSettingsActions";
import type { Area } from "./widgetGeometry";
import { WidgetFrame } from "./WidgetFrame";

// The ids in the order they first came, those gone left out, new ones at the end.
export function keptOrder(previous: readonly string[], ids: readonly string[]): string[] {
  const present = new Set(ids);
  return [...new Set([...previous.filter((id) => present.has(id)), ...ids])];
}

export function WidgetArea({ layoutTarget, editable, emptyHint, passThrough }: { layoutTarget: LayoutTarget; editable: boolean; emptyHint?: string; passThrough?: boolean }) {
  const layout = useShowSelector((state) => (layoutTarget === "widgetsWindow" ? userSettingsSelectors.widgetsWindowLayout(state) : userSettingsSelectors.performanceLayout(state)));
  const ref = useRef<HTMLDivElement>(null);
  const [area, setArea] = useState<Area>({ width: window.innerWidth, height: window.innerHeight });
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return;
    const measure = () => setArea({ width: element.clientWidth, height: element.clientHeight });
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  const widgets = Array.isArray(layout?.widgets) ? layout.widgets : [];
  const order = useRef<string[]>([]);
  order.current = keptOrder(order.current, widgets.map((widget) => widget.id));
  const byId = new Map(widgets.map((widget, stack) => [widget.id, { widget, stack }]));
  return (
    <Box ref={ref} data-testid={`widget-area-${layoutTarget}`} sx={{ position: "absolute", inset: 0, overflow: "hidden", isolation: "isolate", pointerEvents: passThrough ? "none" : "auto" }}>
      {order.current.map((id) => {
        const { widget, stack } = byId.get(id)!;
        return <WidgetFrame key={id} widget={widget} stack={stack} area={area} layoutTarget={layoutTarget} editable={editable} />;
      })}
      {editable && emptyHint && widgets.length === 0 && (
        <Typography color="text.secondary" sx={{ position: "absolute", inset: 0, display: "flex", alignItems: "center", justifyContent: "center" }}>
          {emptyHint}
        </Typography>
      )}
    </Box>
  );
}
