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

export function keptCueOrder(previous: SortedCues | undefined, stored: readonly Cue[], sort: (cues: Cue[]) => Cue[]): SortedCues {
  const unchanged =
    previous !== undefined &&
    previous.stored.length === stored.length &&
    stored.every((cue, i) => cue.id === previous.stored[i].id && samePlace(cue.cuePosition, previous.stored[i].cuePosition));
  if (!unchanged) return { stored, sorted: sort([...stored]) };
  if (stored.every((cue, i) => cue === previous.stored[i])) return previous;
  const byId = new Map(stored.map((cue) => [cue.id, cue]));
  return { stored, sorted: previous.sorted.map((cue) => byId.get(cue.id)!) };
}
