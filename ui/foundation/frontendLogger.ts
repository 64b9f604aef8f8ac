// The page logger: writes to the console and forwards warnings and errors to the core's log,
// each piece cut to 500 characters, at most 100 lines a minute, repeats within a minute
// folded into one later line with their count.
import * as bridge from "../bridge/bridge";

export type LogLevel = "debug" | "info" | "warn" | "error";

const PIECE_LENGTH = 500;
const LINES_PER_WINDOW = 100;
const WINDOW_MS = 60_000;
const PRUNE_THRESHOLD = 500;
export const RATE_LIMIT_NOTICE = "frontend: log forwarding rate-limited";

export interface LoggerDeps {
  now: () => number;
  inShell: () => boolean;
  send: (level: LogLevel, message: string) => Promise<unknown>;
  console: Pick<Console, LogLevel>;
}

function pieceOf(value: unknown): string {
  let text: string;
  if (typeof value === "string") text = value;
  else if (value instanceof Error) text = value.stack || value.message;
  else {
    try {
      text = JSON.stringify(value) ?? String(value);
    } catch {
      text = String(value);
    }
  }
  return text.length > PIECE_LENGTH ? `${text.slice(0, PIECE_LENGTH)}…` : text;
}

export function formatLogLine(values: unknown[]): string {
  return values.map(pieceOf).join(" ");
}

export function createFrontendLogger(deps: LoggerDeps) {
  let windowStart = deps.now();
  let count = 0;
  let noticeSent = false;
  const repeats = new Map<string, { suppressed: number; lastSeen: number }>();

  const send = (level: LogLevel, message: string) => {
    // A failing log call must never raise a failure message or another log line.
    try {
      deps.send(level, message).catch(() => undefined);
    } catch {
      /* ignored */
    }
  };

  const forward = (level: LogLevel, line: string) => {
    const now = deps.now();
    if (now - windowStart > WINDOW_MS) {
      windowStart = now;
      count = 0;
      noticeSent = false;
    }
    if (count >= LINES_PER_WINDOW) {
      if (!noticeSent) {
        noticeSent = true;
        send("warn", RATE_LIMIT_NOTICE);
      }
      return;
    }
    count += 1;
    const key = `${level}:${line}`;
    const entry = repeats.get(key);
    if (entry && now - entry.lastSeen < WINDOW_MS) {
      entry.suppressed += 1;
      entry.lastSeen = now;
      return;
    }
    const folded = entry?.suppressed ?? 0;
    repeats.set(key, { suppressed: 0, lastSeen: now });
    if (repeats.size > PRUNE_THRESHOLD) {
      for (const [k, v] of repeats) if (now - v.lastSeen > WINDOW_MS) repeats.delete(k);
    }
    send(level, folded > 0 ? `${line} (×${folded + 1})` : line);
  };

  const log = (level: LogLevel) => (...values: unknown[]) => {
    deps.console[level](...values);
    if ((level === "warn" || level === "error") && deps.inShell()) forward(level, formatLogLine(values));
  };

  return { debug: log("debug"), info: log("info"), warn: log("warn"), error: log("error") };
}

export const frontendLogger = createFrontendLogger({
  now: () => Date.now(),
  inShell: bridge.isInShell,
  // Straight to the shell, not through appInvoke: a failure shows nothing.
  send: (level, message) => bridge.invoke("log_frontend", { level, message }),
  console,
});
