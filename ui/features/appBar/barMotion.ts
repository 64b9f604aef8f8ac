// The timing of the app bar's moving parts: groups that come and go with the mode or the
// window's width, and rows of the warnings list that change places.

export const GROUP_EASING = "cubic-bezier(0.32, 0.72, 0, 1)";
// A group is settled this long after its animation should have ended, whether or not the
// browser said so (a hidden window may never finish it).
export const GROUP_SETTLE_GRACE_MS = 120;

/** How long a group takes to grow or shrink by `distance` px (whole ms): slower for longer ways, within bounds. */
export function groupDuration(distance: number): number {
  return Math.round(Math.min(650, Math.max(280, Math.abs(distance) / 0.55)));
}

export const ROW_MOVE_MS = 350;
export const ROW_EASING = "cubic-bezier(0.2, 0, 0, 1)";
const ROW_MOVE_THRESHOLD = 2;

/** The rows that moved by more than 2 px between two layouts, with how far they moved (old top
 * minus new top, the offset they start from); rows new to the list do not move. */
export function movedRows(before: ReadonlyMap<string, number>, after: ReadonlyMap<string, number>): [string, number][] {
  const moved: [string, number][] = [];
  for (const [key, top] of after) {
    const old = before.get(key);
    if (old !== undefined && Math.abs(old - top) > ROW_MOVE_THRESHOLD) moved.push([key, old - top]);
  }
  return moved;
}

export const prefersReducedMotion = () => typeof window.matchMedia === "function" && window.matchMedia("(prefers-reduced-motion: reduce)").matches;
