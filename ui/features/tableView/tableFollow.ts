// Where the table scrolls to follow the performance selection. Rows are a fixed height, so every
// row's place is known whether or not the virtualiser has it mounted.
import type { FollowMode } from "../documentWindow/showTypes";
import { TABLE_ROW_HEIGHT } from "./columns";

export interface TableFollowInput {
  mode: FollowMode;
  /** 0 the top of the visible band .. 1 its bottom. */
  position: number;
  /** Row indices of the selected cues, the last selected (the target) last. */
  selectedIndices: readonly number[];
  /** Whether a row is mounted by the virtualiser. */
  rendered(index: number): boolean;
  scrollTop: number;
  /** The height of the scroll view below the header. */
  bandHeight: number;
}

const ROW = TABLE_ROW_HEIGHT;
const top = (index: number) => index * ROW;

function offScreen(index: number, input: TableFollowInput): boolean {
  if (!input.rendered(index)) return true;
  return top(index) + ROW > input.scrollTop + input.bandHeight + 1 || top(index) < input.scrollTop - 1;
}

function onLastLine(index: number, input: TableFollowInput): boolean {
  return input.scrollTop + input.bandHeight - (top(index) + ROW) < 1.5 * ROW;
}

function jump(input: TableFollowInput): number {
  const indices = input.selectedIndices;
  const target = indices[indices.length - 1];
  const p = Math.min(1, Math.max(0, input.position));
  let scroll = top(target) - p * (input.bandHeight - ROW);
  if (indices.length > 1) {
    const spanTop = top(Math.min(...indices));
    const spanBottom = top(Math.max(...indices)) + ROW;
    if (spanBottom - spanTop <= input.bandHeight) scroll = Math.min(spanTop, Math.max(spanBottom - input.bandHeight, scroll));
  }
  return Math.max(0, scroll);
}

/** The new scroll top of the table's scroll view, or null to leave it. */
export function tableFollowScrollTop(input: TableFollowInput): number | null {
  const indices = input.selectedIndices.filter((i) => i >= 0);
  if (input.mode === "manualScrolling" || indices.length === 0) return null;
  const group = { ...input, selectedIndices: indices };
  if (input.mode === "alwaysFollow") return jump(group);
  const away = indices.some((i) => offScreen(i, group));
  const last = !away && onLastLine(Math.max(...indices), group);
  if (input.mode === "jumpWhenOffScreen") return away || last ? jump(group) : null;
  if (away) return top(Math.min(...indices));
  return last ? input.scrollTop + input.bandHeight : null;
}

/**
 * Go to the selection in the table: the scroll top that puts the centre of row `index` at
 * 48 × (1 − p) + p × (view height − 48) from the top of the view, p being the follow position.
 */
export function goToRowScrollTop(index: number, position: number, viewHeight: number): number {
  const p = Math.min(1, Math.max(0, position));
  return Math.max(0, index * ROW + ROW / 2 - (ROW * (1 - p) + p * (viewHeight - ROW)));
}
