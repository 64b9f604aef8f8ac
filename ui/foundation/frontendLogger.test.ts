// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createFrontendLogger, formatLogLine, RATE_LIMIT_NOTICE } from "./frontendLogger";

const quietConsole = { debug: vi.fn(), info: vi.fn(), warn: vi.fn(), error: vi.fn() };

function logger(inShell = true, send = vi.fn(() => Promise.resolve(null))) {
  return { log: createFrontendLogger({ now: () => Date.now(), inShell: () => inShell, send, console: quietConsole }), send };
}

describe("frontendLogger", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(1_000_000);
  });
  afterEach(() => vi.useRealTimers());

  it("cuts each piece to 500 characters and joins them with a blank", () => {
    expect(formatLogLine(["a".repeat(600)])).toBe(`${"a".repeat(500)}…`);
    expect(formatLogLine(["x", 3, { k: [1] }, null])).toBe('x 3 {"k":[1]} null');
    const circular: { self?: unknown } = {};
    circular.self = circular;
    expect(formatLogLine([circular])).toBe("[object Object]");
    const error = new Error("boom");
    error.stack = "Error: boom\n    at here";
    expect(formatLogLine([error])).toBe("Error: boom\n    at here");
  });

  it("forwards a cut warning and never debug or info lines", () => {
    const { log, send } = logger();
    log.warn("w".repeat(600));
    log.debug("d");
    log.info("i");
    expect(send.mock.calls).toEqual([["warn", `${"w".repeat(500)}…`]]);
  });

  it("forwards nothing outside the shell, but still writes the console", () => {
    const { log, send } = logger(false);
    log.error("e");
    expect(send).not.toHaveBeenCalled();
    expect(quietConsole.error).toHaveBeenCalledWith("e");
  });

  it("forwards 100 lines a minute, then one notice, then nothing until the minute is over", () => {
    const { log, send } = logger();
    for (let i = 0; i < 101; i++) log.warn(`warning ${i}`);
    expect(send).toHaveBeenCalledTimes(101);
    expect(send.mock.calls[99]).toEqual(["warn", "warning 99"]);
    expect(send.mock.calls[100]).toEqual(["warn", RATE_LIMIT_NOTICE]);
    log.error("more");
    vi.advanceTimersByTime(60_000);  // exactly 60 000 ms: still the same window
    log.error("more");
    expect(send).toHaveBeenCalledTimes(101);
    vi.advanceTimersByTime(1);
    log.error("later");
    expect(send.mock.calls[101]).toEqual(["error", "later"]);
  });

  it("folds repeats within a minute into the next line after a quiet minute", () => {
    const { log, send } = logger();
    for (let i = 0; i < 5; i++) {
      log.error("disk full");
      vi.advanceTimersByTime(1000);
    }
    vi.advanceTimersByTime(120_000);
    log.error("disk full");
    expect(send.mock.calls).toEqual([["error", "disk full"], ["error", "disk full (×5)"]]);
  });

  it("counts levels apart", () => {
    const { log, send } = logger();
    log.warn("same");
    log.error("same");
    expect(send.mock.calls).toEqual([["warn", "same"], ["error", "same"]]);
  });

  it("ignores a failing log call", async () => {
    const send = vi.fn(() => Promise.reject("no core"));
    const { log } = logger(true, send);
    expect(() => log.error("x")).not.toThrow();
    await Promise.resolve();
    const throwing = vi.fn(() => {
      throw new Error("sync");
    });
    expect(() => logger(true, throwing as never).log.error("y")).not.toThrow();
  });
});
