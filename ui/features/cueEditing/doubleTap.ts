// Two taps of a finger or pen close together in time and place make a double tap (touch screens
// give no double click).
export const DOUBLE_TAP_MS = 300;
export const DOUBLE_TAP_PX = 20;

export interface Tap {
  // The document the tap's coordinates belong to (the page or the viewer's frame).
  where: unknown;
  x: number;
  y: number;
  time: number;
}

// Answers for each tap whether it ends a double tap; a tap that does is no first tap of the next.
export function createDoubleTapDetector(): (tap: Tap) => boolean {
  let last: Tap | null = null;
  return (tap) => {
    const double = last !== null && last.where === tap.where && tap.time - last.time <= DOUBLE_TAP_MS && Math.hypot(tap.x - last.x, tap.y - last.y) <= DOUBLE_TAP_PX;
    last = double ? null : tap;
    return double;
  };
}
