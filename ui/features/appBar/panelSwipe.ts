// Where a sideways swipe of the narrow app bar comes to rest.
export const SLIDE_EASING = "cubic-bezier(0.32, 0.72, 0, 1)";
const PROJECTION_MS = 120;
const MIN_DISTANCE_PX = 8;
const MIN_SPEED_PX_PER_MS = 0.35;

/**
 * The panel (0 or 1) a swipe of `dx` px at `speed` px/ms ends on: the one nearer to where the
 * swipe would be 120 ms later. Swipes too short and too slow stay on the panel they began on.
 */
export function slideTarget(panel: 0 | 1, dx: number, speed: number, panelWidth: number): 0 | 1 {
  if (Math.abs(dx) <= MIN_DISTANCE_PX && Math.abs(speed) < MIN_SPEED_PX_PER_MS) return panel;
  const projected = -panel * panelWidth + dx + speed * PROJECTION_MS;
  return projected < -panelWidth / 2 ? 1 : 0;
}
