// The clipboard form of cues: a JSON list of the cues as stored, with their category, timers and
// network destinations written by name (or address) so that they can be matched in another show.
// Pasted text is untrusted: every cue passes the show schema before anything is added.
import { uniqueId } from "../cues/cueRelations";
import { sortCuesByPosition } from "../cues/cueOrder";
import { isCueLink, type CueCategory, type CueExtension, type CuePosition, type CueState } from "../cues/cueTypes";
import { cueSchema } from "../show/showSchema";
import { schemaProblems, withDefaults } from "../show/stateSchema";
import type { NetworkDestination, TimerDefinition } from "../show/stateTypes";

export interface ClipboardContext {
  cueCategories: readonly CueCategory[];
  timers: readonly TimerDefinition[];
  networkDestinations: readonly NetworkDestination[];
}

const REQUIRED = ["id", "cueNumber", "cueCategory", "cuePosition"] as const;

export const NOT_A_CUE_LIST = "Clipboard JSON is not a cue list";

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null && !Array.isArray(value);

/** The clipboard text for the cues. */
export function cuesToClipboardText(cues: readonly CueState[], context: ClipboardContext): string {
  const written = cues.map((cue) => {
    const copy = structuredClone(cue) as CueState;
    copy.cueCategory = context.cueCategories.find((c) => c.id === cue.cueCategory)?.fullName ?? cue.cueCategory;
    copy.cueExtensions = copy.cueExtensions.map((extension) => {
      if (extension.timer) {
        const timer = context.timers.find((t) => t.id === extension.timer!.timerId);
        if (timer) return { ...extension, timer: { ...extension.timer, timerId: timer.name } };
      }
      if (extension.osc && typeof extension.osc.networkDestinationId === "string") {
        const destination = context.networkDestinations.find((d) => d.id === extension.osc!.networkDestinationId);
        if (destination) {
          const address = { ipAddress: destination.ipAddress, port: destination.port };
          return { ...extension, osc: { ...extension.osc, networkDestinationId: address as unknown as string } };
        }
      }
      return extension;
    });
    return copy;
  });
  return JSON.stringify(written);
}

export type ClipboardParse =
  | { kind: "notCueList"; reason: string }
  | { kind: "invalid"; reason: string }
  | {
      kind: "cues";
      /** Ordered by position; cueCategory is "" where no category matched. */
      cues: CueState[];
      unmatchedCategories: boolean;
      missingTimerNames: string[];
    };

function matchDestination(value: unknown, destinations: readonly NetworkDestination[]): string | null {
  if (typeof value === "string") return destinations.some((d) => d.id === value) ? value : null;
  if (isObject(value)) {
    const found = destinations.find((d) => d.ipAddress === value.ipAddress && d.port === value.port);
    return found?.id ?? null;
  }
  return null;
}

/**
 * Reads a clipboard text. Text that is no JSON list goes on to the other paste formats
 * ("notCueList"); a list with a malformed cue is refused as a whole ("invalid").
 */
export function parseClipboardText(text: string, context: ClipboardContext): ClipboardParse {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return { kind: "notCueList", reason: NOT_A_CUE_LIST };
  }
  if (!Array.isArray(value)) return { kind: "notCueList", reason: NOT_A_CUE_LIST };
  // The schema leaves absent fields to their defaults; a pasted cue must still say where it is.
  const problems = value.flatMap((cue, i) => [
    ...schemaProblems(cueSchema, cue, undefined, `cues[${i}]`),
    ...(isObject(cue) ? REQUIRED.filter((key) => cue[key] === undefined).map((key) => `cues[${i}].${key} is missing`) : []),
  ]);
  if (problems.length) return { kind: "invalid", reason: problems[0] };

  const missingTimerNames: string[] = [];
  let unmatchedCategories = false;
  const cues = (value as CueState[]).map((raw) => {
    const cue = structuredClone(withDefaults(cueSchema, raw)) as CueState;
    const category =
      context.cueCategories.find((c) => c.fullName === raw.cueCategory) ?? context.cueCategories.find((c) => c.id === raw.cueCategory);
    if (!category) unmatchedCategories = true;
    cue.cueCategory = category?.id ?? "";
    cue.cueExtensions = cue.cueExtensions.flatMap((extension): CueExtension[] => {
      if (extension.timer) {
        const named = extension.timer.timerId;
        const timer = context.timers.find((t) => t.name === named) ?? context.timers.find((t) => t.id === named);
        if (!timer) {
          missingTimerNames.push(String(named));
          return [];
        }
        return [{ ...extension, timer: { ...extension.timer, timerId: timer.id } }];
      }
      if (extension.osc) {
        const id = matchDestination(extension.osc.networkDestinationId, context.networkDestinations);
        return [{ ...extension, osc: { ...extension.osc, networkDestinationId: id } }];
      }
      return [extension];
    });
    return cue;
  });
  return { kind: "cues", cues: sortCuesByPosition(cues), unmatchedCategories, missingTimerNames };
}

/**
 * New ids for pasted cues, none of them taken in the show; links between the pasted cues follow
 * their new ids, links to cues the show does not hold are dropped.
 */
export function withNewIds(cues: readonly CueState[], existing: readonly { id: string }[]): CueState[] {
  const taken: { id: string }[] = [...existing];
  const renamed = new Map<string, string>();
  for (const cue of cues) {
    const id = uniqueId(taken);
    renamed.set(cue.id, id);
    taken.push({ id });
  }
  const present = new Set(existing.map((cue) => cue.id));
  return cues.map((cue) => {
    const copy = { ...cue, id: renamed.get(cue.id)! };
    if (isCueLink(cue.cueDestination)) {
      const target = renamed.get(cue.cueDestination.cueId) ?? (present.has(cue.cueDestination.cueId) ? cue.cueDestination.cueId : null);
      copy.cueDestination = target === null ? null : { cueId: target };
    }
    return copy;
  });
}

/**
 * Pasted positions in the script: the first cue 50 points below the top of the visible part
 * (`viewportTop`), the others at their former offsets from it, page differences counted as whole
 * page heights.
 */
export function placePastedInScript(cues: readonly CueState[], viewportTop: CuePosition, pageHeights: readonly number[]): CueState[] {
  if (!cues.length) return [];
  const heightOf = (page: number) => pageHeights[page - 1] ?? 0;
  // Absolute height from the top of page 1, growing downwards.
  const depth = (p: CuePosition) => {
    let above = 0;
    for (let page = 1; page < p.page; page++) above += heightOf(page);
    return above + heightOf(p.page) - p.y;
  };
  const first = cues[0].cuePosition;
  const anchor = depth({ ...viewportTop, y: viewportTop.y - 50 });
  return cues.map((cue) => {
    let target = anchor + depth(cue.cuePosition) - depth(first);
    let page = 1;
    while (page < pageHeights.length && target > heightOf(page)) target -= heightOf(page++);
    return { ...cue, cuePosition: { x: cue.cuePosition.x, y: heightOf(page) - target, page } };
  });
}

/** Pasted positions in the table: each cue 65 points lower than it was. */
export function placePastedInTable(cues: readonly CueState[]): CueState[] {
  return cues.map((cue) => ({ ...cue, cuePosition: { ...cue.cuePosition, y: cue.cuePosition.y - 65 } }));
}
