// The log entries as the core sends them, and how a row shows them. Everything here comes from
// the network: it is only ever rendered as text.
import { frontendLogger } from "../../foundation/frontendLogger";

export type OscLogMode = "incoming" | "outgoing";
export type OscLogStatus = "success" | "ignored" | { error: string };

export interface OscLogEntry {
  message: string;
  sourceAddress?: string;
  destination?: string;
  timestamp: number;
  status: OscLogStatus;
  errorMessage?: string | null;
}

export const LOG_COMMANDS: Record<OscLogMode, { get: string; clear: string; event: string }> = {
  incoming: { get: "get_osc_message_log_command", clear: "clear_osc_message_log_command", event: "osc_log_message" },
  outgoing: { get: "get_osc_send_log_command", clear: "clear_osc_send_log_command", event: "osc_send_log_message" },
};

// The error a row shows, if any: the status's error, else (outgoing) the API error reply's text.
export function entryError(entry: OscLogEntry): string | null {
  if (typeof entry.status === "object" && entry.status !== null && typeof entry.status.error === "string")
    return entry.status.error;
  return entry.errorMessage ?? null;
}

export function entrySource(entry: OscLogEntry): string {
  return entry.sourceAddress ?? entry.destination ?? "—";
}

export function safeTimestamp(value: number): number {
  if (!Number.isFinite(value) || Math.abs(value) <= Number.MAX_SAFE_INTEGER) return value;
  const clamped = value > 0 ? Number.MAX_SAFE_INTEGER : Number.MIN_SAFE_INTEGER;
  frontendLogger.warn(`Timestamp ${value} exceeds safe integer range, clamping to safe value`);
  return clamped;
}

// Made on first use: a page that never shows a log entry (the document window's open) does not
// pay for the formatter's locale data.
let timeFormat: Intl.DateTimeFormat | null = null;
const entryTimeFormat = () =>
  (timeFormat ??= new Intl.DateTimeFormat("en-US", { hour: "2-digit", minute: "2-digit", second: "2-digit", fractionalSecondDigits: 3, hourCycle: "h23" }));

// The furthest a date reaches either side of the epoch, in ms: a safe integer beyond it (the
// clamped value among them) is no date, so it is shown as the furthest time there is.
const LAST_DATE_MS = 8.64e15;

export function entryTime(timestamp: number): string {
  const safe = safeTimestamp(timestamp);
  if (Number.isNaN(safe)) return String(timestamp);
  return entryTimeFormat().format(new Date(Math.max(-LAST_DATE_MS, Math.min(LAST_DATE_MS, safe))));
}

// A message longer than this is cut in its row (the copy keeps the whole text).
export const DISPLAY_LIMIT = 1000;

// The row's text: control characters shown as their visible pictures, a very long text cut.
export function displayMessage(message: string): { text: string; cut: boolean } {
  const chars = Array.from(message);
  const cut = chars.length > DISPLAY_LIMIT;
  const shown = (cut ? chars.slice(0, DISPLAY_LIMIT) : chars)
    .map((c) => {
      const code = c.codePointAt(0)!;
      if (code < 0x20) return String.fromCodePoint(0x2400 + code);
      if (code === 0x7f) return "\u2421";
      return c;
    })
    .join("");
  return { text: cut ? `${shown}… (${chars.length - DISPLAY_LIMIT} more characters)` : shown, cut };
}
