// Anchored placement of widgets: a widget keeps its distance to the edges it is anchored to, so a
// right- or bottom-anchored widget follows that edge when the window is resized. A repair of
// ours: the box is then fitted into the window, so a widget stored outside it (a smaller window
// than the one it was placed in, a hand-edited file) is drawn at the nearest place inside,
// where it can still be seen and moved, not off the window's edge where nothing reaches it.
import type { WidgetPosition, WidgetSize } from "../show/stateTypes";

export interface Area {
  width: number;
  height: number;
}
export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

const finite = (value: unknown, fallback: number) => (typeof value === "number" && Number.isFinite(value) ? value : fallback);

/** The drawn size: the stored size, never below the kind's minimum (a 0 × 0 default takes the minimum). */
export function drawnSize(stored: Partial<WidgetSize> | undefined, minimum: WidgetSize): WidgetSize {
  return {
    width: Math.max(finite(stored?.width, 0), minimum.width),
    height: Math.max(finite(stored?.height, 0), minimum.height),
  };
}

/**
 * The on-screen box of a widget, fitted into the area: a widget stored outside it (a smaller
 * window, a hand-edited file) is drawn at the nearest place inside rather than lost.
 */
export function placeWidget(position: Partial<WidgetPosition> | undefined, size: WidgetSize, area: Area): Box {
  const x = finite(position?.x, 0);
  const y = finite(position?.y, 0);
  const left = position?.horizontalAnchor === "right" ? area.width - x : x;
  const top = position?.verticalAnchor === "bottom" ? area.height - y : y;
  return {
    left: clamp(left, 0, area.width - size.width),
    top: clamp(top, 0, area.height - size.height),
    width: size.width,
    height: size.height,
  };
}

/** The stored position of a frame dropped with its top-left corner at (left, top). */
export function anchoredPosition(left: number, top: number, area: Area): WidgetPosition {
  const right = left >= area.width / 2;
  const bottom = top >= area.height / 2;
  return {
    horizontalAnchor: right ? "right" : "left",
    verticalAnchor: bottom ? "bottom" : "top",
    x: right ? area.width - left : left,
    y: bottom ? area.height - top : top,
  };
}

/** A resized size, never below the kind's minimum. */
export function resizedSize(width: number, height: number, minimum: WidgetSize): WidgetSize {
  return drawnSize({ width, height }, minimum);
}

function clamp(value: number, low: number, high: number): number {
  return Math.max(low, Math.min(value, Math.max(low, high)));
}
