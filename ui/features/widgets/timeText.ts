// The time text of stopwatches and timer lists, and a timer's current value.
import type { TimerDefinition, TimerRuntime } from "../show/stateTypes";

const two = (value: number) => String(value).padStart(2, "0");

export function formatTimerTime(milliseconds: number): string {
  const ms = Number.isFinite(milliseconds) ? Math.trunc(milliseconds) : 0;
  const sign = ms < 0 ? "-" : "";
  const total = Math.abs(ms);
  const hundredths = Math.floor((total % 1000) / 10);
  const seconds = Math.floor(total / 1000) % 60;
  const minutes = Math.floor(total / 60000) % 60;
  const hours = Math.floor(total / 3600000);
  const days = Math.floor(hours / 24);
  if (hours === 0) return `${sign}${two(minutes)}:${two(seconds)}.${two(hundredths)}`;
  const clock = `${two(hours % 24)}:${two(minutes)}:${two(seconds)}`;
  return days > 0 ? `${sign}${days}d ${clock}` : `${sign}${clock}`;
}

const STOPPED: TimerRuntime = { running: false, startTime: 0, stashedTime: 0 };

export function timerValue(runtime: TimerRuntime | undefined, definition: Partial<TimerDefinition> | undefined, now: number): number {
  const { running, startTime, stashedTime } = runtime ?? STOPPED;
  const elapsed = (stashedTime ?? 0) + (running ? now - (startTime ?? 0) : 0);
  const startingAt = definition?.startingAt ?? 0;
  const value = definition?.direction === "countDown" ? startingAt - elapsed : startingAt + elapsed;
  return definition?.allowNegative ? value : Math.max(0, value);
}

// The time of day as a 24-hour clock shows it (00 to 23: "hour12: false" gives 24 after midnight in
// some locales). Formatters are made once per locale: a page's first one loads the locale's data.
const dayFormats = new Map<string, Intl.DateTimeFormat>();
export function timeOfDay(when: Date | number, locale?: string): string {
  const key = locale ?? "";
  let format = dayFormats.get(key);
  if (!format) {
    format = new Intl.DateTimeFormat(locale, { hour: "2-digit", minute: "2-digit", second: "2-digit", hourCycle: "h23" });
    dayFormats.set(key, format);
  }
  return format.format(when);
}

/** A name cut to `limit` characters followed by "..." when longer. */
export const cutName = (name: string, limit: number) => (name.length > limit ? `${name.slice(0, limit)}...` : name);
