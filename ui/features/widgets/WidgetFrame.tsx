// One widget placed in its area: a drag strip with a remove button, resizing at the right and
// bottom edges, anchored placement, and bringing it to the front on any press.
import Close from "@mui/icons-material/Close";
import { Box, IconButton } from "@mui/material";
import { useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import type { Widget } from "../show/stateTypes";
import { userSettingsActions, type LayoutTarget } from "../show/userSettingsActions";
import { WidgetContent } from "./WidgetContent";
import { anchoredPosition, drawnSize, placeWidget, resizedSize, type Area, type Box as Rect } from "./widgetGeometry";
import { widgetDefinition } from "./widgetKinds";

const STRIP = 20;
type Gesture = { kind: "move" | "right" | "bottom" | "corner"; startX: number; startY: number; from: Rect };

function clampInto(box: Rect, area: Area): Rect {
  return { ...box, left: Math.max(0, Math.min(box.left, area.width - box.width)), top: Math.max(0, Math.min(box.top, area.height - box.height)) };
}

// `stack`: the widget's place in its layout's list, which draws the later ones over it.
export function WidgetFrame({ widget, stack = 0, area, layoutTarget = "performance", editable }: { widget: Widget; stack?: number; area: Area; layoutTarget?: LayoutTarget; editable: boolean }) {
  const definition = widgetDefinition(widget.widgetType);
  const placed = placeWidget(widget.position, drawnSize(widget.size, definition.minimumSize), area);
  const [live, setLive] = useState<Rect | null>(null);
  const gesture = useRef<Gesture | null>(null);
  const box = live ?? placed;
  const front = () => userSettingsActions.bringWidgetToFront(widget.id, layoutTarget);

  const start = (kind: Gesture["kind"]) => (event: ReactPointerEvent) => {
    if (!editable || event.button !== 0) return;
    event.preventDefault();
    event.stopPropagation();
    (event.currentTarget as HTMLElement).setPointerCapture?.(event.pointerId);
    gesture.current = { kind, startX: event.clientX, startY: event.clientY, from: placed };
    front();
  };
  const move = (event: ReactPointerEvent) => {
    const g = gesture.current;
    if (!g) return;
    const dx = event.clientX - g.startX;
    const dy = event.clientY - g.startY;
    if (g.kind === "move") setLive(clampInto({ ...g.from, left: g.from.left + dx, top: g.from.top + dy }, area));
    else {
      const width = g.kind === "bottom" ? g.from.width : Math.min(g.from.width + dx, area.width - g.from.left);
      const height = g.kind === "right" ? g.from.height : Math.min(g.from.height + dy, area.height - g.from.top);
      setLive({ ...g.from, ...resizedSize(width, height, definition.minimumSize) });
    }
  };
  const end = () => {
    const g = gesture.current;
    gesture.current = null;
    if (!g || !live) return setLive(null);
    if (g.kind === "move") userSettingsActions.setWidgetPosition(widget.id, anchoredPosition(live.left, live.top, area), layoutTarget);
    else userSettingsActions.setWidgetSize(widget.id, { width: live.width, height: live.height }, layoutTarget);
    setLive(null);
  };
  const handlers = { onPointerMove: move, onPointerUp: end, onPointerCancel: end };
  const edge = (kind: Gesture["kind"], sx: object) =>
    editable && definition.resizable ? <Box data-resize={kind} onPointerDown={start(kind)} {...handlers} sx={{ position: "absolute", zIndex: 2, ...sx }} /> : null;

  return (
    <Box
      data-widget-id={widget.id}
      data-testid="widget-frame"
      onPointerDownCapture={editable ? front : undefined}
      sx={{
        position: "absolute",
        // Each frame is a stacking context of its own, so that the list's order alone decides
        // which widget is on top: the OSC log's sticky header would otherwise lie over newer ones.
        zIndex: stack,
        left: box.left,
        top: box.top,
        width: box.width,
        height: box.height,
        boxSizing: "border-box",
        p: "4px",
        pt: editable ? `${STRIP}px` : "4px",
        borderRadius: "8px",
        bgcolor: editable ? "divider" : "transparent",
        pointerEvents: editable ? "auto" : "none",
      }}
    >
      {editable && (
        <Box data-testid="widget-drag-handle" onPointerDown={start("move")} {...handlers} sx={{ position: "absolute", left: 0, right: 0, top: 0, height: STRIP, cursor: "move" }}>
          <IconButton
            aria-label="Remove widget"
            size="small"
            onPointerDown={(e) => e.stopPropagation()}
            onClick={() => userSettingsActions.deleteWidget(widget.id, layoutTarget)}
            sx={{ position: "absolute", right: 8, top: 0, width: 20, height: 20, p: 0 }}
          >
            <Close sx={{ fontSize: 14 }} />
          </IconButton>
        </Box>
      )}
      <Box sx={{ width: "100%", height: "100%", pointerEvents: "auto" }}>
        <WidgetContent id={widget.id} widgetType={widget.widgetType} target={layoutTarget} editable={editable} width={box.width} height={box.height} />
      </Box>
      {edge("right", { top: 0, right: -3, width: 6, bottom: 8, cursor: "ew-resize" })}
      {edge("bottom", { left: 0, bottom: -3, height: 6, right: 8, cursor: "ns-resize" })}
      {edge("corner", { right: -4, bottom: -4, width: 12, height: 12, cursor: "nwse-resize" })}
    </Box>
  );
}
