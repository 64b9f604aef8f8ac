// The show's cue order, sorted again only when a cue's place changed or cues came, went or moved
// in the stored list: a notes keystroke keeps the order of the last sort and only swaps in the
// edited cue (a sort of 2,000 cues costs about a millisecond per keystroke otherwise).
import type { Cue } from "./showTypes";

export interface SortedCues {
  stored: readonly Cue[];
  sorted: Cue[];
}

const samePlace = (a: Cue["cuePosition"] | undefined, b: Cue["cuePosition"] | undefined) =>
  a === b || (!!a && !!b && a.page === b.page && a.x === b.x && a.y === b.y);

// The sorted copies of the stored lists sorted last: the window's render and its handlers
// (documentModelNow) read the same state, and one sort of a large show serves both.
const sortedLists = new WeakMap<(cues: Cue[]) => Cue[], WeakMap<readonly Cue[], Cue[]>>();

/** The stored list in the show's cue order (a new list; the stored one is left alone), sorted once per list. */
export function cueOrderOf(stored: readonly Cue[], sort: (cues: Cue[]) => Cue[]): Cue[] {
  let bySort = sortedLists.get(sort);
  if (!bySort) sortedLists.set(sort, (bySort = new WeakMap()));
  let sorted = bySort.get(stored);
  if (!sorted) bySort.set(stored, (sorted = sort([...stored])));
  return sorted;
}

export function keptCueOrder(previous: SortedCues | undefined, stored: readonly Cue[], sort: (cues: Cue[]) => Cue[]): SortedCues {
  const unchanged =
    previous !== undefined &&
    previous.stored.length === stored.length &&
    stored.every((cue, i) => cue.id === previous.stored[i].id && samePlace(cue.cuePosition, previous.stored[i].cuePosition));
  if (!unchanged) return { stored, sorted: cueOrderOf(stored, sort) };
  if (stored.every((cue, i) => cue === previous.stored[i])) return previous;
  const byId = new Map(stored.map((cue) => [cue.id, cue]));
  return { stored, sorted: previous.sorted.map((cue) => byId.get(cue.id)!) };
}
