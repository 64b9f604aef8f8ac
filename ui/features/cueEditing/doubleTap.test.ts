import { expect, it } from "vitest";
import { createDoubleTapDetector, type Tap } from "./doubleTap";

const tap = (time: number, x = 100, y = 100, where: unknown = "page"): Tap => ({ where, x, y, time });

it.each([
  ["two taps 300 ms and 20 px apart", [tap(0), tap(300, 112, 116)], [false, true]],
  ["too slow", [tap(0), tap(301)], [false, false]],
  ["too far", [tap(0), tap(100, 121, 100)], [false, false]],
  ["in two documents", [tap(0), tap(100, 100, 100, "frame")], [false, false]],
  ["a third tap starts anew", [tap(0), tap(100), tap(200)], [false, true, false]],
  ["a slow first tap, then a pair", [tap(0), tap(500), tap(700)], [false, false, true]],
] as const)("%s", (_what, taps, doubles) => {
  const detect = createDoubleTapDetector();
  expect(taps.map((t) => detect(t))).toEqual(doubles);
});
