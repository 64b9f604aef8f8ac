import { describe, expect, it } from "vitest";
import { LOG_TABLE_MIN_WIDTH, fittedColumnWidths, moveDivider } from "./columnWidths";

describe("log column widths", () => {
  it.each([
    [500, [76, 105, 140, 240]],
    [561, [76, 105, 140, 240]],
    [700, [76, 105, 140, 379]],
    [1000.6, [76, 105, 140, 679]],
  ])("a %d px container gives %j", (container, widths) => {
    expect(fittedColumnWidths(container)).toEqual(widths);
    expect(fittedColumnWidths(container).reduce((a, b) => a + b, 0)).toBeGreaterThanOrEqual(LOG_TABLE_MIN_WIDTH);
  });

  const wide = [76, 105, 140, 379];
  it.each([
    ["Status +100 in 700 px: message gives", wide, 0, 100, [176, 105, 140, 279]],
    ["Status +200 after Time and Source were widened: they give first", [76, 155, 190, 240], 0, 150, [176, 105, 140, 240]],
    ["Status +100 with only 30 px of room", [76, 105, 150, 260], 0, 100, [106, 105, 140, 240]],
    ["Status +100 with no room at all", [76, 105, 140, 240], 0, 100, [76, 105, 140, 240]],
    ["Source -50: Source gives, message takes", [76, 105, 190, 240], 2, -50, [76, 105, 140, 290]],
    ["Source -100: Source then Time then Status give", [96, 125, 160, 240], 2, -100, [76, 105, 140, 300]],
    ["a fraction rounds to whole pixels", wide, 0, 10.4, [86, 105, 140, 369]],
    ["zero changes nothing", wide, 1, 0.3, wide],
    ["the last column has no divider", wide, 3, 50, wide],
  ])("%s", (_name, widths, divider, delta, expected) => {
    const moved = moveDivider(widths as number[], divider as number, delta as number);
    expect(moved).toEqual(expected);
    expect(moved.reduce((a, b) => a + b, 0)).toBe((widths as number[]).reduce((a, b) => a + b, 0));
  });
});
