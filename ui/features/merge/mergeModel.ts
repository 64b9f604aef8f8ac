// The merge dialog's choices over an incoming show, and the arguments `apply_merge` takes.
import { normaliseCuePosition, type PageGeometry } from "../cueEditing/positionNormalisation";
import type { CuePosition } from "../cues/cueTypes";

export type CategoryMergeOption = "overwrite" | "keep" | "favorExisting" | "favorIncoming" | "addNew";
export type MiscMergeOption = "keepBoth" | "replace";

interface Named { id: string; [key: string]: unknown }
export interface IncomingShow {
  cueCategories?: Named[];
  settings?: { timers?: Named[]; networkDestinations?: Named[]; [key: string]: unknown };
  [key: string]: unknown;
}

export interface MergeChoices {
  categories: Set<string>;
  timers: Set<string>;
  destinations: Set<string>;
  categoryOptions: Map<string, CategoryMergeOption>;
  timerOptions: Map<string, MiscMergeOption>;
  destinationOptions: Map<string, MiscMergeOption>;
  mergeWarningIgnores: boolean;
  mergeDisplaySettings: boolean;
}

const ids = (items: Named[] | undefined) => (items ?? []).map((item) => item.id);
export const incomingTimers = (show: IncomingShow) => show.settings?.timers ?? [];
export const incomingDestinations = (show: IncomingShow) => show.settings?.networkDestinations ?? [];

/** A new arrival: categories opt in one by one, timers and destinations come along unless dropped. */
export function initialMergeChoices(show: IncomingShow): MergeChoices {
  return {
    categories: new Set(),
    timers: new Set(ids(incomingTimers(show))),
    destinations: new Set(ids(incomingDestinations(show))),
    categoryOptions: new Map(ids(show.cueCategories).map((id) => [id, "favorIncoming"])),
    timerOptions: new Map(ids(incomingTimers(show)).map((id) => [id, "replace"])),
    destinationOptions: new Map(ids(incomingDestinations(show)).map((id) => [id, "replace"])),
    mergeWarningIgnores: false,
    mergeDisplaySettings: false,
  };
}

export function mergeEnabled(choices: MergeChoices | null): boolean {
  if (!choices) return false;
  return choices.categories.size + choices.timers.size + choices.destinations.size > 0 || choices.mergeWarningIgnores || choices.mergeDisplaySettings;
}

/** The arguments of `apply_merge` after the two show texts, in its order. */
export function applyMergeArguments(choices: MergeChoices) {
  return [
    [...choices.categories], [...choices.categoryOptions],
    [...choices.timers], [...choices.timerOptions],
    [...choices.destinations], [...choices.destinationOptions],
    choices.mergeWarningIgnores, choices.mergeDisplaySettings,
  ] as const;
}

/** Whether the open show already has an item like the incoming one (the merge options then apply). */
export const categoryExists = (current: Named[], incoming: Named) => current.some((c) => c.fullName === incoming.fullName);
export const timerExists = (current: Named[], incoming: Named) => current.some((t) => t.name === incoming.name);
export const destinationExists = (current: Named[], incoming: Named) =>
  current.some((d) => (d.ipAddress ?? null) === (incoming.ipAddress ?? null) && (d.port ?? null) === (incoming.port ?? null));

/** Destinations have no colour of their own: one is made from the name so a row is recognisable. */
export function destinationColour(name: string): string {
  let hash = 0;
  for (let i = 0; i < name.length; i++) hash = (Math.imul(hash, 31) + name.charCodeAt(i)) | 0;
  return `hsl(${Math.abs(hash) % 360}, 65%, 55%)`;
}

export const NO_COLOUR = "#9e9e9e";

/**
 * The merged show with every cue position fitted onto this script's pages, as an added cue is:
 * cues from a show with other pages land on these. Unchanged when the pages are not known.
 */
export function fitMergedCues<T extends { cues?: { cuePosition: CuePosition }[]; settings?: { cueScale?: unknown } }>(merged: T, pages: PageGeometry, zoom: number): T {
  if (!merged.cues || pages.heights.length === 0) return merged;
  const cueScale = typeof merged.settings?.cueScale === "number" && merged.settings.cueScale > 0 ? merged.settings.cueScale : 1;
  return { ...merged, cues: merged.cues.map((cue) => ({ ...cue, cuePosition: normaliseCuePosition(cue.cuePosition, pages, cueScale, zoom) })) };
}
