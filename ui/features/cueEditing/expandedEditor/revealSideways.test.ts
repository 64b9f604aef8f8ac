import { describe, expect, it } from "vitest";
import { sidewaysScrollToShow } from "./revealSideways";

describe("sideways scroll that shows an opened editor", () => {
  const view = { left: 0, right: 1179 };
  it.each([
    ["inside the view", { left: 835, right: 1100 }, 0],
    ["past the right edge", { left: 835, right: 1265 }, 86],
    ["wider than the view: its left edge first", { left: 835, right: 2100 }, 835],
    ["past the left edge", { left: -40, right: 400 }, -40],
    ["wider than the view from the left", { left: -40, right: 1400 }, -40],
  ])("%s", (_, box, by) => {
    expect(sidewaysScrollToShow(view, box)).toBe(by);
  });
});
