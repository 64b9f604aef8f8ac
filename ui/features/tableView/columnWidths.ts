// The table's column widths: fitted to the container from the minimums and the stored widths,
// and moved at a divider by taking room from the neighbours that still have some.

export interface ColumnSpec {
  id: string;
  header: string;
  minWidth: number;
  flexible: boolean;
}

export type StoredColumnWidths = Readonly<Record<string, number>>;

const sum = (values: readonly number[]) => values.reduce((total, value) => total + value, 0);

/** The widths of the columns for a container `containerWidth` pixels wide. */
export function columnWidthsFor(columns: readonly ColumnSpec[], containerWidth: number, stored: StoredColumnWidths = {}): number[] {
  const width = Math.max(0, Math.round(containerWidth));
  const minimums = columns.map((column) => column.minWidth);
  const minimumTotal = sum(minimums);
  if (width === 0 || width < minimumTotal || columns.length === 0) return minimums;

  let widths: number[];
  if (columns.some((column) => (stored[column.id] ?? 0) > 0)) {
    widths = columns.map((column) => Math.max(column.minWidth, stored[column.id] ?? 0));
  } else {
    const flexible = columns.filter((column) => column.flexible);
    const fixedTotal = sum(columns.filter((column) => !column.flexible).map((column) => column.minWidth));
    const shared = Math.max(sum(flexible.map((column) => column.minWidth)), width - fixedTotal);
    widths = columns.map((column) => (column.flexible ? Math.max(column.minWidth, shared / flexible.length) : column.minWidth));
  }

  const slackOf = (list: number[]) => list.map((w, i) => w - minimums[i]);
  const total = sum(widths);
  if (total > width) {
    const slack = slackOf(widths);
    const slackTotal = sum(slack);
    const excess = total - width;
    widths = slackTotal < excess ? [...minimums] : widths.map((w, i) => w - (excess * slack[i]) / slackTotal);
  } else if (total < width) {
    const slack = slackOf(widths);
    const slackTotal = sum(slack);
    const shortfall = width - total;
    if (slackTotal > 0) {
      widths = widths.map((w, i) => w + (shortfall * slack[i]) / slackTotal);
    } else {
      const sharing = columns.some((column) => column.flexible) ? columns.map((column) => column.flexible) : columns.map(() => true);
      const count = sharing.filter(Boolean).length;
      widths = widths.map((w, i) => (sharing[i] ? w + shortfall / count : w));
    }
  }

  const rounded = widths.map(Math.round);
  const difference = width - sum(rounded);
  if (difference !== 0) {
    const slack = slackOf(rounded);
    const most = slack.indexOf(Math.max(...slack));
    rounded[most] = Math.max(minimums[most], rounded[most] + difference);
  }
  return rounded;
}

/**
 * The widths after dragging the divider after column `divider` by `delta` pixels: the column on
 * the side the divider moves away from grows, the columns on the other side give up their room
 * above their floors, nearest first.
 */
export function resizeAtDivider(widths: readonly number[], minimums: readonly number[], divider: number, delta: number): number[] {
  const step = Math.round(delta);
  const out = [...widths];
  if (step === 0 || divider < 0 || divider >= widths.length - 1) return out;
  const compressed = sum(widths) < sum(minimums);
  const floor = (i: number) => (compressed ? Math.min(minimums[i], 32) : minimums[i]);
  const givers = step > 0 ? range(divider + 1, widths.length) : range(divider, -1);
  const grower = step > 0 ? divider : divider + 1;
  let remaining = Math.min(Math.abs(step), sum(givers.map((i) => Math.max(0, widths[i] - floor(i)))));
  out[grower] += remaining;
  for (const i of givers) {
    const taken = Math.min(remaining, Math.max(0, widths[i] - floor(i)));
    out[i] -= taken;
    remaining -= taken;
    if (remaining === 0) break;
  }
  return out;
}

function range(from: number, to: number): number[] {
  const out: number[] = [];
  for (let i = from; from < to ? i < to : i > to; i += from < to ? 1 : -1) out.push(i);
  return out;
}
