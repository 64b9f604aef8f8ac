// Where a cue added from the table lands in the script: beside its neighbouring rows, at the
// first free place that keeps it between them in cue order, pushing later cues of the page aside
// when that makes room.
import { compareCuePositions } from "../cues/cueOrder";
import type { CuePosition, CueState } from "../cues/cueTypes";
import type { PageGeometry } from "../cueEditing/positionNormalisation";

export type TableDropPosition = "start" | "end" | "before" | "after";

export interface TableTarget {
  position: TableDropPosition;
  cueId: string | null;
}

export interface CueShift {
  cueId: string;
  to: CuePosition;
}

export interface TablePlacement {
  position: CuePosition;
  shifts: CueShift[];
}

type Positioned = Pick<CueState, "id" | "cuePosition">;

const AFTER_OFFSETS = [0, -6, 6, -10, -16, -20, -30];
const BEFORE_OFFSETS = [0, 6, -6, 10, 16, 20, 30];

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));
const at = (x: number, y: number, page: number): CuePosition => ({ x, y, page });
const before = (a: { cuePosition: CuePosition } | null, b: { cuePosition: CuePosition } | null) =>
  !a || !b || compareCuePositions(a, b) < 0;

/** The neighbours a new row goes between: A before it, B after it (cues in cue order). */
export function tableNeighbours<T extends Positioned>(sorted: readonly T[], target: TableTarget | null): { a: T | null; b: T | null } | null {
  if (sorted.length === 0) return { a: null, b: null };
  const position = target?.position ?? "end";
  if (position === "end") return { a: sorted[sorted.length - 1], b: null };
  if (position === "start") return { a: null, b: sorted[0] };
  const index = sorted.findIndex((cue) => cue.id === target?.cueId);
  if (index < 0) return null;
  return position === "before" ? { a: sorted[index - 1] ?? null, b: sorted[index] } : { a: sorted[index], b: sorted[index + 1] ?? null };
}

/** The places tried, in order; `further` are tried only when none of the first ones is free. */
export function placementCandidates(
  a: Positioned | null,
  b: Positioned | null,
  target: TableDropPosition,
  pages: PageGeometry,
  cueScale: number,
): { first: CuePosition[]; further: CuePosition[] } {
  const s = cueScale;
  const v = Math.max(60, 45 * s);
  const w = 220 * s;
  const samePage = a && b && a.cuePosition.page === b.cuePosition.page;
  const mid = samePage ? (a.cuePosition.y + b.cuePosition.y) / 2 : null;
  const between = !!(a && b);
  const lowOffsets = [20 * s, 25, 30, 40, 17];
  const afterList = (A: CuePosition) => [
    at(0, A.y - v, A.page),
    ...(mid !== null ? [at(0, mid, A.page)] : []),
    ...AFTER_OFFSETS.map((d) => at(A.x + w, A.y + d, A.page)),
    ...(between ? lowOffsets.map((d) => at(0, A.y - d, A.page)) : []),
    ...(mid !== null ? [at(w, mid, A.page)] : []),
  ];
  const beforeList = (B: CuePosition) => [
    at(0, B.y + v, B.page),
    ...(mid !== null ? [at(0, mid, B.page)] : []),
    ...BEFORE_OFFSETS.map((d) => at(B.x - w, B.y + d, B.page)),
    ...lowOffsets.map((d) => at(0, B.y + d, B.page)),
    ...(mid !== null ? [at(w, mid, B.page)] : []),
  ];
  let first: CuePosition[];
  if (a && b) first = target === "before" ? [...beforeList(b.cuePosition), ...afterList(a.cuePosition)] : [...afterList(a.cuePosition), ...beforeList(b.cuePosition)];
  else if (a) first = afterList(a.cuePosition);
  else first = beforeList(b!.cuePosition);
  const further: CuePosition[] = [];
  if (a) {
    for (let k = 2; k <= 4 && a.cuePosition.y - v * k >= 0; k += 1) further.push(at(0, a.cuePosition.y - v * k, a.cuePosition.page));
  } else if (b) {
    const top = pages.heights[b.cuePosition.page - 1] ?? Infinity;
    for (let k = 2; k <= 4 && b.cuePosition.y + v * k <= top; k += 1) further.push(at(0, b.cuePosition.y + v * k, b.cuePosition.page));
  }
  const intoPage = (p: CuePosition) => {
    const width = pages.widths[p.page - 1];
    const height = pages.heights[p.page - 1];
    return at(width ? clamp(p.x, 0, width) : Math.max(0, p.x), height ? clamp(p.y, 0, height) : Math.max(0, p.y), p.page);
  };
  return { first: first.map(intoPage), further: further.map(intoPage) };
}

/** Two bodies overlap on one page when closer than 32 × 104 (times the cue scale). */
export function bodiesOverlap(p: CuePosition, q: CuePosition, pageWidth: number, cueScale: number): boolean {
  if (p.page !== q.page) return false;
  const pull = (x: number) => (pageWidth > 0 ? Math.min(x, pageWidth - 120 * cueScale) : x);
  return Math.abs(p.y - q.y) < 32 * cueScale && Math.abs(pull(p.x) - pull(q.x)) < 104 * cueScale;
}

/**
 * The place of a new cue added at `target` of the table, among `cues` (any order), with the cues
 * moved aside for it; null when the target row is gone.
 */
export function placeTableCue(cues: readonly Positioned[], target: TableTarget | null, pages: PageGeometry, cueScale: number): TablePlacement | null {
  const sorted = [...cues].sort(compareCuePositions);
  if (sorted.length === 0) return { position: at(0, pages.heights[0] ?? 0, 1), shifts: [] };
  const neighbours = tableNeighbours(sorted, target);
  if (!neighbours) return null;
  const { a, b } = neighbours;
  const s = cueScale;
  const v = Math.max(60, 45 * s);
  const w = 220 * s;
  const widthOf = (page: number) => pages.widths[page - 1] ?? 0;
  const overlaps = (p: CuePosition, q: CuePosition) => bodiesOverlap(p, q, widthOf(p.page), s);
  const { first, further } = placementCandidates(a, b, target?.position ?? "end", pages, s);
  const upToA = a ? sorted.slice(0, sorted.indexOf(a) + 1) : [];
  const afterA = a ? sorted.slice(sorted.indexOf(a) + 1) : sorted;
  const wrap = (p: CuePosition) => ({ cuePosition: p });

  const tryAt = (candidate: CuePosition): CueShift[] | null => {
    const moved = new Map<string, CuePosition>();
    const where = (cue: Positioned) => moved.get(cue.id) ?? cue.cuePosition;
    const clashesWithFixed = (p: CuePosition) => upToA.some((cue) => overlaps(p, cue.cuePosition));
    for (let round = 0; round < 4 * sorted.length + 10; round += 1) {
      const blocker = afterA.find((cue) => {
        const p = where(cue);
        if (p.page !== candidate.page) return false;
        if (overlaps(p, candidate)) return true;
        return [...moved].some(([id, q]) => id !== cue.id && overlaps(p, q));
      });
      if (!blocker) break;
      const p = where(blocker);
      const right = at(p.x + w, p.y, p.page);
      const down = at(0, p.y - v, p.page);
      if (right.x + 120 * s <= widthOf(p.page) && !clashesWithFixed(right)) moved.set(blocker.id, right);
      else if (down.y >= 0 && !clashesWithFixed(down)) moved.set(blocker.id, down);
      else return null;
    }
    if (sorted.some((cue) => overlaps(where(cue), candidate))) return null;
    for (const [id, p] of moved) if (sorted.some((cue) => cue.id !== id && overlaps(p, where(cue)))) return null;
    if (!before(a, wrap(candidate))) return null;
    if (b && !before(wrap(candidate), wrap(where(b)))) return null;
    for (const p of moved.values()) if (!before(wrap(candidate), wrap(p))) return null;
    return [...moved].map(([cueId, to]) => ({ cueId, to }));
  };

  for (const candidate of [...first, ...further]) {
    if (!before(a, wrap(candidate))) continue;
    const shifts = tryAt(candidate);
    if (shifts) return { position: candidate, shifts };
  }
  const isBetween = (p: CuePosition) => before(a, wrap(p)) && before(wrap(p), b);
  const free = (p: CuePosition) => !sorted.some((cue) => overlaps(p, cue.cuePosition));
  const fallback = first.find((p) => isBetween(p) && free(p)) ?? first.find(isBetween) ?? first[0];
  return { position: fallback, shifts: [] };
}

export function shiftMessage(count: number): string {
  return `Moved ${count} cue${count === 1 ? "" : "s"} to make room for the new cue`;
}
