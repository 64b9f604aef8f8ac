// The document window's speed in headless Chromium, bridged into the real core, in one browser
// run: open to first rendered page of a show with many cues on a long script against pdfjs-dist's
// viewer page alone on the same PDF; scroll frame time p95 with the cues against the same PDF
// without any; the arrow layer's redraw; and Go to the OSC datagram at a UDP socket.
//
//   node document_window_bench.mjs --bridge UI_TEST_BRIDGE --wrenfold WRENFOLD --template SHOW
//        [--pages 300] [--cues 2000] [--go-cues 500] [--gos 500] [--runs 3] [--warmup 0] [--frames 400] [--settle 1000]
//        [--phases open,scroll,go] [--go-views pdf,table] [--burst 12] [--burst-gap 80] [--load 0]
//        [--follow manualScrolling]
//        [--profile PREFIX] [--trace PREFIX]
// --runs: the opens of each kind (pairs of the window and the viewer alone, see measureOpen) and
// the scroll's windows; --warmup: pairs opened first and not counted;
// --go-views: the views the Gos are measured in (the script, the table), each in a window of its
// own; --burst, --burst-gap: after the Gos, that many presses that far apart (ms), timed from the
// last press to the last datagram; --load: CPU-bound loops run beside the Gos (threads of this
// process), to see the page's share of a Go (key event to its send call) on a busy machine;
// --follow: the follow mode the shows' user is given (the template's follows page by page); by
// default "manualScrolling": the script and the table stay where they are, so that the Gos are
// timed without following's scrolling;
// --phases: the parts to run (scrolling opens its own windows when the open is left out);
// --profile: writes the page's CPU profiles of the first window open (its main thread, the
// viewer's frame included; that open then counts the profiler's cost too), of the scroll and of
// the Gos to PREFIX-open.cpuprofile, PREFIX-scroll-*.cpuprofile and PREFIX-go.cpuprofile (for
// Chromium's performance panel); --trace: writes a Chromium trace of the whole browser during
// the first window open, until its cue bodies are drawn, to PREFIX-open.json, and of the first
// open of the viewer alone to PREFIX-viewer.json (the same panel), and of each view's first
// kTracedGos Gos to PREFIX-go-pdf.json and PREFIX-go-table.json (those Gos then count the
// tracer's cost too).
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { once } from "node:events";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Worker } from "node:worker_threads";
import { benchOptions, chromium, framePaced, kPageLoadMs, launchChromium, openBridgedPage, PDFDocument, quantile, sleep, StandardFonts, startBridge } from "./bench_common.mjs";

// --settle: how long a window settles after its start-up work before it is scrolled, and after
// it entered performance mode before its first Go.
const opt = benchOptions({ pages: 300, cues: 2000, "go-cues": 500, gos: 500, runs: 3, warmup: 0, frames: 400, settle: 1000, phases: "open,scroll,go", "go-views": "pdf,table", burst: 12, "burst-gap": 80, load: 0, follow: "manualScrolling", profile: "", trace: "" });
const PHASES = new Set(opt.phases.split(","));
// A show whose user has another mode does not open.
if (!["manualScrolling", "jumpWhenOffScreen", "pageByPage", "alwaysFollow"].includes(opt.follow)) throw new Error(`--follow: no follow mode ${opt.follow}`);
const FRAMES = Number(opt.frames), SETTLE_MS = Number(opt.settle);
const PAGES = Number(opt.pages), CUES = Number(opt.cues), GO_CUES = Number(opt["go-cues"]), GOS = Number(opt.gos), RUNS = Number(opt.runs);
const root = mkdtempSync(join(tmpdir(), "wrenfold-bench-document-"));
const median = (values) => quantile(values, 0.5);
// A quantile of the samples taken, or null when there are none.
const figure = (values, q) => (values.length ? quantile(values, q) : null);

async function scriptPdf() {
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.TimesRoman);
  for (let p = 1; p <= PAGES; p += 1) {
    const page = pdf.addPage([595.28, 841.89]);
    for (let line = 0; line < 40; line += 1)
      page.drawText(`Page ${p}, line ${line + 1}: the quick brown fox jumps over the lazy dog.`, { x: 72, y: 780 - line * 17, size: 11, font });
  }
  return Buffer.from(await pdf.save());
}

const template = JSON.parse(readFileSync(opt.template, "utf8"));
const LX = "00000000-0000-4000-8000-000000000101";
const DESTINATION = "00000000-0000-4000-8000-000000000002";
const uuid = (n) => `0190a1b2-0000-7000-8000-${String(n).padStart(12, "0")}`;

function showFile(pdf, count, pages, oscPort) {
  const s = structuredClone(template);
  const file = s.showFile;
  const perPage = Math.ceil(count / pages);
  file.cues = Array.from({ length: count }, (_, i) => {
    const page = Math.floor(i / perPage) + 1;
    const slot = i % perPage;
    return {
      id: uuid(i + 1),
      cueNumber: String(i + 1),
      cueCategory: LX,
      cueNotes: null,
      cueDescription: "",
      cuePosition: { x: 20, y: 780 - slot * (700 / perPage), page },
      cueDestination: { pagePosition: { x: 80 + slot * 20, y: 780 - slot * 17, page }, highlightPosition: null },
      cueDestinationShape: "none",
      cueDestinationStrikethrough: false,
      cueExtensions: oscPort ? [{ osc: { sendString: `/bench/go ${i + 1}`, networkDestinationId: DESTINATION } }] : [],
      ignoredWarningTypes: [],
    };
  });
  file.settings.networkDestinations = [{ id: DESTINATION, name: "Bench", ipAddress: "127.0.0.1", port: oscPort ?? 9 }];
  const settings = structuredClone(Object.values(file.userSettingsByUsername)[0]);
  settings.viewSettings.cueCategoryVisibility = {};
  settings.viewSettings.zoomLevel = 1;
  settings.viewSettings.showViewMode = "editMode";
  settings.performanceCueFollowMode = opt.follow;
  file.userSettingsByUsername = { __default__: settings };
  file.defaultUsername = null;
  s.pdf = pdf.toString("base64");
  return JSON.stringify(s);
}

const pdf = await scriptPdf();
writeFileSync(join(root, "script.pdf"), pdf);
// The datagrams are received on a thread of their own, which takes each one's arrival time at
// once: the benchmark's own thread is busy with the browser's and the bridge's messages, and an
// arrival noted there would count its waits as the Go's.
const osc = new Worker(
  `const { parentPort } = require("node:worker_threads");
  const socket = require("node:dgram").createSocket("udp4");
  socket.on("message", (message) => {
    const at = performance.timeOrigin + performance.now();
    const text = message.toString("latin1");
    parentPort.postMessage({ address: text.slice(0, text.indexOf("\\0")), at });
  });
  socket.bind(0, "127.0.0.1", () => parentPort.postMessage({ port: socket.address().port }));`,
  { eval: true },
);
const [{ port: oscPort }] = await once(osc, "message");
// Busy loops beside the Gos: each a thread that never yields.
const startLoad = (count) => Array.from({ length: count }, () => new Worker("for (;;) {}", { eval: true }));
const shows = {
  cues: join(root, "Cues.wfx"),
  bare: join(root, "Bare.wfx"),
  go: join(root, "Go.wfx"),
  goTable: join(root, "Go table.wfx"),
};
writeFileSync(shows.cues, showFile(pdf, CUES, PAGES, null));
writeFileSync(shows.bare, showFile(pdf, 0, PAGES, null));
writeFileSync(shows.go, showFile(pdf, GO_CUES, Math.min(PAGES, Math.ceil(GO_CUES / 8)), oscPort));
writeFileSync(shows.goTable, showFile(pdf, GO_CUES, Math.min(PAGES, Math.ceil(GO_CUES / 8)), oscPort));

const bridge = await startBridge(opt.bridge, {
  core: opt.wrenfold,
  serve: { "/bench/": root },
  env: { ...process.env, XDG_CONFIG_HOME: join(root, "config"), XDG_STATE_HOME: join(root, "state") },
});
const browser = await launchChromium(chromium);
const opened = new Set();
let callId = 800000;
async function openShow(path) {
  const id = ++callId;
  bridge.toCore({ window: "Welcome", command: "new_window_with_file", args: { file: path }, id });
  const result = await bridge.coreSays((r) => r.kind === "result" && r.id === id, `the core opens ${path}`, 60000);
  if (!result.ok) throw new Error(`the core did not open ${path}: ${JSON.stringify(result.error)}`);
  const created = await bridge.coreSays((r) => r.kind === "window" && r.op === "create" && /-Pdf$/.test(r.label) && !opened.has(r.label), "a document window", 60000);
  opened.add(created.label);
  return created.label;
}
const viewport = { width: 1400, height: 900 };

// Runs `work` under the page's CPU profiler when --profile asks for it.
async function profiled(page, name, work) {
  if (!opt.profile) return work();
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Profiler.enable");
  await cdp.send("Profiler.setSamplingInterval", { interval: 250 });
  await cdp.send("Profiler.start");
  try {
    return await work();
  } finally {
    const { profile } = await cdp.send("Profiler.stop");
    writeFileSync(`${opt.profile}-${name}.cpuprofile`, JSON.stringify(profile));
    await cdp.detach();
  }
}
const ready = (page) => page.waitForFunction(() => document.querySelector("[data-testid=viewer-state]")?.dataset.ready === "true", null, { timeout: 120000 });
// A window imports its snapshots and makes its undo managers while idle after its first page:
// the scrolling and the Gos are measured once that start-up work is done.
const settled = async (page) => {
  await ready(page);
  await page.waitForFunction(() => performance.getEntriesByName("replicas-imported").length > 0, null, { timeout: 120000 });
  await sleep(SETTLE_MS);
};

const figures = {};

// Open to first rendered page: the document window with its cues, and the viewer page alone, in
// pairs (one of each, back to back, the order alternating from pair to pair), so that a busy
// spell of the shared machine falls on both of a pair; each figure is the median of its runs, and
// the ratios are given both as the ratio of the medians and as the median of the pairs' ratios,
// with the pairs' lowest and highest. --warmup pairs run first and are not counted (the first
// opens of a browser pay for its caches). Answers the last window opened, for the scrolling
// with cues (one page start less): the last pair opens the viewer alone first, so that no
// window is left open beside a viewer being timed.
async function openWindow(cuesLabel, profile) {
  const tracing = profile && opt.trace ? await startTrace() : null;
  const profiler = profile && opt.profile ? { session: null } : null;
  const beforeLoad = profiler && (async (page) => {
    profiler.session = await page.context().newCDPSession(page);
    await profiler.session.send("Profiler.enable");
    await profiler.session.send("Profiler.start");
  });
  const start = Date.now();
  const { page } = await openBridgedPage(browser, bridge, cuesLabel, "/wrenfold.html", viewport, { beforeLoad });
  await ready(page);
  // From the start to the moment the first page could be seen: drawn (the viewer's own event,
  // as for the viewer alone below) and no longer under the loading text.
  const shown = await page.waitForFunction(() => {
    const at = (name) => performance.getEntriesByName(name)[0]?.startTime;
    const drawn = at("viewer-first-page"), uncovered = at("document-shown");
    return drawn !== undefined && uncovered !== undefined && performance.timeOrigin + Math.max(drawn, uncovered);
  }, null, { timeout: 120000 });
  const windowMs = (await shown.jsonValue()) - start;
  if (profiler) writeFileSync(`${opt.profile}-open.cpuprofile`, JSON.stringify((await profiler.session.send("Profiler.stop")).profile));
  if (tracing) await page.waitForFunction(() => performance.getEntriesByName("cue-bodies-drawn").length > 0, null, { timeout: 120000 });
  if (tracing) writeFileSync(`${opt.trace}-open.json`, JSON.stringify(await tracing.stop()));
  // Where the open's time went: the replicas and the viewer load side by side (the page's own
  // marks, from its navigation), and when the cue bodies came, from the same start as the rest.
  await page.waitForFunction(() => ["document-controls-shown", "cue-bodies-drawn"].every((name) => performance.getEntriesByName(name).length > 0), null, { timeout: 120000 });
  const { origin, marks } = await page.evaluate(() => ({
    origin: performance.timeOrigin,
    marks: Object.fromEntries(["replicas-loaded", "viewer-first-page", "document-shown", "document-controls-shown", "cue-bodies-drawn"].map((name) => [name, performance.getEntriesByName(name)[0]?.startTime ?? null])),
  }));
  return { page, windowMs, cueBodiesMs: origin + marks["cue-bodies-drawn"] - start, marks };
}

// A Chromium trace of the whole browser (every process and thread), for Chromium's performance
// panel: stop() answers its events. One browser session takes every trace.
let tracingSession = null;
async function startTrace() {
  const cdp = (tracingSession ??= await browser.newBrowserCDPSession());
  const events = [];
  const collect = ({ value }) => events.push(...value);
  cdp.on("Tracing.dataCollected", collect);
  const categories = ["devtools.timeline", "disabled-by-default-devtools.timeline", "disabled-by-default-devtools.timeline.frame", "v8", "v8.execute", "disabled-by-default-v8.compile", "blink", "blink.user_timing", "loading", "toplevel", "disabled-by-default-v8.gc", "disabled-by-default-devtools.timeline.stack", "disabled-by-default-v8.cpu_profiler"];
  await cdp.send("Tracing.start", { transferMode: "ReportEvents", traceConfig: { includedCategories: categories } });
  return {
    async stop() {
      const complete = new Promise((resolve) => cdp.once("Tracing.tracingComplete", resolve));
      await cdp.send("Tracing.end");
      await complete;
      cdp.off("Tracing.dataCollected", collect);
      return { traceEvents: events };
    },
  };
}

async function openViewerAlone(traced = false) {
  const tracing = traced && opt.trace ? await startTrace() : null;
  const begin = Date.now();
  const bare = await browser.newPage({ viewport });
  // The time of the viewer's first "pagerendered", heard from the moment its application exists.
  await bare.addInitScript(() => {
    let app;
    Object.defineProperty(window, "PDFViewerApplication", {
      configurable: true,
      get: () => app,
      set(value) {
        app = value;
        app.eventBus.on("pagerendered", () => (window.benchFirstPage ??= performance.timeOrigin + performance.now()));
      },
    });
  });
  await bare.goto(`${bridge.base}/pdfjs/web/viewer.html?file=/bench/script.pdf`, { timeout: kPageLoadMs });
  const drawn = await bare.waitForFunction(() => window.benchFirstPage, null, { timeout: 120000 });
  const ms = (await drawn.jsonValue()) - begin;
  if (tracing) writeFileSync(`${opt.trace}-viewer.json`, JSON.stringify(await tracing.stop()));
  await bare.close();
  return ms;
}

async function measureOpen(cuesLabel) {
  const runs = { window: [], viewer: [], cueBodies: [], ratio: [], cueBodiesRatio: [] };
  const marks = { replicasLoaded: [], viewerFirstPage: [], documentShown: [], controlsShown: [], cueBodiesDrawn: [] };
  const WARMUP = Number(opt.warmup);
  let cuesPage = null;
  for (let run = -WARMUP; run < RUNS; run += 1) {
    const last = run === RUNS - 1;
    const viewerFirst = (RUNS - 1 - run) % 2 === 0;
    let viewerMs = viewerFirst ? await openViewerAlone(run === 0) : null;
    const opened = await openWindow(cuesLabel, run === 0);
    if (last) cuesPage = opened.page;
    else await opened.page.close();
    viewerMs ??= await openViewerAlone(run === 0);
    if (run < 0) continue;
    runs.window.push(opened.windowMs);
    runs.viewer.push(viewerMs);
    runs.cueBodies.push(opened.cueBodiesMs);
    runs.ratio.push(opened.windowMs / viewerMs);
    runs.cueBodiesRatio.push(opened.cueBodiesMs / viewerMs);
    marks.replicasLoaded.push(opened.marks["replicas-loaded"]);
    marks.viewerFirstPage.push(opened.marks["viewer-first-page"]);
    marks.documentShown.push(opened.marks["document-shown"]);
    marks.controlsShown.push(opened.marks["document-controls-shown"]);
    marks.cueBodiesDrawn.push(opened.marks["cue-bodies-drawn"]);
  }
  const round = (values, places) => values.map((v) => Number(v.toFixed(places)));
  figures.openWindowMs = median(runs.window);
  figures.openViewerMs = median(runs.viewer);
  figures.openRatio = figures.openWindowMs / figures.openViewerMs;
  figures.openPairRatioMedian = median(runs.ratio);
  figures.openPairRatioRange = [Math.min(...runs.ratio), Math.max(...runs.ratio)];
  figures.openCueBodiesMs = median(runs.cueBodies);
  figures.openCueBodiesRatio = figures.openCueBodiesMs / figures.openViewerMs;
  figures.openCueBodiesPairRatioMedian = median(runs.cueBodiesRatio);
  figures.openCueBodiesPairRatioRange = [Math.min(...runs.cueBodiesRatio), Math.max(...runs.cueBodiesRatio)];
  // The page's own marks, from its navigation.
  figures.openReplicasLoadedMs = median(marks.replicasLoaded);
  figures.openViewerFirstPageMs = median(marks.viewerFirstPage);
  figures.openDocumentShownMs = median(marks.documentShown);
  figures.openControlsShownMs = median(marks.controlsShown);
  figures.openCueBodiesDrawnMs = median(marks.cueBodiesDrawn);
  figures.openRuns = { window: round(runs.window, 0), viewer: round(runs.viewer, 0), cueBodies: round(runs.cueBodies, 0), ratio: round(runs.ratio, 3) };
  return cuesPage;
}

const redrawTimes = (page) => page.evaluate(() => performance.getEntriesByName("cue-arrow-redraw").map((e) => e.duration));

// Frame times while the script scrolls steadily; the arrow layer's redraws since the window
// opened, during the scroll, and after each of a few zoom changes (every path drawn anew).
async function scrollFrames(label, opened = null, zooms = 0) {
  const page = opened ?? (await openBridgedPage(browser, bridge, label, "/wrenfold.html", viewport)).page;
  await settled(page);
  const sinceOpen = await redrawTimes(page);
  await page.evaluate(() => performance.clearMeasures("cue-arrow-redraw"));
  const frames = await profiled(page, `scroll-${label.replace(/\W/g, "")}`, () => framePaced(page, "the script's scroll", () => page.evaluate((total) => new Promise((resolve) => {
    const frame = document.getElementById("iframe");
    const container = frame.contentDocument.getElementById("viewerContainer");
    const times = [];
    let last = performance.now();
    let count = 0;
    const step = () => {
      const now = performance.now();
      times.push(now - last);
      last = now;
      container.scrollTop += 60;
      if (++count < total) requestAnimationFrame(step);
      else resolve(times.slice(5));
    };
    requestAnimationFrame(step);
  }), FRAMES)));
  const duringScroll = await redrawTimes(page);
  const afterZoom = [];
  for (let i = 0; i < zooms; i += 1) {
    await page.evaluate(() => performance.clearMeasures("cue-arrow-redraw"));
    await page.evaluate((scale) => (document.getElementById("iframe").contentWindow.PDFViewerApplication.pdfViewer.currentScale = scale), i % 2 === 0 ? 1.25 : 1);
    await sleep(SETTLE_MS);
    const times = await redrawTimes(page);
    if (times.length > 0) afterZoom.push(Math.max(...times));
  }
  await page.close();
  return { p95: quantile(frames, 0.95), redraws: [...sinceOpen, ...duringScroll, ...afterZoom], duringScroll, afterZoom };
}

async function measureScroll(cuesLabel, bareLabel, cuesPage) {
  const withCues = await scrollFrames(cuesLabel, cuesPage, 6);
  const without = await scrollFrames(bareLabel);
  figures.scrollP95WithCuesMs = withCues.p95;
  figures.scrollP95WithoutMs = without.p95;
  figures.scrollRatio = withCues.p95 / without.p95;
  figures.arrowRedrawMedianMs = figure(withCues.redraws, 0.5);
  figures.arrowRedrawP95Ms = figure(withCues.redraws, 0.95);
  figures.arrowRedrawCount = withCues.redraws.length;
  figures.arrowScrollRedrawMedianMs = figure(withCues.duringScroll, 0.5);
  figures.arrowScrollRedrawCount = withCues.duringScroll.length;
  figures.arrowZoomRedrawMedianMs = figure(withCues.afterZoom, 0.5);
}

// CPU seconds a process (or, given its thread, that thread) has used (user and system), from
// /proc (clock ticks of 1/100 s).
function processCpuSeconds(pid, thread = null) {
  const fields = readFileSync(thread === null ? `/proc/${pid}/stat` : `/proc/${pid}/task/${thread}/stat`, "utf8").split(") ")[1].split(" ");
  return (Number(fields[11]) + Number(fields[12])) / 100;
}
// The core: the bridge's child.
function corePid() {
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      if (Number(readFileSync(`/proc/${name}/stat`, "utf8").split(") ")[1].split(" ")[1]) === bridge.pid) return Number(name);
    } catch {
      // a process that ended meanwhile
    }
  }
  return null;
}
// CPU seconds of the browser's renderers (the pages and their frames), and of their main threads
// alone (the thread whose id is the process's): the main thread's share of a Go as CPU time,
// which the waits for a core on a busy machine do not lengthen as they do its tasks' durations.
async function rendererCpuSeconds() {
  const renderers = await rendererProcesses();
  return {
    all: renderers.reduce((sum, p) => sum + p.cpuTime, 0),
    main: renderers.reduce((sum, p) => {
      try {
        return sum + processCpuSeconds(p.id, p.id);
      } catch {
        return sum; // a renderer that ended meanwhile
      }
    }, 0),
  };
}
async function rendererProcesses() {
  const cdp = await browser.newBrowserCDPSession();
  const { processInfo } = await cdp.send("SystemInfo.getProcessInfo");
  await cdp.detach();
  return processInfo.filter((p) => p.type === "renderer");
}

// The time the page's main thread spent in tasks, in scripts, in layout and in style since this
// call (seconds, from the browser's own counters: the main thread's share of a Go, which the
// renderer's CPU time mixes with its compositor and raster threads).
async function mainThreadMetrics(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Performance.enable");
  const read = async () => Object.fromEntries((await cdp.send("Performance.getMetrics")).metrics.map((m) => [m.name, m.value]));
  const before = await read();
  return {
    async since() {
      const after = await read();
      await cdp.detach();
      return Object.fromEntries(Object.keys(after).map((name) => [name, after[name] - (before[name] ?? 0)]));
    },
  };
}

// The Gos of a view in its trace: enough to see what one costs, few enough for the panel.
const kTracedGos = 20;

// Go to the datagram: each Go a key press, timed until its message arrives at the socket; and
// the CPU time a Go costs the page and the core, the measure that the machine's load does not
// swing. `view` "table" measures with the table shown instead of the script. Then a burst of
// presses at a stage manager's fastest pace, timed from the last press to the last datagram.
async function measureGo(goLabel, view) {
  const { page } = await openBridgedPage(browser, bridge, goLabel, "/wrenfold.html", viewport);
  await settled(page);
  if (view === "table") {
    await page.evaluate(() => wrenfoldState.userSettingsActions.setCurrentWindow("table"));
    await page.locator("#TableView").waitFor({ timeout: 60000 });
  }
  await page.getByRole("switch", { name: "Performance mode" }).check();
  await page.locator("#MyAppBar").click({ position: { x: 5, y: 5 } });
  // A window that has just entered performance mode warms its Go up while idle; a stage
  // manager's first Go comes seconds later.
  await sleep(SETTLE_MS);
  const arrivals = [];
  const onDatagram = ({ at }) => arrivals.push(at);
  osc.on("message", onDatagram);
  // A Go starts when the browser has the key: its event's time, so that the wait in the page's
  // input queue counts, and the benchmark's own way to the browser (its protocol's messages)
  // does not; that way is in the figures from the press. The figures from the page's send show
  // the part of the bridge and the core; from the key event to the send, the page's own.
  await page.evaluate(() => {
    window.__goKeyTimes = [];
    window.addEventListener("keydown", (e) => e.key === " " && window.__goKeyTimes.push(performance.timeOrigin + e.timeStamp), true);
    window.__goPostTimes = [];
    const handler = window.webkit.messageHandlers.wrenfold;
    const post = handler.postMessage;
    handler.postMessage = (text) => {
      if (text.includes('"send_osc_command"')) window.__goPostTimes.push(performance.timeOrigin + performance.now());
      post(text);
    };
  });
  const fromPress = [], fromKeyEvent = [], fromSend = [], pageShare = [];
  const core = corePid();
  const load = startLoad(Number(opt.load));
  const metrics = await mainThreadMetrics(page);
  const cpuBefore = { page: await rendererCpuSeconds(), core: core ? processCpuSeconds(core) : 0 };
  const gos = Math.min(GOS, Math.max(0, GO_CUES - Number(opt.burst)));
  let tracing = opt.trace ? await startTrace() : null;
  const endTrace = async () => {
    if (tracing) writeFileSync(`${opt.trace}-go-${view}.json`, JSON.stringify(await tracing.stop()));
    tracing = null;
  };
  await profiled(page, `go-${view}`, async () => {
    for (let i = 0; i < gos; i += 1) {
      if (i === kTracedGos) await endTrace();
      arrivals.length = 0;
      const sent = performance.timeOrigin + performance.now();
      await page.keyboard.press(" ");
      const end = Date.now() + 2000;
      while (arrivals.length === 0 && Date.now() < end) await sleep(0.2);
      if (arrivals.length > 0) {
        const arrived = arrivals[0];
        fromPress.push(arrived - sent);
        const [keyAt, postedAt] = await page.evaluate(() => [window.__goKeyTimes.at(-1), window.__goPostTimes.at(-1)]);
        fromKeyEvent.push(arrived - keyAt);
        fromSend.push(arrived - postedAt);
        pageShare.push(postedAt - keyAt);
      }
      await sleep(40);
    }
    await endTrace();
  });
  const cpuPerGoMs = (used) => (fromPress.length ? (used * 1000) / fromPress.length : null);
  const main = await metrics.since();
  const pageCpu = await rendererCpuSeconds();
  const out = {
    PageCpuMs: cpuPerGoMs(pageCpu.all - cpuBefore.page.all),
    MainThreadCpuMs: cpuPerGoMs(pageCpu.main - cpuBefore.page.main),
    MainThreadMs: cpuPerGoMs(main.TaskDuration),
    MainScriptMs: cpuPerGoMs(main.ScriptDuration),
    MainLayoutMs: cpuPerGoMs(main.LayoutDuration),
    MainStyleMs: cpuPerGoMs(main.RecalcStyleDuration),
    CoreCpuMs: core ? cpuPerGoMs(processCpuSeconds(core) - cpuBefore.core) : null,
    Samples: fromPress.length,
    P50Ms: figure(fromKeyEvent, 0.5),
    P99Ms: figure(fromKeyEvent, 0.99),
    FromPressP50Ms: figure(fromPress, 0.5),
    FromPressP99Ms: figure(fromPress, 0.99),
    FromSendP50Ms: figure(fromSend, 0.5),
    FromSendP99Ms: figure(fromSend, 0.99),
    PageShareP50Ms: figure(pageShare, 0.5),
    PageShareP99Ms: figure(pageShare, 0.99),
  };
  // The burst: every press one datagram, the last one soon after the last press.
  const burst = Number(opt.burst);
  if (burst > 0) {
    await sleep(500);
    arrivals.length = 0;
    for (let i = 0; i < burst; i += 1) {
      await page.keyboard.press(" ");
      if (i < burst - 1) await sleep(Number(opt["burst-gap"]));
    }
    const end = Date.now() + 3000;
    while (arrivals.length < burst && Date.now() < end) await sleep(0.2);
    const lastKey = await page.evaluate(() => window.__goKeyTimes.at(-1));
    out.BurstDatagrams = arrivals.length;
    out.BurstLastAfterLastPressMs = arrivals.length ? Math.max(...arrivals) - lastKey : null;
  }
  await Promise.all(load.map((worker) => worker.terminate()));
  osc.off("message", onDatagram);
  await page.close();
  const prefix = view === "table" ? "goTable" : "go";
  for (const [name, value] of Object.entries(out)) figures[prefix + name] = value;
}

try {
  await bridge.coreReady("ready");
  const cuesLabel = await openShow(shows.cues);
  const bareLabel = await openShow(shows.bare);
  const GO_VIEWS = opt["go-views"].split(",").filter(Boolean);
  // A document of its own for each view's Gos (a Go's cues stay complete).
  const goLabels = {};
  for (const view of GO_VIEWS) goLabels[view] = await openShow(view === "table" ? shows.goTable : shows.go);
  const cuesPage = PHASES.has("open") ? await measureOpen(cuesLabel) : null;
  if (PHASES.has("scroll")) await measureScroll(cuesLabel, bareLabel, cuesPage);
  else await cuesPage?.close();
  if (PHASES.has("go")) for (const view of GO_VIEWS) await measureGo(goLabels[view], view);
  console.log(JSON.stringify({ pages: PAGES, cues: CUES, goCues: GO_CUES, runs: RUNS, load: Number(opt.load), ...figures }, null, 1));
} finally {
  await browser.close();
  await bridge.close();
  await osc.terminate();
  rmSync(root, { recursive: true, force: true });
}
// A benchmark that could not take its figures fails; the targets themselves are read, not enforced.
const taken = (!PHASES.has("open") || figures.openRatio > 0) && (!PHASES.has("scroll") || figures.scrollRatio > 0) && (!PHASES.has("go") || figures.goSamples > 0 || figures.goTableSamples > 0);
process.exit(taken ? 0 : 1);
