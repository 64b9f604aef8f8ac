// The document's file name as the windows show it, and the cue warnings found in the show.
import { createSlice, original, type PayloadAction } from "@reduxjs/toolkit";

import type { CueCategory, CueState, WarningType } from "../cues/cueTypes";
import { computeWarnings } from "../warnings/computeWarnings";
import { ALL_WARNING_TYPES, type CueWarnings } from "../warnings/warningTypes";

export interface ArrayState {
  fileName: string;
  warnings: CueWarnings;
}

export interface WarningsCheck {
  cuesState: { cues: CueState[]; cueCategories: CueCategory[] };
  independantNumbersForCueCategories: boolean;
  cueScale?: number;
  pageWidths?: number[];
  warningTypesToCheck?: WarningType[];
}

const found = (check: WarningsCheck): CueWarnings =>
  computeWarnings(
    check.cuesState.cues,
    check.independantNumbersForCueCategories,
    check.cueScale || 1,
    check.pageWidths,
    check.warningTypesToCheck ?? ALL_WARNING_TYPES,
  );

// Whether two checks found the same warnings (an edit the detectors do not read finds the same).
export function sameWarnings(a: CueWarnings, b: CueWarnings): boolean {
  const keys = Object.keys(a);
  if (keys.length !== Object.keys(b).length) return false;
  return keys.every((key) => {
    const x = a[key];
    const y = b[key];
    return y !== undefined && x.cueId === y.cueId && x.warningType === y.warningType && x.ignored === y.ignored;
  });
}

// A check that finds what the last one found keeps its object, so that nothing reading the
// warnings renders again.
function keepOrReplace(s: ArrayState, next: CueWarnings): void {
  const now = original(s.warnings) ?? s.warnings;
  if (!sameWarnings(now, next)) s.warnings = next;
}

// A final ".wfx" (any case) and then a final ".pdf" (lower case) are not part of the name.
export const fileNameOf = (name: string) => name.replace(/\.wfx$/i, "").replace(/\.pdf$/, "");

export const arraySlice = createSlice({
  name: "array",
  initialState: { fileName: "Script 1", warnings: {} } as ArrayState,
  reducers: {
    setName(s, { payload }: PayloadAction<string>) {
      s.fileName = fileNameOf(payload);
    },
    setWarningIgnored(s, { payload }: PayloadAction<{ cueId: string; warningType: string; ignored: boolean }>) {
      const entry = s.warnings[`${payload.cueId}-${payload.warningType}`];
      if (entry) entry.ignored = payload.ignored;
    },
    checkWarnings(s, { payload }: PayloadAction<WarningsCheck>) {
      keepOrReplace(s, found(payload));
    },
    resetWarnings(s, { payload }: PayloadAction<WarningsCheck>) {
      s.warnings = found(payload);
    },
  },
});
