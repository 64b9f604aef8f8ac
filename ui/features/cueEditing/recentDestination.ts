// Which destination was just moved or added, so that its highlight handle shows for a while
// without the pointer near it: a cue whose page point changed, or the one new cue that arrived
// with a page point (a show loading many cues at once is no addition).
import { isPageDestination, type CueState } from "../cues/cueTypes";

export const RECENT_HANDLE_MS = 2500;

const pointKey = (cue: CueState) => {
  const d = cue.cueDestination;
  return isPageDestination(d) ? `${d.pagePosition.page}:${d.pagePosition.x}:${d.pagePosition.y}` : null;
};

export function movedDestination(before: readonly CueState[], after: readonly CueState[]): string | null {
  if (before === after) return null;
  const old = new Map(before.map((cue) => [cue.id, cue]));
  let moved: string | null = null;
  const added: CueState[] = [];
  for (const cue of after) {
    const previous = old.get(cue.id);
    if (previous === cue) continue;
    const key = pointKey(cue);
    if (!previous) {
      if (key) added.push(cue);
    } else if (key && key !== pointKey(previous)) moved = cue.id;
  }
  if (moved) return moved;
  return added.length === 1 && before.length > 0 ? added[0].id : null;
}
