// Where the script scrolls to follow the selection in performance mode.
import type { FollowMode } from "../showTypes";

const EDGE_MARGIN = 25;
const FOLLOW_INSET = 50;

export interface FollowInput {
  mode: FollowMode;
  position: number; // 0 the top of the view .. 1 the bottom
  targetY: number; // viewer y of the target cue
  companionYs: readonly number[];
  scrollTop: number;
  viewHeight: number;
}

export function isOffScreen(ys: readonly number[], scrollTop: number, viewHeight: number): boolean {
  return ys.some((y) => y < scrollTop + EDGE_MARGIN || y > scrollTop + viewHeight - EDGE_MARGIN);
}

// The new scroll top for "jumpWhenOffScreen" and "alwaysFollow", or null for no scroll.
export function followScrollTop(input: FollowInput): number | null {
  if (input.mode === "manualScrolling" || input.mode === "pageByPage") return null;
  const ys = [input.targetY, ...input.companionYs];
  if (input.mode === "jumpWhenOffScreen" && !isOffScreen(ys, input.scrollTop, input.viewHeight)) return null;
  const p = Math.min(1, Math.max(0, input.position));
  let top = input.targetY - (FOLLOW_INSET * (1 - p) + p * (input.viewHeight - FOLLOW_INSET));
  if (input.companionYs.length > 0) {
    const highest = Math.min(...ys);
    const lowest = Math.max(...ys);
    if (lowest + EDGE_MARGIN - (highest - EDGE_MARGIN) <= input.viewHeight)
      top = Math.min(highest - EDGE_MARGIN, Math.max(lowest + EDGE_MARGIN - input.viewHeight, top));
  }
  return Math.max(0, top);
}
