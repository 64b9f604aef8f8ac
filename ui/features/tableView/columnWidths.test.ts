import { describe, expect, it } from "vitest";
import { columnWidthsFor, resizeAtDivider, type ColumnSpec } from "./columnWidths";
import { EDIT_COLUMNS, PERFORMANCE_COLUMNS } from "./columns";

const cols = (specs: [number, boolean][]): ColumnSpec[] =>
  specs.map(([minWidth, flexible], i) => ({ id: `c${i}`, header: `C${i}`, minWidth, flexible }));
const sum = (w: number[]) => w.reduce((a, b) => a + b, 0);

describe("column widths", () => {
  const three = cols([[50, false], [100, true], [100, true]]);
  it.each([
    ["no width: the minimums", three, 0, {}, [50, 100, 100]],
    ["narrower than the minimums: the minimums (the table scrolls)", three, 200, {}, [50, 100, 100]],
    ["the flexible columns share the free space", three, 450, {}, [50, 200, 200]],
    ["an odd remainder goes to the column with most slack", three, 451, {}, [50, 200, 201]],
    ["stored widths grow in proportion to their slack", three, 500, { c0: 50, c1: 150, c2: 250 }, [50, 163, 287]],
    ["stored widths shrink in proportion to their slack", three, 300, { c0: 60, c1: 150, c2: 200 }, [53, 116, 131]],
    ["too little slack to shrink: the minimums", three, 255, { c0: 50, c1: 400, c2: 100 }, [50, 105, 100]],
    ["a stored width below the minimum counts as the minimum", three, 250, { c0: 10 }, [50, 100, 100]],
    ["no slack and nothing flexible: all share", cols([[50, false], [50, false]]), 120, {}, [60, 60]],
  ])("%s", (_, columns, width, stored, expected) => {
    expect(columnWidthsFor(columns, width, stored)).toEqual(expected);
  });

  it("fills the container exactly for both column sets at many widths", () => {
    for (const set of [EDIT_COLUMNS, PERFORMANCE_COLUMNS]) {
      const minimum = sum(set.map((c) => c.minWidth));
      for (let width = minimum; width < minimum + 1500; width += 37) {
        const widths = columnWidthsFor(set, width, { cueNotes: 333 });
        expect(sum(widths)).toBe(width);
        widths.forEach((w, i) => expect(w).toBeGreaterThanOrEqual(set[i].minWidth));
      }
    }
  });
});

describe("divider resizing", () => {
  const minimums = [50, 100, 100, 50];
  it.each([
    ["widening takes from the nearest column with room", [50, 100, 150, 80], 0, 10, [60, 100, 140, 80]],
    ["widening beyond a column's room takes from the next", [50, 100, 105, 80], 1, 20, [50, 120, 100, 65]],
    ["no room on the right: nothing changes", [50, 100, 100, 50], 1, 10, [50, 100, 100, 50]],
    ["narrowing gives the room to the right-hand column", [80, 150, 100, 50], 1, -30, [80, 120, 130, 50]],
    ["narrowing takes from the left when the column is at its floor", [80, 100, 100, 50], 1, -20, [60, 100, 120, 50]],
    ["a zero delta does nothing", [80, 100, 100, 50], 1, 0.4, [80, 100, 100, 50]],
    ["the last column has no divider", [80, 100, 100, 50], 3, 10, [80, 100, 100, 50]],
    // Below the sum of the minimums every floor drops to 32 px (or the minimum, when smaller).
    ["compressed widths use the 32 px floors", [50, 60, 60, 50], 0, 40, [90, 32, 48, 50]],
  ])("%s", (_, widths, divider, delta, expected) => {
    expect(resizeAtDivider(widths, minimums, divider, delta)).toEqual(expected);
  });
});
