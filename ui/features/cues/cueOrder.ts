// Cue order, the order of every list of cues the user sees: by page; on one page from the top
// down (y grows upwards), cues whose y values differ by 15 points or less counting as one line,
// ordered left to right. The core orders saved files and OSC replies with the same rule and the
// same sort (common/cues/cue_order.hpp); common/cues/tests/data/cue_order_cases.json holds the
// cases both must agree on.
//
// A cue without a page (or with one that is not a number) counts as page 0 here, so before every
// page, where the pages alone could have put it after every page: the core, which sorts the same
// lists when it saves a file or answers over OSC, counts it as 0, and one order in both matters
// more than where such a cue (which the geometry check soon moves onto a page) shows meanwhile.
import { stableMergeSortBy } from "./stableMergeSort";

const LINE_TOLERANCE = 15;

interface Positioned {
  cuePosition?: { x?: unknown; y?: unknown; page?: unknown } | null;
}

function numberOrZero(value: unknown): number {
  return typeof value === "number" ? value : 0;
}

function sign(difference: number): number {
  return difference < 0 ? -1 : difference > 0 ? 1 : 0;
}

interface Place {
  page: number;
  x: number;
  y: number;
}

// Places compare as the numbers are written; a missing position, a missing member or a member
// that is not a number counts as 0.
function placeOf(cue: Positioned): Place {
  const position = cue.cuePosition;
  return {
    page: numberOrZero(position?.page),
    x: numberOrZero(position?.x),
    y: numberOrZero(position?.y),
  };
}

function comparePlaces(a: Place, b: Place): number {
  if (a.page < b.page) return -1;
  if (a.page > b.page) return 1;
  // An infinite coordinate can make the rise NaN, which fails the test: by x then.
  const rise = b.y - a.y;
  if (Math.abs(rise) > LINE_TOLERANCE) return sign(rise);
  return sign(a.x - b.x);
}

/**
 * -1 when a comes first, 1 when b does, 0 when neither. Coordinates compare as written (doubles);
 * a missing position, a missing member or one that is not a number counts as 0.
 */
export function compareCuePositions(a: Positioned, b: Positioned): number {
  return comparePlaces(placeOf(a), placeOf(b));
}

/** Sorts the list in place by cue order (stable) and returns it. */
export function sortCuesByPosition<T extends Positioned>(cues: T[]): T[] {
  return stableMergeSortBy(cues, placeOf, comparePlaces);
}
