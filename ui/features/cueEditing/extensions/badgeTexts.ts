// The texts of the read-only extension badges (cue bodies and the table outside edit mode).
import type { TimerCommand } from "../../cues/cueTypes";
import { formatTimerTime, timeOfDay as formatTimeOfDay } from "../../widgets/timeText";
import { timerCommandTooltip } from "./extensionRules";

const hasTime = (time: number | null | undefined): time is number => typeof time === "number" && Number.isFinite(time);

/** The timer badge's tooltip: the command, and on a second line the stored time when there is one. */
export function timerBadgeTooltip(command: TimerCommand, timerName: string | null | undefined, displayTime: number | null | undefined): string {
  const first = timerCommandTooltip(command, timerName);
  return hasTime(displayTime) ? `${first}\n${timerTimeText(command, displayTime)}` : first;
}

function timerTimeText(command: TimerCommand, displayTime: number): string {
  const time = formatTimerTime(displayTime);
  return command === "pause" ? `Timer paused on ${time}` : `Recorded Time: ${time}`;
}

/** What the dark popover of a timer badge with a stored time says. */
export function timerBadgePopoverText(command: TimerCommand, displayTime: number): string {
  const time = formatTimerTime(displayTime);
  return command === "pause" ? `Timer paused on ${time}` : time;
}

/** The time of day of a moment: 24-hour, two-digit hours, minutes and seconds, in the locale's form. */
export function timeOfDay(epochMs: number, locale?: string): string {
  return formatTimeOfDay(epochMs, locale);
}

/** The clock badge's tooltip and popover text, or null when the cue has not fired. */
export function clockFiredText(displayTime: number | null | undefined, locale?: string): string | null {
  return hasTime(displayTime) ? `Cue fired at ${timeOfDay(displayTime, locale)}` : null;
}

export { hasTime as hasStoredTime };
