// Fits a cue position onto the script so that the body (50 px tall at cue scale 1) lies wholly on
// one page's box and never straddles the gap between two pages. A page's box reaches 9 px (the
// canvas inset) below its drawn foot, so a body may hang that far below it: a cue at y 0 goes to
// y 12 at zoom 1 (half a body less the inset), not to half a body.
import { PAGE_PADDING, POINT_TO_PIXEL } from "../documentWindow/geometry";
import type { CuePosition } from "../cues/cueTypes";

export interface PageGeometry {
  /** Page heights in points, page 1 first (0 where a page is not measured yet). */
  heights: readonly number[];
  widths: readonly number[];
}

export const CUE_BODY_HEIGHT_PX = 50;
// The viewer draws 2 px of border between the padded pages.
const PAGE_GAP_PX = PAGE_PADDING + 2;

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

export function normaliseCuePosition(
  position: CuePosition,
  pages: PageGeometry,
  cueScale: number,
  zoom: number,
  bodyHeightPx = CUE_BODY_HEIGHT_PX,
): CuePosition {
  const count = pages.heights.length;
  if (count === 0) return position;
  const page = clamp(Math.round(Number.isFinite(position.page) ? position.page : 1), 1, count);
  const widthOf = (p: number) => pages.widths[p - 1] ?? 0;
  const heightOf = (p: number) => pages.heights[p - 1] ?? 0;
  const finite = (v: number) => (Number.isFinite(v) ? v : 0);
  const x = clamp(finite(position.x), 0, Math.max(0, widthOf(page)));
  const u = (bodyHeightPx * cueScale) / POINT_TO_PIXEL;

  if (pages.heights.some((h) => !(h > 0))) {
    const h = heightOf(page);
    const y = u > h ? clamp(finite(position.y), 0, Math.max(0, h)) : clamp(finite(position.y), u / 2, h - u / 2);
    return { x, y, page };
  }

  // The pages as one column, the last page at the bottom.
  const scale = Math.max(zoom, 1e-6) * POINT_TO_PIXEL;
  const gap = PAGE_GAP_PX / scale;
  const bases: number[] = new Array(count);
  bases[count - 1] = 0;
  for (let p = count - 1; p >= 1; p--) bases[p - 1] = bases[p] + heightOf(p + 1) + gap;
  let height = bases[page - 1] + finite(position.y);

  // The page whose stretch the height was moved into, when it was.
  let landed: number | null = null;
  if (pages.heights.every((h) => h >= u)) {
    const inset = PAGE_PADDING / scale;
    let best = height;
    let bestDistance = Infinity;
    for (let p = 1; p <= count; p++) {
      const low = bases[p - 1] - inset + u / 2;
      const high = bases[p - 1] - inset + heightOf(p) - u / 2;
      const nearest = clamp(height, low, high);
      const distance = Math.abs(nearest - height);
      if (distance < bestDistance) [best, bestDistance, landed] = [nearest, distance, p];
    }
    height = best;
  }

  // The first page (from the top) whose base lies at or below the height; below a zoom of about
  // 0.36 a page's stretch reaches under its base (the canvas inset exceeds half a body), and the
  // height stays on the page whose stretch it is, its y clamped to 0.
  let target = count;
  for (let p = 1; p <= count; p++) {
    if (height >= bases[p - 1]) {
      target = p;
      break;
    }
  }
  if (landed !== null) target = landed;
  const y = clamp(height - bases[target - 1], 0, heightOf(target));
  return { x: clamp(x, 0, Math.max(0, widthOf(target))), y, page: target };
}
