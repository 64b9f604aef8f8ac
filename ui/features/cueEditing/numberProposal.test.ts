import { describe, expect, it } from "vitest";
import { compareCueNumbers } from "../cues/compareCueNumbers";
import { cueNumberBetween, decrementCueNumber, incrementCueNumber, proposeCueNumber } from "./numberProposal";

describe("number proposals", () => {
  it.each([
    [null, null, "1"],
    ["1", "2", "1.1"],
    ["1", "1.1", "1.0.1"],
    ["1.1", "1.2", "1.1.1"],
    ["1", "3", "2"],
    ["A9", null, "A10"],
    ["09", null, "10"],
    ["007", null, "8"],
    ["A007", null, "A008"],
    ["A09", null, "A10"],
    ["LX", null, "LX1"],
    ["b", null, "c"],
    [null, "b", "a"],
    [null, "8", "7"],
    [null, "010", "009"],
    [null, "1", "0"],
    [null, "10", "9"],
    [null, "A10", "A9"],
    // The alphabet never wraps: z is followed by an appended form, a preceded by a smaller number.
    ["z", null, "z1"],
    ["Z", null, "Z1"],
    [null, "a", "0"],
    ["y", "z", "ya"],
    ["1a", "1c", "1b"],
    ["1z", "2", "1.1"],
  ])("between %s and %s proposes %s", (low, high, expected) => {
    expect(proposeCueNumber({ before: low, after: high })).toBe(expected);
  });

  it("increments and decrements sort after and before their input", () => {
    for (const n of ["1", "0", "9", "99", "A9", "a", "z", "Z", "1z", "LX", "1.9", "x-1"]) {
      expect(compareCueNumbers(n, incrementCueNumber(n))).toBeLessThan(0);
      if (n !== "0") expect(compareCueNumbers(decrementCueNumber(n), n)).toBeLessThan(0);
    }
  });

  // Random realistic cue numbers; whenever a random search finds some number strictly between two
  // neighbours, the proposal lies strictly between them too.
  it("every proposal sorts strictly between its neighbours whenever anything does", () => {
    let seed = 12345;
    const random = (n: number) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed % n;
    };
    const letters = "abcxyzABZ";
    const randomNumber = (): string => {
      const groups = Array.from({ length: 1 + random(3) }, () => String(random(12)));
      const prefix = random(4) === 0 ? letters[random(letters.length)] : "";
      const suffix = random(4) === 0 ? letters[random(letters.length)] : "";
      return random(8) === 0 ? letters[random(letters.length)] : prefix + groups.join(".") + suffix;
    };
    const probes = Array.from({ length: 3000 }, randomNumber);
    let checked = 0;
    for (let i = 0; i < 1500; i++) {
      let [low, high] = [randomNumber(), randomNumber()];
      if (compareCueNumbers(low, high) === 0) continue;
      if (compareCueNumbers(low, high) > 0) [low, high] = [high, low];
      const inside = (n: string) => compareCueNumbers(low, n) < 0 && compareCueNumbers(n, high) < 0;
      const proposal = cueNumberBetween(low, high);
      if (!inside(proposal) && !probes.some(inside)) continue;
      checked++;
      expect(inside(proposal), `${low} < ${proposal} < ${high}`).toBe(true);
    }
    expect(checked).toBeGreaterThan(500);
  });
});
