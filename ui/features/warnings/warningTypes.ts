import type { WarningType } from "../cues/cueTypes";

/** Every warning type, in the order the detectors run and the settings list them. */
export const ALL_WARNING_TYPES: readonly WarningType[] = [
  "duplicateCueNumber",
  "unassignedOscDestination",
  "cueNumberOutOfOrder",
  "incompatibleLinkedCueExtensions",
  "obscuredCue",
];

export interface CueWarning {
  cueId: string;
  warningType: WarningType;
  /** The cue lists the type among its ignoredWarningTypes. */
  ignored: boolean;
}

/** Warnings by the cue id, a hyphen and the type. */
export type CueWarnings = Record<string, CueWarning>;

export function warningKey(cueId: string, warningType: WarningType): string {
  return `${cueId}-${warningType}`;
}

/** The types to check: all of them minus the show's disabled ones. */
export function warningTypesToCheck(disabledWarningTypes: readonly string[] | null | undefined): WarningType[] {
  const disabled = new Set(disabledWarningTypes ?? []);
  return ALL_WARNING_TYPES.filter((type) => !disabled.has(type));
}
