// The pages' show state on a big show, in headless Chromium: the document window's page (served
// from the asset table by the test bridge, outside the shell) with a show of CUES cues on PAGES
// pages added through its own actions. Measured in the page: a notes keystroke from the action
// to its commit (median and p99) and the size of the update it makes; the five warning detectors
// over the show; a full re-sort of the cue list after moving one cue; the state stores' full read
// of a replica loaded from the show's snapshot.
//
//   node show_state_bench.mjs TEST_BRIDGE [--cues N] [--pages N] [--keystrokes N] [--profile PREFIX]
//
// --profile writes what the timed keystrokes cost: PREFIX.cpuprofile (a CPU profile of them, the
// collector's time included) and PREFIX.heapprofile (sampled allocations of the whole run,
// collected ones included), both readable in Chromium's DevTools.
//
// The keystrokes above run in one synchronous loop, so the window renders only after the last
// one; and their wall times also count the time the page's thread waited for a processor, which
// on a loaded machine sets the p99. The same number of keystrokes is then typed one per task, as a
// person types, under a Chromium trace: each keystroke's action with its wall time and its
// thread's CPU time (the trace's thread clock), and the CPU time of the rest of its task (the
// window rendering the change).
import { writeFileSync } from "node:fs";
import { chromium } from "../../ui/node_modules/playwright-core/index.mjs";
import { startBridge } from "../../ui/e2e/test_bridge.mjs";
import { kPageLoadMs } from "../../ui/e2e/waits.mjs";
import { launchChromium } from "../../ui/e2e/chromium_launch.mjs";

const [server, ...rest] = process.argv.slice(2);
const option = (name, fallback) => {
  const at = rest.indexOf(`--${name}`);
  return at >= 0 ? Number(rest[at + 1]) : fallback;
};
const cues = option("cues", 2000);
const pages = option("pages", 300);
const keystrokes = option("keystrokes", 400);
const profileAt = rest.indexOf("--profile");
const profile = profileAt >= 0 ? rest[profileAt + 1] : null;

const bridge = await startBridge(server);
const browser = await launchChromium(chromium);
let failed = false;
try {
  const page = await browser.newPage();
  page.on("pageerror", (e) => {
    failed = true;
    console.error(String(e));
  });
  await page.goto(bridge.base + "/wrenfold.html", { timeout: kPageLoadMs });
  // The actions take effect once the page has loaded its replicas and drawn the window.
  await page.waitForFunction(() => !!window.wrenfoldState && !!document.querySelector("[data-testid=viewer-state]"), null, { timeout: 60000 });
  // The page starts and stops the CPU profile itself (console.profile): the show is built and
  // typed into in one run of the page, with no pause in which it could re-sync.
  const devtools = profile ? await page.context().newCDPSession(page) : null;
  const cpuProfile = devtools ? new Promise((resolve) => devtools.once("Profiler.consoleProfileFinished", (e) => resolve(e.profile))) : null;
  if (devtools) {
    await devtools.send("Profiler.enable");
    await devtools.send("Profiler.setSamplingInterval", { interval: 100 });
    await devtools.send("HeapProfiler.enable");
    await devtools.send("HeapProfiler.startSampling", { samplingInterval: 1024, includeObjectsCollectedByMajorGC: true, includeObjectsCollectedByMinorGC: true });
  }
  const result = await page.evaluate(({ cues, pages, keystrokes, profiling }) => {
    const state = window.wrenfoldState;
    const categories = state.getShowState().cueCategories.map((c) => c.id);
    const batch = [];
    for (let i = 0; i < cues; i++) {
      const page = 1 + Math.floor((i * pages) / cues);
      batch.push({ cueCategory: categories[i % categories.length], cueNumber: String(i + 1), cuePosition: { x: 50 + (i % 5) * 90, y: 780 - (i % 7) * 100, page } });
    }
    state.showActions.addNewCues(batch);
    const show = state.getShowState();
    const target = show.cues[Math.floor(cues / 2)].id;
    // The first edits after the show was made compile the action's path; they are not timed.
    for (let i = 0; i < 20; i++) state.showActions.updateCueNote(show.cues[0].id, `warm-up ${i}`);
    const sizes = [];
    // Each update carries the whole notes text (a cue's notes are one value in the stored
    // layout), so the size is kept with the text's length at that keystroke: what the change
    // encoding adds is the difference.
    let typed = 0;
    const stop = state.showDoc().subscribeLocalUpdates((update) => sizes.push([update.length, typed]));
    const times = [];
    let text = "";
    if (profiling) console.profile("keystrokes");
    for (let i = 0; i < keystrokes; i++) {
      text += "abcdefghij"[i % 10];
      typed = new TextEncoder().encode(text).length;
      const start = performance.now();
      state.showActions.updateCueNote(target, text);
      times.push(performance.now() - start);
    }
    if (profiling) console.profileEnd("keystrokes");
    stop();
    // The first runs compile the detectors; the median is of the runs after them.
    const warningRuns = [];
    for (let i = 0; i < 25; i++) {
      const now = state.getShowState();
      const start = performance.now();
      state.computeWarnings(now.cues, now.settings.independantNumbersForCueCategories, 1, undefined,
        ["duplicateCueNumber", "unassignedOscDestination", "cueNumberOutOfOrder", "incompatibleLinkedCueExtensions", "obscuredCue"]);
      if (i >= 5) warningRuns.push(performance.now() - start);
    }
    const moved = state.getShowState().cues[10].id;
    const moveStart = performance.now();
    state.showActions.updateCuePosition(moved, 5, 842);
    const moveAction = performance.now() - moveStart;
    const sortRuns = [];
    for (let i = 0; i < 10; i++) {
      const list = [...state.getShowState().cues];
      const start = performance.now();
      state.sortCuesByPosition(list);
      sortRuns.push(performance.now() - start);
    }
    // The state stores' full read of a replica (on opening, and again after each update that
    // comes from elsewhere), of a replica loaded from the show's snapshot as a window loads it.
    const loaded = new window.__wrenfoldEngine.KelmDoc();
    loaded.import(state.showDoc().export({ mode: "snapshot" }));
    const readRuns = [];
    for (let i = 0; i < 6; i++) {
      const start = performance.now();
      loaded.getDeepValueWithIds();
      readRuns.push(performance.now() - start);
    }
    loaded.free();
    return { times, sizes, warningRuns, sortRuns, readRuns, moveAction, count: state.getShowState().cues.length };
  }, { cues, pages, keystrokes, profiling: !!devtools });
  if (devtools) {
    writeFileSync(`${profile}.cpuprofile`, JSON.stringify(await cpuProfile));
    const { profile: heap } = await devtools.send("HeapProfiler.stopSampling");
    writeFileSync(`${profile}.heapprofile`, JSON.stringify(heap));
  }
  const tasks = await typedKeystrokes(browser, page, keystrokes);
  const sorted = (v) => [...v].sort((a, b) => a - b);
  const at = (v, q) => sorted(v)[Math.min(v.length - 1, Math.floor(q * v.length))];
  const ms = (v) => `${v.toFixed(3)} ms`;
  console.log(`show: ${result.count} cues on ${pages} pages`);
  console.log(`notes keystroke to commit: median ${ms(at(result.times, 0.5))}, p99 ${ms(at(result.times, 0.99))} (${keystrokes} keystrokes)`);
  const totals = result.sizes.map(([bytes]) => bytes);
  const overheads = result.sizes.map(([bytes, text]) => bytes - text);
  const shortNotes = result.sizes.filter(([, text]) => text <= 40).map(([bytes]) => bytes);
  console.log(`keystroke update: median ${at(totals, 0.5)} bytes, largest ${Math.max(...totals)} bytes (${totals.length} updates, ` +
    `notes of 1-${keystrokes} characters); beside the notes text: median ${at(overheads, 0.5)}, largest ${Math.max(...overheads)} bytes; ` +
    `with notes of up to 40 characters: largest ${Math.max(...shortNotes)} bytes`);
  console.log(`computeWarnings: median ${ms(at(result.warningRuns, 0.5))}`);
  console.log(`moving one cue (action with its re-sort): ${ms(result.moveAction)}; full re-sort: median ${ms(at(result.sortRuns, 0.5))}`);
  console.log(`full read of a loaded replica: first ${ms(result.readRuns[0])}, again median ${ms(at(result.readRuns.slice(1), 0.5))}`);
  if (tasks) {
    console.log(`notes keystrokes one per task (the window renders between them): action median ${ms(at(tasks.wall, 0.5))}, ` +
      `p99 ${ms(at(tasks.wall, 0.99))}; its thread's CPU time median ${ms(at(tasks.cpu, 0.5))}, p99 ${ms(at(tasks.cpu, 0.99))}; ` +
      `the rest of its task (rendering) CPU median ${ms(at(tasks.rest, 0.5))}, p99 ${ms(at(tasks.rest, 0.99))} (${tasks.wall.length} keystrokes)`);
  } else {
    console.log("notes keystrokes one per task: the trace held no keystroke tasks");
  }
  if (result.count !== cues || result.sizes.length !== keystrokes) failed = true;
} finally {
  await browser.close();
  await bridge.close();
}
process.exit(failed ? 1 : 0);

// Types `count` keystrokes into another cue's notes, each in its own task (a timer), under a
// trace. Each keystroke's task and its action's call are found by the marks around the action;
// the rest of the task's CPU time is mostly the microtasks that render the window. Null when the
// trace lacks the events.
async function typedKeystrokes(browser, page, count) {
  await browser.startTracing(page, { categories: ["toplevel", "blink.user_timing", "v8"] });
  const wall = await page.evaluate((count) => new Promise((resolve) => {
    const state = window.wrenfoldState;
    const cues = state.getShowState().cues;
    const target = cues[Math.floor(cues.length / 4)].id;
    const times = [];
    let text = "";
    // The action runs as an event listener: the browser's call into it is a trace event of its
    // own, whose thread time is the action's.
    const keys = new EventTarget();
    keys.addEventListener("keystroke", () => {
      const start = performance.now();
      state.showActions.updateCueNote(target, text);
      times.push(performance.now() - start);
    });
    const type = () => {
      const i = times.length;
      text += "abcdefghij"[i % 10];
      performance.mark(`keystroke-${i}`);
      keys.dispatchEvent(new Event("keystroke"));
      performance.mark(`keystroke-done-${i}`);
      if (times.length < count) setTimeout(type, 0);
      else setTimeout(() => resolve(times), 0);
    };
    setTimeout(type, 0);
  }), count);
  const trace = JSON.parse((await browser.stopTracing()).toString());
  const events = trace.traceEvents ?? trace;
  const marks = new Map(events.filter((e) => /^keystroke-(done-)?\d+$/.test(e.name)).map((e) => [e.name, e]));
  const first = marks.get("keystroke-0");
  if (!first) return null;
  const thread = events.filter((e) => e.ph === "X" && e.pid === first.pid && e.tid === first.tid && e.tdur !== undefined);
  const runs = thread.filter((e) => e.name === "ThreadControllerImpl::RunTask" || e.name === "RunTask");
  const calls = thread.filter((e) => e.name === "v8.callFunction").sort((a, b) => a.ts - b.ts);
  const out = { wall: [], cpu: [], rest: [] };
  for (let i = 0; i < wall.length; i++) {
    const begin = marks.get(`keystroke-${i}`);
    const done = marks.get(`keystroke-done-${i}`);
    const task = begin && done && runs.find((t) => t.ts <= begin.ts && done.ts <= t.ts + t.dur);
    const action = task && calls.find((c) => begin.ts <= c.ts && c.ts + c.dur <= done.ts);
    if (!action) return null;
    out.wall.push(wall[i]);
    out.cpu.push(action.tdur / 1000);
    out.rest.push((task.tdur - action.tdur) / 1000);
  }
  return out;
}
