// The texts of a cue's warnings, naming the other cues involved (detection lives with the warnings).
import { linkGroups } from "../cues/linkGroups";
import type { CueCategory, CueState, WarningType } from "../cues/cueTypes";
import type { TimerDefinition } from "../show/stateTypes";
import { SHOW_TIMER_ID } from "../show/showDefaults";
import { CUE_BOX_HEIGHT, CUE_BOX_WIDTH, OVERLAP_MARGIN_X, OVERLAP_MARGIN_Y, type PageWidths } from "../warnings/warningDetectors";

export const WARNING_TYPE_NAMES: Readonly<Record<WarningType, string>> = {
  duplicateCueNumber: "Duplicate Cue Number",
  unassignedOscDestination: "OSC Destination Unassigned",
  cueNumberOutOfOrder: "Cue Number Out of Order",
  incompatibleLinkedCueExtensions: "Incompatible Linked Cue Extensions",
  obscuredCue: "Cue Obscured",
};

export interface WarningTextContext {
  /** In cue order. */
  cues: readonly CueState[];
  cueCategories: readonly CueCategory[];
  independentNumbers: boolean;
  timers: readonly TimerDefinition[];
  cueScale: number;
  pageWidths?: PageWidths;
}

function label(cue: CueState, context: WarningTextContext): string {
  const shortHand = context.cueCategories.find((c) => c.id === cue.cueCategory)?.shortHand ?? "";
  const page = Number.isFinite(cue.cuePosition?.page) ? cue.cuePosition.page : "?";
  return `${shortHand}${cue.cueNumber} on Page ${page}`;
}

const sameNumbering = (a: CueState, b: CueState, context: WarningTextContext) =>
  !context.independentNumbers || a.cueCategory === b.cueCategory;

function duplicateText(cue: CueState, context: WarningTextContext): string {
  const others = context.cues.filter((o) => o.id !== cue.id && o.cueNumber === cue.cueNumber && sameNumbering(o, cue, context));
  return others.length ? `Duplicate cue number with ${others.map((o) => label(o, context)).join(", ")}` : WARNING_TYPE_NAMES.duplicateCueNumber;
}

function outOfOrderText(cue: CueState, context: WarningTextContext): string {
  const index = context.cues.findIndex((o) => o.id === cue.id);
  const next = context.cues.slice(index + 1).find((o) => sameNumbering(o, cue, context));
  return index >= 0 && next
    ? `Cue number ${cue.cueNumber} appears out of sequence before cue number ${next.cueNumber}`
    : WARNING_TYPE_NAMES.cueNumberOutOfOrder;
}

function incompatibleText(cue: CueState, context: WarningTextContext): string {
  const groups = linkGroups(context.cues, null);
  const byTimer = new Map<string, string[]>();
  for (const id of groups.groupIdsOf(cue.id)) {
    for (const extension of groups.cueById(id)?.cueExtensions ?? []) {
      if (!extension.timer) continue;
      const timerId = extension.timer.timerId ?? SHOW_TIMER_ID;
      byTimer.set(timerId, [...(byTimer.get(timerId) ?? []), extension.timer.command]);
    }
  }
  const conflicts: string[] = [];
  for (const [timerId, commands] of byTimer) {
    const count = (command: string) => commands.filter((c) => c === command).length;
    if (count("start") < 2 && count("pause") < 2 && count("reset") < 2 && !(count("start") && count("pause"))) continue;
    const name = context.timers.find((t) => t.id === timerId)?.name;
    conflicts.push(`(${commands.join(", ")}) on ${name ?? `timer ${timerId}`} timer`);
  }
  return conflicts.length
    ? `Linked cues have incompatible timer commands: ${conflicts.join("; ")}`
    : WARNING_TYPE_NAMES.incompatibleLinkedCueExtensions;
}

function obscuredText(cue: CueState, context: WarningTextContext): string {
  const s = context.cueScale > 0 ? context.cueScale : 1;
  const shifted = (c: CueState) => {
    const width = context.pageWidths?.[c.cuePosition.page - 1];
    const x = c.cuePosition.x;
    return typeof width === "number" && width > 0 && x + CUE_BOX_WIDTH * s > width ? Math.max(0, width - CUE_BOX_WIDTH * s) : x;
  };
  const index = context.cues.findIndex((o) => o.id === cue.id);
  const covering = context.cues.slice(index + 1).filter(
    (o) =>
      o.cuePosition.page === cue.cuePosition.page &&
      Math.abs(o.cuePosition.y - cue.cuePosition.y) < (CUE_BOX_HEIGHT - OVERLAP_MARGIN_Y) * s &&
      Math.abs(shifted(o) - shifted(cue)) < (CUE_BOX_WIDTH - OVERLAP_MARGIN_X) * s,
  );
  return index >= 0 && covering.length
    ? `Obscured by ${covering.map((o) => label(o, context)).join(", ")} in performance mode`
    : WARNING_TYPE_NAMES.obscuredCue;
}

/** The text shown for one warning of a cue. */
export function warningText(type: WarningType, cue: CueState, context: WarningTextContext): string {
  switch (type) {
    case "duplicateCueNumber":
      return duplicateText(cue, context);
    case "cueNumberOutOfOrder":
      return outOfOrderText(cue, context);
    case "incompatibleLinkedCueExtensions":
      return incompatibleText(cue, context);
    case "obscuredCue":
      return obscuredText(cue, context);
    case "unassignedOscDestination":
      return WARNING_TYPE_NAMES.unassignedOscDestination;
  }
}
