// The log table's column widths: the fixed columns at their minimums and the message column
// taking the rest until the user drags a divider; a drag moves room between neighbours and never
// takes a column below its minimum.

export interface LogColumn {
  id: "status" | "time" | "source" | "message";
  minimum: number;
}

export const LOG_COLUMNS: readonly LogColumn[] = [
  { id: "status", minimum: 76 },
  { id: "time", minimum: 105 },
  { id: "source", minimum: 140 },
  { id: "message", minimum: 240 },
];

const minimums = LOG_COLUMNS.map((c) => c.minimum);
const fixedWidth = minimums.slice(0, -1).reduce((a, b) => a + b, 0);
export const LOG_TABLE_MIN_WIDTH = minimums.reduce((a, b) => a + b, 0);

// The widths that follow a container of this width (below the minimum the table scrolls).
export function fittedColumnWidths(containerWidth: number): number[] {
  const message = Math.max(minimums[minimums.length - 1], Math.floor(containerWidth) - fixedWidth);
  return [...minimums.slice(0, -1), message];
}

// Divider `divider` sits between columns `divider` and `divider + 1`; `delta` > 0 moves it right.
export function moveDivider(widths: readonly number[], divider: number, delta: number): number[] {
  const next = [...widths];
  const step = Math.round(delta);
  if (step === 0 || divider < 0 || divider >= widths.length - 1) return next;
  const right = step > 0;
  // The columns that give up room, nearest first, and the one that takes it.
  const givers = right
    ? widths.map((_, i) => i).filter((i) => i > divider)
    : widths.map((_, i) => i).filter((i) => i <= divider).reverse();
  const taker = right ? divider : divider + 1;
  const room = givers.reduce((sum, i) => sum + Math.max(0, widths[i] - minimums[i]), 0);
  let left = Math.min(Math.abs(step), room);
  next[taker] += left;
  for (const i of givers) {
    if (left === 0) break;
    const given = Math.min(left, Math.max(0, next[i] - minimums[i]));
    next[i] -= given;
    left -= given;
  }
  return next;
}
