// The area a layout's widgets are placed in; it measures itself so anchored widgets follow
// its edges.
import { Box, Typography } from "@mui/material";
import { useLayoutEffect, useRef, useState } from "react";
import { useShowSelector } from "../show/hooks";
import { userSettingsSelectors } from "../show/selectors";
import type { LayoutTarget } from "../show/userSettingsActions";
import type { Area } from "./widgetGeometry";
import { WidgetFrame } from "./WidgetFrame";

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
  return (
    <Box ref={ref} data-testid={`widget-area-${layoutTarget}`} sx={{ position: "absolute", inset: 0, overflow: "hidden", pointerEvents: passThrough ? "none" : "auto" }}>
      {widgets.map((widget) => (
        <WidgetFrame key={widget.id} widget={widget} area={area} layoutTarget={layoutTarget} editable={editable} />
      ))}
      {editable && emptyHint && widgets.length === 0 && (
        <Typography color="text.secondary" sx={{ position: "absolute", inset: 0, display: "flex", alignItems: "center", justifyContent: "center" }}>
          {emptyHint}
        </Typography>
      )}
    </Box>
  );
}
