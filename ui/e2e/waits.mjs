// The end-to-end scripts' waits: each tests a state on a timer until it holds or a time-out
// passes, and a time-out names the state it waited for. None waits for a fixed time or for
// animation frames (a page that paints nothing, or that two busy cores starve, gets few).
import { check } from "./checks.mjs";

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// How often a wait tests its state, in milliseconds.
export const kStatePollMs = 50;

// How long a page may take to show what an action did (a dialog opened, a cue moved, a row
// selected), and the core to answer or tell of it: at rest it takes a frame or two, but a page
// that two busy cores starve was seen to take over 15 s. Every wait for a state that should
// come takes it unless it has a reason of its own; only a failing check waits this long.
export const kActionMs = 30000;

// How long Chromium may take to start: beside two busy loops on two cores it took over 30 s.
export const kBrowserStartMs = 120000;

// How long a page may take to load: its load compiles the engine module at once, and beside the
// other flavours' builds and a busy loop on two cores a page took over 60 s.
export const kPageLoadMs = 180000;

// How long a PDF import in the core may take until its "Import Complete" dialog: on two starved
// cores a 15-page replacement took 47 s, and the drop of a short script once over 120 s.
export const kImportDoneMs = 300000;

// Milliseconds until `test` (which may answer a promise) holds, or null after `ms`.
export async function within(test, ms) {
  const start = Date.now();
  for (;;) {
    if (await test()) return Date.now() - start;
    if (Date.now() - start >= ms) return null;
    await sleep(kStatePollMs);
  }
}

// Waits for `test`; a failed check when it never holds.
export async function until(test, what, ms = kActionMs) {
  const held = (await within(test, ms)) !== null;
  if (!held) check(false, `timed out: ${what}`);
  return held;
}

// Waits for `test`; throws, naming `what`, when it never holds.
export async function waitUntil(test, what, ms = kActionMs) {
  if ((await within(test, ms)) === null) throw new Error(`timed out after ${ms} ms waiting until ${what}`);
}

// The first value of `read()` that `test` accepts; throws, naming `what` and the last value,
// when none comes within `ms`.
export async function waitForValue(read, test, what, ms = kActionMs) {
  let last;
  const held = await within(async () => test((last = await read())), ms);
  if (held === null) throw new Error(`timed out after ${ms} ms waiting until ${what} (last: ${String(JSON.stringify(last)).slice(0, 400)})`);
  return last;
}

// The value of `read()` once `test` accepts it, or its last value after `ms`, for a check that
// then tells what it found.
export async function readUntil(read, test, ms = kActionMs) {
  let last;
  await within(async () => test((last = await read())), ms);
  return last;
}

// For a check that something does not happen: whether `test` still holds after `ms`, tested
// all along (false at once when it stops holding).
export async function staysFor(test, ms) {
  const start = Date.now();
  for (;;) {
    if (!(await test())) return false;
    if (Date.now() - start >= ms) return true;
    await sleep(kStatePollMs);
  }
}

// Waits until `test(arg)` holds in `page` (or a frame); throws, naming `what`, when it never does.
export async function pageHolds(page, test, arg, what, ms = kActionMs) {
  try {
    return await page.waitForFunction(test, arg, { polling: kStatePollMs, timeout: ms });
  } catch (error) {
    if (error?.name === "TimeoutError") throw new Error(`timed out after ${ms} ms waiting until ${what}`);
    throw error;
  }
}

// Waits until no animation of `page` or a frame (a dialog's fade, a popover's grow) is running;
// endless ones (a spinner) aside.
export function animationsDone(page, what = "the page's animations end", ms = kActionMs) {
  return pageHolds(page, () => document.getAnimations().every((a) => a.playState !== "running" || a.effect?.getComputedTiming().endTime === Infinity),
    null, what, ms);
}
