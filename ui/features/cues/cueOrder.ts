// Cue order, the order of every list of cues the user sees: by page; on one page from the top
// down (y grows upwards), cues whose y values differ by 15 points or less counting as one line,
// ordered left to right. The core orders saved files and OSC replies with the same rule and the
// same sort (common/cues/cue_order.hpp); common/cues/tests/data/cue_order_cases.json holds the
// cases both must agree on.
import { stableMergeSort } from "./stableMergeSort";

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

/**
 * -1 when a comes first, 1 when b does, 0 when neither. A missing or non-finite page sorts last
 * (as the largest safe integer); a missing x counts as 0; a missing y compares by x alone.
 */
export function compareCuePositions(a: Positioned, b: Positioned): number {
  const pa = a.cuePosition;
  const pb = b.cuePosition;
  const pageA = finite(pa?.page) ?? Number.MAX_SAFE_INTEGER;
  const pageB = finite(pb?.page) ?? Number.MAX_SAFE_INTEGER;
  if (pageA !== pageB) return sign(pageA - pageB);
  const rise = (finite(pb?.y) ?? NaN) - (finite(pa?.y) ?? NaN);
  if (Math.abs(rise) > LINE_TOLERANCE) return sign(rise);
  return sign((finite(pa?.x) ?? 0) - (finite(pb?.x) ?? 0));
}

/** Sorts the list in place by cue order (stable) and returns it. */
export function sortCuesByPosition<T extends Positioned>(cues: T[]): T[] {
  return stableMergeSort(cues, compareCuePositions);
}
