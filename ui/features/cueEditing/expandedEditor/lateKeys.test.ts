import { describe, expect, it } from "vitest";
import { typedKey } from "./lateKeys";

describe("a key typed into a field after it lost the focus", () => {
  it.each([
    ["a letter at the end", "Wagner", [6, 6], "i", { value: "Wagneri", caret: 7 }],
    ["a letter in the middle", "Wagner", [3, 3], "x", { value: "Wagxner", caret: 4 }],
    ["a letter over a selection", "Wagner", [1, 4], ")", { value: "W)er", caret: 2 }],
    ["a character outside the basic plane", "ab", [2, 2], "🎭", { value: "ab🎭", caret: 4 }],
    ["Backspace", "Wagner", [6, 6], "Backspace", { value: "Wagne", caret: 5 }],
    ["Backspace over a selection", "Wagner", [0, 3], "Backspace", { value: "ner", caret: 0 }],
    ["Backspace at the start", "Wagner", [0, 0], "Backspace", null],
    ["Delete", "Wagner", [0, 0], "Delete", { value: "agner", caret: 0 }],
    ["Delete at the end", "Wagner", [6, 6], "Delete", null],
    ["Enter", "Wagner", [6, 6], "Enter", null],
    ["an arrow", "Wagner", [6, 6], "ArrowLeft", null],
  ])("%s", (_, value, [start, end], key, expected) => {
    expect(typedKey(value as string, { start: start as number, end: end as number }, key as string)).toEqual(expected);
  });
});
