import { expect, it } from "vitest";
import { nextShownSize } from "./animatedSize";

it.each([
  [null, { width: 300, height: 40 }, { width: 300, height: 40 }],
  [{ width: 300, height: 40 }, { width: 301.5, height: 41.9 }, { width: 300, height: 40 }],
  [{ width: 300, height: 40 }, { width: 302, height: 40 }, { width: 302, height: 40 }],
  [{ width: 300, height: 40 }, { width: 300, height: 37.5 }, { width: 300, height: 37.5 }],
  [{ width: 300, height: 40 }, { width: 180, height: 40 }, { width: 180, height: 40 }],
])("shown %j, measured %j: the editor animates to %j (changes under 2 px ignored)", (shown, measured, expected) => {
  expect(nextShownSize(shown, measured)).toEqual(expected);
});
