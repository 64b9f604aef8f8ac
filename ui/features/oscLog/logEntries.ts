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

// What tells one entry from another across the log's updates (each brings the whole log anew).
export function entryKey(entry: OscLogEntry): string {
  return JSON.stringify([entry.timestamp, entry.message, entrySource(entry), entryError(entry)]);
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

