// Page geometry of the script: points of one page (x from the left edge, y up from the bottom)
// against pixels inside the rendered page (y down from the top), one point being 1123/842 px at
// zoom 1.
import type { PagePoint } from "./showTypes";

export const POINT_TO_PIXEL = 1123 / 842;
// The viewer's toolbar height and the space between a page element's box and its canvas.
export const TOOLBAR_HEIGHT = 32;
export const PAGE_PADDING = 9;

// Pixels inside the page with the zoom removed -> points (H: the page height in points).
export function pixelsToPoints(px: number, py: number, pageHeight: number): { x: number; y: number } {
  return { x: px / POINT_TO_PIXEL, y: pageHeight - py / POINT_TO_PIXEL };
}
export function pointsToPixels(x: number, y: number, pageHeight: number): { px: number; py: number } {
  return { px: x * POINT_TO_PIXEL, py: (pageHeight - y) * POINT_TO_PIXEL };
}
export function pixelDeltaToPoints(dpx: number, dpy: number): { dx: number; dy: number } {
  return { dx: dpx / POINT_TO_PIXEL, dy: -dpy / POINT_TO_PIXEL };
}

// Points -> pixels inside the page element at zoom z (the page's canvas sits inside its padding).
export function viewerPageCoordinates(point: PagePoint, pageHeight: number, zoom: number): { x: number; y: number } {
  const { px, py } = pointsToPixels(point.x, point.y, pageHeight);
  return { x: px * zoom + PAGE_PADDING, y: py * zoom + PAGE_PADDING };
}

// The sizes of the document's pages, in points, as the viewer measured them.
export interface PageSize {
  width: number;
  height: number;
}

export function withinPageRange(page: number, distance: number, current: number): boolean {
  return Math.abs(page - current) <= distance;
}
