// Where a dragged cue body goes for a pointer position: its left edge and vertical centre snap to
// other cues' within a small distance, then the body is kept on the script. Everything is in the
// viewer's content pixels (the scrolled container's coordinates at the current zoom).

export const SNAP_DISTANCE_PX = 15;

export interface SnapCandidate {
  left: number;
  centreY: number;
  page: number;
  /** Whether the candidate is in the dragged cue's link group. */
  linked: boolean;
}

export interface SnapOptions {
  horizontal: boolean;
  /** Off: only the cues of the dragged cue's link group (and its own destination) snap vertically. */
  vertical: boolean;
  /** The page the body is over and the centre height of its own destination point, if any. */
  page: number;
  destinationY: number | null;
}

export interface Snapped {
  left: number;
  centreY: number;
  guideX: number | null;
  guideY: number | null;
}

function nearest(value: number, targets: Iterable<number>): number | null {
  let best: number | null = null;
  let distance = SNAP_DISTANCE_PX;
  for (const target of targets) {
    const d = Math.abs(target - value);
    if (d <= distance) [best, distance] = [target, d];
  }
  return best;
}

export function snapBody(left: number, centreY: number, candidates: readonly SnapCandidate[], options: SnapOptions): Snapped {
  const near = candidates.filter((c) => Math.abs(c.page - options.page) <= 1);
  const x = options.horizontal ? nearest(left, near.map((c) => c.left)) : null;
  const heights = near.filter((c) => options.vertical || c.linked).map((c) => c.centreY);
  if (options.destinationY !== null) heights.push(options.destinationY);
  const y = nearest(centreY, heights);
  return { left: x ?? left, centreY: y ?? centreY, guideX: x, guideY: y };
}

export interface BodyBounds {
  /** The first page's top and the last page's bottom. */
  top: number;
  bottom: number;
  /** The horizontal extent of the virtual cue page the body is on. */
  pageLeft: number;
  pageRight: number;
}

export const PAGE_PADDING_PX = 9;

// The body's centre stays between the first page's top (below the page padding) and the last
// page's bottom; horizontally the body stays within its page.
export function keepOnScript(left: number, centreY: number, width: number, height: number, bounds: BodyBounds): { left: number; centreY: number } {
  const low = bounds.top + PAGE_PADDING_PX + height / 2;
  const high = bounds.bottom - height / 2;
  const right = Math.max(bounds.pageLeft, bounds.pageRight - width);
  return {
    left: Math.min(right, Math.max(bounds.pageLeft, left)),
    centreY: high < low ? low : Math.min(high, Math.max(low, centreY)),
  };
}

// Automatic scrolling while a drag nears the viewer's edges (pixels per frame).
export function autoScrollStep(pointer: { x: number; y: number }, view: { left: number; top: number; width: number; height: number }): { dx: number; dy: number } {
  const edge = Math.max(1, view.width * 0.02);
  let dx = 0;
  if (pointer.y >= view.top - 10 && pointer.y <= view.top + view.height + 10) {
    const fromLeft = pointer.x - view.left;
    const fromRight = view.left + view.width - pointer.x;
    if (fromLeft < edge) dx = -12 * Math.min(1, (edge - fromLeft) / edge);
    else if (fromRight < edge) dx = 12 * Math.min(1, (edge - fromRight) / edge);
  }
  const band = view.height * 0.2;
  let dy = 0;
  const fromTop = pointer.y - view.top;
  const fromBottom = view.top + view.height - pointer.y;
  if (band > 0 && fromTop < band) dy = -40 * Math.min(1, (band - fromTop) / band) ** 2;
  else if (band > 0 && fromBottom < band) dy = 40 * Math.min(1, (band - fromBottom) / band) ** 2;
  return { dx: Math.round(dx), dy: Math.round(dy) };
}
