// Numbers proposed for a new cue from its neighbours in cue order. A proposal always sorts
// strictly between the neighbours (by compareCueNumbers) whenever some text does: where the
// plain letter step would wrap ("z" to "a"), a dotted or appended form is used instead.
import { compareCueNumbers } from "../cues/compareCueNumbers";

const ALL_DIGITS = /^\d+$/;
const TRAILING_DIGITS = /^(.*\D)(\d+)$/;
const DOTTED = /^\d+(\.\d+)*$/;
const TWO_LETTERS = /[a-zA-Z]{2}/;
const LAST_LETTER = /[a-zA-Z]$/;

function stepDigits(digits: string, by: 1 | -1, keepZeros: boolean): string {
  const value = BigInt(digits) + BigInt(by);
  const text = value.toString();
  if (!keepZeros || value < 0n || !digits.startsWith("0") || text.length > digits.length) return text;
  return text.padStart(digits.length, "0");
}

// The next letter, or null where the alphabet would wrap.
function stepLetter(letter: string, by: 1 | -1): string | null {
  const code = letter.charCodeAt(0) + by;
  const lower = letter.toLowerCase() === letter;
  const first = lower ? 97 : 65;
  return code < first || code > first + 25 ? null : String.fromCharCode(code);
}

function step(cueNumber: string, by: 1 | -1): string | null {
  if (ALL_DIGITS.test(cueNumber)) return stepDigits(cueNumber, by, by < 0);
  const trailing = TRAILING_DIGITS.exec(cueNumber);
  if (trailing) return trailing[1] + stepDigits(trailing[2], by, true);
  if (LAST_LETTER.test(cueNumber) && !TWO_LETTERS.test(cueNumber)) {
    const letter = stepLetter(cueNumber.slice(-1), by);
    return letter === null ? null : cueNumber.slice(0, -1) + letter;
  }
  return by > 0 ? cueNumber + "1" : null;
}

const before = (a: string, b: string) => compareCueNumbers(a, b) < 0;

const PARTS = /^(\D*?)(\d+(?:\.\d+)*)[a-zA-Z]?$/;

// Forms built on the digit groups of a number that ends in a letter (1z: 2, 1.1, 1.0.1).
function coreForms(cueNumber: string): string[] {
  const parts = PARTS.exec(cueNumber);
  if (!parts) return [];
  const groups = parts[2].split(".");
  const bumped = [...groups.slice(0, -1), (BigInt(groups[groups.length - 1]) + 1n).toString()].join(".");
  return [parts[1] + bumped, parts[1] + parts[2] + ".1", parts[1] + parts[2] + ".0.1"];
}

/** The number after `cueNumber`: 007 gives 8, A09 gives A10, b gives c, LX gives LX1. */
export function incrementCueNumber(cueNumber: string): string {
  const stepped = step(cueNumber, 1);
  if (stepped !== null && before(cueNumber, stepped)) return stepped;
  for (const appended of [cueNumber + "1", cueNumber + ".1", ...coreForms(cueNumber)]) if (before(cueNumber, appended)) return appended;
  return stepped ?? cueNumber + "1";
}

/** The number before `cueNumber`: 8 gives 7, 010 gives 009, b gives a; never wraps a to z. */
export function decrementCueNumber(cueNumber: string): string {
  const stepped = step(cueNumber, -1);
  const fallbacks = [stepped, cueNumber.slice(0, -1), "0"];
  for (const candidate of fallbacks) if (candidate && before(candidate, cueNumber)) return candidate;
  // Nothing sorts before the smallest number ("0"): keep the plain step.
  return stepped ?? "0";
}

function dottedBetween(low: string, high: string): string | null {
  const groups = low.split(".");
  const bumped = [...groups.slice(0, -1), (BigInt(groups[groups.length - 1]) + 1n).toString()].join(".");
  if (before(bumped, high)) return bumped;
  for (let zeros = 0; zeros <= 10; zeros++) {
    const candidate = low + ".0".repeat(zeros) + ".1";
    if (before(candidate, high)) return candidate;
  }
  return null;
}

/** A number strictly between two neighbours in cue order (low before high). */
export function cueNumberBetween(low: string, high: string): string {
  const isBetween = (candidate: string | null): candidate is string =>
    candidate !== null && before(low, candidate) && before(candidate, high);
  const plain = DOTTED.test(low) && DOTTED.test(high) ? dottedBetween(low, high) : null;
  if (isBetween(plain)) return plain;
  const incremented = incrementCueNumber(low);
  if (isBetween(incremented)) return incremented;
  const candidates = [
    low + ".1",
    ...Array.from({ length: 10 }, (_, k) => low + ".0".repeat(k + 1) + ".1"),
    ...coreForms(low),
    low + "1",
    low + "a",
    decrementCueNumber(high),
    high.slice(0, -1),
  ];
  const found = candidates.find(isBetween);
  if (found) return found;
  // Adjacent numbers (1 and 1a) leave no room: keep the step after the lower one.
  return incremented === high ? low + ".1" : incremented;
}

/**
 * The number for a new cue from the numbers of the cue ordered just before and just after it
 * (null where there is none); `last` is used for a cue added without a position.
 */
export function proposeCueNumber(neighbours: { before: string | null; after: string | null }): string {
  const { before: low, after: high } = neighbours;
  if (low === null && high === null) return "1";
  if (low === null) return decrementCueNumber(high!);
  if (high === null) return incrementCueNumber(low);
  return cueNumberBetween(low, high);
}
