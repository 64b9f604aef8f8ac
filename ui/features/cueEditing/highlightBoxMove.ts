// Dragging a destination's highlight box: its point and its highlight move together by the
// pointer's movement, and the box stays on its page.
import { pixelDeltaToPoints } from "../documentWindow/geometry";
import type { CuePosition } from "../cues/cueTypes";

// Movement up to this many pixels is a click on the box, not a drag.
export const PRESS_SLOP_PX = 4;

export const movedBeyondSlop = (from: { x: number; y: number }, to: { x: number; y: number }) => Math.hypot(to.x - from.x, to.y - from.y) > PRESS_SLOP_PX;

export interface PageExtent {
  width: number;
  height: number;
}

// The largest part of (dx, dy) that keeps both corners inside [0, width] × [0, height]; corners
// already outside do not push the box further out, nor hold it back from moving in.
function clampedDelta(values: number[], delta: number, limit: number): number {
  const low = Math.min(...values);
  const high = Math.max(...values);
  const least = Math.min(0, -low);
  const most = Math.max(0, limit - high);
  return Math.min(Math.max(delta, least), most);
}

// The destination's point and highlight after a drag of the box by (dpx, dpy) screen pixels at
// `zoom`; the highlight keeps its own page (it is on the point's page, or it is no box).
export function movedHighlightBox(point: CuePosition, highlight: CuePosition, dpx: number, dpy: number, zoom: number, page: PageExtent): { point: CuePosition; highlight: CuePosition } {
  const { dx, dy } = pixelDeltaToPoints(dpx / zoom, dpy / zoom);
  const x = clampedDelta([point.x, highlight.x], dx, page.width);
  const y = clampedDelta([point.y, highlight.y], dy, page.height);
  return { point: { ...point, x: point.x + x, y: point.y + y }, highlight: { ...highlight, x: highlight.x + x, y: highlight.y + y } };
}

// An arrow's path (source, along to the trunk, along the trunk, to the destination) with its
// destination moved by (dx, dy) pixels: the trunk's part follows to the new height; a path of
// another form is kept.
export function arrowPathWithEndMoved(d: string, dx: number, dy: number): string {
  const parts = /^M (\S+) (\S+) L (\S+) (\S+) L (\S+) (\S+) L (\S+) (\S+)$/.exec(d)?.slice(1).map(Number);
  if (!parts || parts.some((n) => !Number.isFinite(n))) return d;
  const [sx, sy, tx, , , ty, ex, ey] = parts;
  const r = (n: number) => Math.round(n * 100) / 100;
  return `M ${sx} ${sy} L ${tx} ${sy} L ${tx} ${r(ty + dy)} L ${r(ex + dx)} ${r(ey + dy)}`;
}
