// The warnings section's counts: for each type, the cues that have it and those that ignore it.
import type { CueCategory, CueState, WarningType } from "../cues/cueTypes";
import { ALL_WARNING_TYPES, type CueWarnings } from "../warnings/warningTypes";

export interface WarningTypeCount {
  type: WarningType;
  /** Short hand and number of every cue with the warning, in cue order. */
  cues: string[];
  ignored: string[];
}

export function warningTypeCounts(warnings: CueWarnings, cues: readonly CueState[], categories: readonly CueCategory[]): WarningTypeCount[] {
  const shortHands = new Map(categories.map((category) => [category.id, category.shortHand]));
  const label = (cue: CueState) => `${shortHands.get(cue.cueCategory) ?? ""}${cue.cueNumber}`;
  return ALL_WARNING_TYPES.map((type) => {
    const count: WarningTypeCount = { type, cues: [], ignored: [] };
    for (const cue of cues) {
      const warning = warnings[`${cue.id}-${type}`];
      if (!warning) continue;
      count.cues.push(label(cue));
      if (warning.ignored) count.ignored.push(label(cue));
    }
    return count;
  });
}
