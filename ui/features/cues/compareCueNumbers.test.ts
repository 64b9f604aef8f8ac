import { compareCueNumbers } from "./compareCueNumbers";

describe("compareCueNumbers", () => {
  test.each([
    ["1", "1.5", -1],
    ["1.5", "2", -1],
    ["1", "2", -1],
    ["10", "9", 1],
    ["1A", "1", 1],
    ["A", "B", -1],
    ["5", "5", 0],
    // segments compare as integers, a missing one as -1
    ["1.5", "1.10", -1],
    ["1.0", "1", 1],
    ["2.1.3", "2.1", 1],
    // the numbers decide before the prefixes, the prefixes (any case) before the letter
    ["SQ1", "LX2", -1],
    ["LX1", "lx1", 0],
    ["LX1", "SQ1", -1],
    ["1b", "1A", 1],
    ["1z", "2", -1],
    // no digits: the core counts as [0]
    ["", "0", 0],
    ["abc", "1", -1],
    ["Q", "q", 0],
  ] as const)("%s against %s", (a, b, expected) => {
    expect(Math.sign(compareCueNumbers(a, b))).toBe(expected);
    expect(Math.sign(compareCueNumbers(b, a))).toBe(-expected || 0);
  });
});
