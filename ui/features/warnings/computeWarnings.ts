// The warnings of a show's cues, recomputed whole whenever cues, numbers, categories, ignored or
// disabled types, positions, the cue scale or the page widths change.
import type { WarningType } from "../cues/cueTypes";
import {
  cueNumbersOutOfOrder,
  duplicateCueNumbers,
  incompatibleLinkedCueExtensions,
  obscuredCues,
  type PageWidths,
  unassignedOscDestinations,
  type WarnedCue,
} from "./warningDetectors";
import { type CueWarnings, warningKey } from "./warningTypes";

const DETECTORS: readonly [WarningType, (cues: readonly WarnedCue[], independent: boolean, scale: number, widths?: PageWidths) => string[]][] = [
  ["duplicateCueNumber", (cues, independent) => duplicateCueNumbers(cues, independent)],
  ["cueNumberOutOfOrder", (cues, independent) => cueNumbersOutOfOrder(cues, independent)],
  ["unassignedOscDestination", (cues) => unassignedOscDestinations(cues)],
  ["incompatibleLinkedCueExtensions", (cues) => incompatibleLinkedCueExtensions(cues)],
  ["obscuredCue", (cues, _independent, scale, widths) => obscuredCues(cues, scale, widths)],
];

/** Runs the detectors of `types`, in their fixed order, over the cues. */
export function computeWarnings(
  cues: readonly WarnedCue[],
  independentNumbers: boolean,
  cueScale: number,
  pageWidths: PageWidths | undefined,
  types: readonly WarningType[],
): CueWarnings {
  const wanted = new Set(types);
  const ignoredBy = new Map<string, readonly string[]>();
  for (const cue of cues)
    if (!ignoredBy.has(cue.id)) ignoredBy.set(cue.id, Array.isArray(cue.ignoredWarningTypes) ? cue.ignoredWarningTypes : []);
  const warnings: CueWarnings = {};
  for (const [warningType, detect] of DETECTORS) {
    if (!wanted.has(warningType)) continue;
    for (const cueId of detect(cues, independentNumbers, cueScale, pageWidths))
      warnings[warningKey(cueId, warningType)] = {
        cueId,
        warningType,
        ignored: ignoredBy.get(cueId)?.includes(warningType) ?? false,
      };
  }
  return warnings;
}
