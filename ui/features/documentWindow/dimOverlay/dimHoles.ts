// Where the dim overlay leaves the window clear while the user places an arrow or annotates.
import type { PdfInteractionMode } from "../../uiStore/windowSlice";

export interface Rect {
  left: number;
  top: number;
  width: number;
  height: number;
}

export const DIM_DARK = "rgba(15, 23, 42, 0.48)";
export const DIM_LIGHT = "rgba(71, 85, 105, 0.30)";
export const HOLE_FADE_PX = 10;

// What stays clear inside the viewer: the pages, the annotation editor's own controls, and in
// arrow placing also the virtual cue pages the arrow starts from. While annotating, the viewer's
// toolbar stays clear too: its buttons choose another tool or end the one chosen.
export function holeSelectors(mode: PdfInteractionMode): string[] {
  const always = ["#viewer .page", ".editorParamsToolbar:not(.hidden)", ".commentPopup:not(.hidden)", "dialog[open]"];
  return mode === "cueArrow" ? [...always, "[id^=VirtualCuePage]:not([id^=VirtualCuePageCueLayer])"] : [...always, "#toolbarContainer"];
}

// Rectangles measured inside the iframe, moved into window coordinates and cut to the iframe.
export function holesInWindow(frame: Rect, inner: readonly Rect[]): Rect[] {
  const right = frame.left + frame.width;
  const bottom = frame.top + frame.height;
  const out: Rect[] = [];
  for (const r of inner) {
    const left = Math.max(frame.left, frame.left + r.left);
    const top = Math.max(frame.top, frame.top + r.top);
    const width = Math.min(right, frame.left + r.left + r.width) - left;
    const height = Math.min(bottom, frame.top + r.top + r.height) - top;
    if (width > 0 && height > 0) out.push({ left, top, width, height });
  }
  return out;
}

export const insideAny = (x: number, y: number, rects: readonly Rect[]) =>
  rects.some((r) => x >= r.left && x <= r.left + r.width && y >= r.top && y <= r.top + r.height);
