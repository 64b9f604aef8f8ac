// The five warning detectors: each yields the ids of the cues it flags.
import { compareCueNumberParts, cueNumberParts } from "../cues/compareCueNumbers";
import { sortCuesByPosition } from "../cues/cueOrder";
import type { CueExtension, CueState } from "../cues/cueTypes";
import { linkGroups } from "../cues/linkGroups";

export type WarnedCue = Pick<CueState, "id" | "cueNumber" | "cueCategory" | "cuePosition" | "cueDestination"> &
  Partial<Pick<CueState, "cueExtensions" | "ignoredWarningTypes">>;

/** Widths of the script's pages in PDF points, page 1 first; unknown pages may be missing. */
export type PageWidths = readonly (number | null | undefined)[];

const SHOW_TIMER_ID = "00000000-0000-4000-8000-000000000001";

// The box a cue's body covers, in points at cue scale 1, and the margins two boxes may share
// before one counts as covering the other.
export const CUE_BOX_WIDTH = 120;
export const CUE_BOX_HEIGHT = 40;
export const OVERLAP_MARGIN_X = 16;
export const OVERLAP_MARGIN_Y = 8;

function extensionsOf(cue: WarnedCue): readonly CueExtension[] {
  return Array.isArray(cue.cueExtensions) ? cue.cueExtensions : [];
}

/** Cues sharing a number with another cue (of the same category, with independent numbering). */
export function duplicateCueNumbers(cues: readonly WarnedCue[], independentNumbers: boolean): string[] {
  const byNumber = new Map<string, string[]>();
  for (const cue of cues) {
    const key = independentNumbers ? `${cue.cueCategory}\u0000${cue.cueNumber}` : cue.cueNumber;
    const ids = byNumber.get(key);
    if (ids) ids.push(cue.id);
    else byNumber.set(key, [cue.id]);
  }
  return [...byNumber.values()].filter((ids) => ids.length > 1).flat();
}

/** Cues whose number compares greater than the next cue's in cue order (per category, with independent numbering). */
export function cueNumbersOutOfOrder(cues: readonly WarnedCue[], independentNumbers: boolean): string[] {
  if (cues.length < 2) return [];
  const ordered = sortCuesByPosition([...cues]);
  const sequences = new Map<string, WarnedCue[]>();
  if (independentNumbers) {
    for (const cue of ordered) {
      const sequence = sequences.get(cue.cueCategory);
      if (sequence) sequence.push(cue);
      else sequences.set(cue.cueCategory, [cue]);
    }
  } else {
    sequences.set("", ordered);
  }
  const flagged: string[] = [];
  for (const sequence of sequences.values()) {
    const parts = sequence.map((cue) => cueNumberParts(cue.cueNumber));
    for (let i = 0; i + 1 < sequence.length; i++)
      if (compareCueNumberParts(parts[i], parts[i + 1]) > 0) flagged.push(sequence[i].id);
  }
  return flagged;
}

/** Cues with an OSC extension that names no network destination. */
export function unassignedOscDestinations(cues: readonly WarnedCue[]): string[] {
  return cues
    .filter((cue) => extensionsOf(cue).some((extension) => extension.osc && extension.osc.networkDestinationId == null))
    .map((cue) => cue.id);
}

/**
 * Cues of a link group whose timer commands for one timer conflict: two starts, two pauses, two
 * resets, or a start and a pause fired together ("record" never conflicts).
 */
export function incompatibleLinkedCueExtensions(cues: readonly WarnedCue[]): string[] {
  const groups = linkGroups(cues, null);
  const seen = new Set<readonly string[]>();
  const flagged = new Set<string>();
  for (const cue of cues) {
    const group = groups.groupIdsOf(cue.id);
    if (group.length < 2 || seen.has(group)) continue;
    seen.add(group);
    const byTimer = new Map<string, { commands: Record<string, number>; cueIds: string[] }>();
    for (const id of group) {
      const member = groups.cueById(id);
      if (!member) continue;
      for (const extension of extensionsOf(member)) {
        if (!extension.timer) continue;
        const timerId = extension.timer.timerId ?? SHOW_TIMER_ID;
        let entry = byTimer.get(timerId);
        if (!entry) {
          entry = { commands: {}, cueIds: [] };
          byTimer.set(timerId, entry);
        }
        const command = extension.timer.command;
        entry.commands[command] = (entry.commands[command] ?? 0) + 1;
        entry.cueIds.push(id);
      }
    }
    for (const { commands, cueIds } of byTimer.values()) {
      const [start, pause, reset] = [commands.start ?? 0, commands.pause ?? 0, commands.reset ?? 0];
      if (start >= 2 || pause >= 2 || reset >= 2 || (start >= 1 && pause >= 1)) for (const id of cueIds) flagged.add(id);
    }
  }
  return cues.filter((cue) => flagged.has(cue.id)).map((cue) => cue.id);
}

interface PlacedCue {
  id: string;
  index: number;
  x: number;
  y: number;
}

/** Cues whose body is covered by a later cue's body on the same page. */
export function obscuredCues(cues: readonly WarnedCue[], cueScale: number, pageWidths?: PageWidths): string[] {
  const s = Number.isFinite(cueScale) && cueScale > 0 ? cueScale : 1;
  const boxWidth = CUE_BOX_WIDTH * s;
  const reach = CUE_BOX_HEIGHT * s;
  const overlapY = CUE_BOX_HEIGHT * s - OVERLAP_MARGIN_Y * s;
  const overlapX = CUE_BOX_WIDTH * s - OVERLAP_MARGIN_X * s;
  const pages = new Map<number, PlacedCue[]>();
  const firstIndex = new Set<string>();
  cues.forEach((cue, index) => {
    const position = cue.cuePosition;
    const [page, y] = [position?.page, position?.y];
    let x = position?.x;
    if (typeof page !== "number" || typeof x !== "number" || typeof y !== "number") return;
    if (!Number.isFinite(page) || !Number.isFinite(x) || !Number.isFinite(y) || firstIndex.has(cue.id)) return;
    firstIndex.add(cue.id);
    // A body that would leave its page is drawn flush with the page's right edge.
    const width = pageWidths?.[page - 1];
    if (typeof width === "number" && width > 0 && x + boxWidth > width) x = Math.max(0, x - (x + boxWidth - width));
    const onPage = pages.get(page);
    const placed = { id: cue.id, index, x, y };
    if (onPage) onPage.push(placed);
    else pages.set(page, [placed]);
  });
  const flagged = new Set<string>();
  for (const onPage of pages.values()) {
    if (onPage.length < 2) continue;
    onPage.sort((a, b) => a.y - b.y || a.index - b.index);
    for (let i = 0; i < onPage.length; i++) {
      const f = onPage[i];
      for (let j = i + 1; j < onPage.length; j++) {
        const g = onPage[j];
        if (g.y - f.y >= reach) break;
        if (Math.abs(g.y - f.y) < overlapY && Math.abs(g.x - f.x) < overlapX) flagged.add(g.index < f.index ? g.id : f.id);
      }
    }
  }
  return cues.filter((cue) => flagged.has(cue.id)).map((cue) => cue.id);
}
