// What a cue's extension controls may do and the texts they show: a cue holds at most one flag
// and one clock, one timer extension per timer definition (each on its own timer) and any number
// of OSC messages.
import type { CueExtension, CueExtensionKind, CueState, TimerCommand } from "../../cues/cueTypes";
import { resolveOscDestination } from "../../documentWindow/performance/oscDestination";
import type { NetworkDestination } from "../../documentWindow/showTypes";
import { SHOW_TIMER_ID } from "../../show/showDefaults";
import { extensionKind } from "../../show/showActions";

export const EXTENSION_KINDS: readonly CueExtensionKind[] = ["flag", "timer", "osc", "clock"];
export const TIMER_COMMANDS: readonly TimerCommand[] = ["start", "pause", "reset", "record"];

export const EXTENSION_LABELS: Record<CueExtensionKind, string> = { flag: "Flag", timer: "Timer", osc: "OSC Message", clock: "Clock" };

export function extensionsOfKind(cue: Pick<CueState, "cueExtensions">, kind: CueExtensionKind): CueExtension[] {
  return cue.cueExtensions.filter((e) => extensionKind(e) === kind);
}

export function timerIdOf(extension: CueExtension): string {
  return extension.timer?.timerId || SHOW_TIMER_ID;
}

/** Whether one more extension of `kind` fits the cue, with `timerIds` the show's timer definitions. */
export function canAddExtension(cue: Pick<CueState, "cueExtensions">, kind: CueExtensionKind, timerIds: readonly string[]): boolean {
  const held = extensionsOfKind(cue, kind);
  if (kind === "osc") return true;
  if (kind === "timer") {
    const used = new Set(held.map(timerIdOf));
    return timerIds.some((id) => !used.has(id));
  }
  return held.length === 0;
}

export function canRemoveExtension(cue: Pick<CueState, "cueExtensions">, kind: CueExtensionKind): boolean {
  return extensionsOfKind(cue, kind).length > 0;
}

/** Where "Add Cue Extension" applies: every selected cue when this one is selected, else this one. */
export function extensionTargets(cueId: string, selection: readonly string[]): string[] {
  return selection.includes(cueId) ? [...selection] : [cueId];
}

const timerLabel = (name: string | null | undefined) => (name && name.trim() ? name : "timer");

export function timerCommandTooltip(command: TimerCommand, timerName: string | null | undefined): string {
  return `When triggered, this cue will ${command} the ${timerLabel(timerName)} timer`;
}

export function timerSelectedTooltip(timerName: string | null | undefined): string {
  return `${timerLabel(timerName)} timer selected`;
}

/** The timers a timer extension may switch to: those no other timer extension of the cue uses. */
export function timerChoices<T extends { id: string }>(cue: Pick<CueState, "cueExtensions">, index: number, timers: readonly T[]): (T & { disabled: boolean })[] {
  const others = new Set(extensionsOfKind(cue, "timer").filter((_, i) => i !== index).map(timerIdOf));
  return timers.map((timer) => ({ ...timer, disabled: others.has(timer.id) }));
}

/** The note a flag's popover stores: trimmed, and null when nothing is left. */
export function flagNoteToStore(text: string): string | null {
  const trimmed = text.trim();
  return trimmed === "" ? null : trimmed;
}

export function flagTooltip(note: string | null, shiftHeld: boolean): string {
  return shiftHeld ? "Hold shift and click to clear flag" : (note ?? "");
}

export function destinationName(destination: Pick<NetworkDestination, "id" | "name">): string {
  const name = (destination.name ?? "").trim();
  return name === "" ? `Destination ${destination.id}` : name;
}

export type OscTestResult = { ok: true; text: string } | { ok: false; text: string };

/**
 * The test run of an OSC message: either where to send it, or the reason it cannot go (shown in
 * the error colour as the icon's tooltip).
 */
export function oscTestTarget(destinations: readonly NetworkDestination[], destinationId: string | null | undefined) {
  return resolveOscDestination(destinations, destinationId);
}

export function oscTestResultText(result: unknown): OscTestResult {
  return result === "success" ? { ok: true, text: "OSC sent successfully" } : { ok: false, text: String(result ?? "OSC could not be sent") };
}
