// The warnings popover's rows: one per cue with warnings, in cue order, the cues with a warning
// still active before those whose warnings are all ignored. Warnings of cues the show no longer
// holds are left out.
import type { WarningType } from "../cues/cueTypes";
import type { CueWarnings } from "../warnings/warningTypes";

export interface WarningRow {
  cueId: string;
  types: WarningType[];
  active: WarningType[];
}

/** `order`: each cue's place in cue order. */
export function warningRows(warnings: CueWarnings, order: ReadonlyMap<string, number>): WarningRow[] {
  const byCue = new Map<string, WarningRow>();
  for (const warning of Object.values(warnings)) {
    if (!order.has(warning.cueId)) continue;
    let row = byCue.get(warning.cueId);
    if (!row) byCue.set(warning.cueId, (row = { cueId: warning.cueId, types: [], active: [] }));
    row.types.push(warning.warningType);
    if (!warning.ignored) row.active.push(warning.warningType);
  }
  const all = [...byCue.values()].sort((a, b) => order.get(a.cueId)! - order.get(b.cueId)!);
  return [...all.filter((r) => r.active.length > 0), ...all.filter((r) => r.active.length === 0)];
}

/** The warnings the badge counts: those not ignored. */
export const activeWarningCount = (rows: readonly WarningRow[]) => rows.reduce((n, r) => n + r.active.length, 0);
