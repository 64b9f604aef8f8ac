// Cue order, the order of every list of cues the user sees: by page; on one page from the top
// down (y grows upwards), cues whose y values differ by 15 points or less counting as one line,
// ordered left to right. The core orders saved files and OSC replies with the same rule and the
// same sort (common/cues/cue_order.hpp); common/cues/tests/data/cue_order_cases.json holds the
// cases both must agree on.
import { stableMergeSortBy } from "./stableMergeSort";

const LINE_TOLERANCE = 15;

interface Positioned {
  cuePosition?: { x?: unknown; y?: unknown; page?: unknown } | null;
}

function finite(value: unknown): number | undefined {
  return typeof value === "number" && Number.isFinite(value) ? value : undefined;
}

function sign(difference: number): number {
  return difference < 0 ? -1 : difference > 0 ? 1 : 0;
}

interface Place {
  page: number;
  x: number;
  y: number;
}

// Places compare at the precision a show file keeps (32-bit floats), so that the pages (which
// hold the numbers as written) and the core (which reads the typed show) order cues alike.
function placeOf(cue: Positioned): Place {
  const position = cue.cuePosition;
  return {
    page: Math.fround(finite(position?.page) ?? Number.MAX_SAFE_INTEGER),
    x: Math.fround(finite(position?.x) ?? 0),
    y: Math.fround(finite(position?.y) ?? NaN),
  };
}

function comparePlaces(a: Place, b: Place): number {
  if (a.page !== b.page) return sign(a.page - b.page);
  // NaN (a missing y) fails the test: such cues share a line with every other.
  const rise = b.y - a.y;
  if (Math.abs(rise) > LINE_TOLERANCE) return sign(rise);
  return sign(a.x - b.x);
}

/**
 * -1 when a comes first, 1 when b does, 0 when neither. Coordinates compare as 32-bit floats; a
 * missing or non-finite page sorts last (as the largest safe integer); a missing x counts as 0; a
 * missing y compares by x alone.
 */
export function compareCuePositions(a: Positioned, b: Positioned): number {
  return comparePlaces(placeOf(a), placeOf(b));
}

/** Sorts the list in place by cue order (stable) and returns it. */
export function sortCuesByPosition<T extends Positioned>(cues: T[]): T[] {
  return stableMergeSortBy(cues, placeOf, comparePlaces);
}
