// Opening the widgets window beside opening the script window, in headless Chromium bridged into
// the real core, on one show: each open is timed from the start of the page's navigation (its
// time origin) to the moment its content could be seen (the script window: its first page drawn and uncovered, then its cue
// bodies; the widgets window: every widget of its layout drawn), with the pages' own marks of
// when their replicas came to hold the show. The two kinds open in turns, --runs each; a figure
// is the median of its runs.
//
//   node widgets_window_bench.mjs --bridge UI_TEST_BRIDGE --wrenfold WRENFOLD --template SHOW
//        [--pages 20] [--cues 200] [--runs 5]
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { benchOptions, chromium, cueRecord, launchChromium, linedScriptPdf, openBridgedPage, quantile, startBridge } from "./bench_common.mjs";

const opt = benchOptions({ pages: 20, cues: 200, runs: 5 });
const PAGES = Number(opt.pages), CUES = Number(opt.cues), RUNS = Number(opt.runs);
const root = mkdtempSync(join(tmpdir(), "wrenfold-bench-widgets-"));
const median = (values) => quantile(values, 0.5);
const LX = "00000000-0000-4000-8000-000000000101";
const SHOW_TIMER = "00000000-0000-4000-8000-000000000001";
const uuid = (n) => `0190a1b2-0000-7000-8000-${String(n).padStart(12, "0")}`;

// A stage manager's widgets window: the go pair, a stopwatch, the timers, the next cues, a clock.
const WIDGETS = [
  ["goButtonPair", 20, 20, 300, 200],
  [{ stopwatch: { timerId: SHOW_TIMER } }, 340, 20, 0, 0],
  ["timerList", 340, 140, 260, 300],
  ["nextUpcomingCuesList", 20, 240, 300, 120],
  ["digitalClock", 620, 20, 0, 0],
].map(([widgetType, x, y, width, height], i) => ({
  id: uuid(900000 + i),
  widgetType,
  position: { x, y, horizontalAnchor: "left", verticalAnchor: "top" },
  size: { width, height },
}));

const template = JSON.parse(readFileSync(opt.template, "utf8"));
const s = structuredClone(template);
const perPage = Math.ceil(CUES / PAGES);
s.showFile.cues = Array.from({ length: CUES }, (_, i) =>
  cueRecord({ id: uuid(i + 1), cueNumber: String(i + 1), cueCategory: LX, cueNotes: `Notes of cue ${i + 1}`,
    cuePosition: { x: 20, y: 780 - (i % perPage) * (700 / perPage), page: Math.floor(i / perPage) + 1 } }));
const settings = structuredClone(Object.values(s.showFile.userSettingsByUsername)[0]);
settings.viewSettings.showViewMode = "editMode";
settings.viewSettings.currentWindow = "pdf";
settings.viewSettings.zoomLevel = 1;
settings.widgetsWindowLayout = { widgets: WIDGETS };
s.showFile.userSettingsByUsername = { __default__: settings };
s.showFile.defaultUsername = null;
s.pdf = (await linedScriptPdf(PAGES, 30, (p, n) => `Page ${p}, line ${n}: the quick brown fox jumps over the lazy dog.`)).toString("base64");
const showPath = join(root, "Widgets.wfx");
writeFileSync(showPath, JSON.stringify(s));

const bridge = await startBridge(opt.bridge, {
  core: opt.wrenfold,
  env: { ...process.env, XDG_CONFIG_HOME: join(root, "config"), XDG_STATE_HOME: join(root, "state") },
});
const browser = await launchChromium(chromium);
const viewport = { width: 1280, height: 800 };
const figures = { cues: CUES, pages: PAGES, widgets: WIDGETS.length, runs: RUNS };
const mark = (page, name) => page.evaluate((name) => performance.getEntriesByName(name)[0]?.startTime ?? null, name);

// The script window: from its navigation until its first page is drawn and uncovered, and until
// its cue bodies are drawn.
async function openScriptWindow(label) {
  const { page } = await openBridgedPage(browser, bridge, label, "/wrenfold.html", viewport);
  const shown = await page.waitForFunction(() => {
    const at = (name) => performance.getEntriesByName(name)[0]?.startTime;
    const drawn = at("viewer-first-page"), uncovered = at("document-shown"), bodies = at("cue-bodies-drawn");
    return drawn !== undefined && uncovered !== undefined && bodies !== undefined && { shown: Math.max(drawn, uncovered), bodies };
  }, null, { timeout: 120000 });
  const { shown: shownMs, bodies: cueBodiesMs } = await shown.jsonValue();
  const times = { shownMs, cueBodiesMs, replicasLoadedMs: await mark(page, "replicas-loaded") };
  await page.close();
  return times;
}

// The widgets window: from its navigation until every widget of its layout is drawn (seen by a
// mutation observer from the page's start, so that no polling interval counts).
async function openWidgetsWindow(label) {
  const beforeLoad = (page) => page.addInitScript((count) => {
    if (window !== window.top) return;
    new MutationObserver((_, observer) => {
      if (document.querySelectorAll('[data-testid="widget-frame"]').length < count) return;
      window.benchWidgetsDrawn = performance.now();
      observer.disconnect();
    }).observe(document, { childList: true, subtree: true });
  }, WIDGETS.length);
  const { page } = await openBridgedPage(browser, bridge, label, "/widgets.html", viewport, { beforeLoad });
  const drawn = await page.waitForFunction(() => window.benchWidgetsDrawn, null, { timeout: 120000 });
  const times = { drawnMs: await drawn.jsonValue(), replicasLoadedMs: await mark(page, "replicas-loaded") };
  await page.close();
  return times;
}

try {
  await bridge.coreReady("ready");
  bridge.toCore({ window: "Welcome", command: "new_window_with_file", args: { file: showPath }, id: 1 });
  const created = await bridge.coreSays((r) => r.kind === "window" && r.op === "create" && /-Pdf$/.test(r.label), "a document window", 60000);
  const widgetsLabel = created.label.replace(/-Pdf$/, "-Widgets");
  bridge.toCore({ window: created.label, command: "open_widgets_window_command", args: {}, id: 2 });
  await bridge.coreSays((r) => r.kind === "result" && r.id === 2, "the widgets window opened", 60000);
  const script = [], widgets = [];
  for (let run = 0; run < RUNS; run += 1) {
    script.push(await openScriptWindow(created.label));
    widgets.push(await openWidgetsWindow(widgetsLabel));
  }
  const of = (runs, key) => runs.map((r) => r[key]);
  figures.scriptWindowShownMs = median(of(script, "shownMs"));
  figures.scriptWindowCueBodiesMs = median(of(script, "cueBodiesMs"));
  figures.scriptWindowReplicasLoadedMs = median(of(script, "replicasLoadedMs"));
  figures.widgetsWindowDrawnMs = median(of(widgets, "drawnMs"));
  figures.widgetsWindowReplicasLoadedMs = median(of(widgets, "replicasLoadedMs"));
  figures.widgetsToScriptRatio = figures.widgetsWindowDrawnMs / figures.scriptWindowShownMs;
  figures.runsMs = { scriptShown: of(script, "shownMs"), widgetsDrawn: of(widgets, "drawnMs") };
  console.log(JSON.stringify(figures, null, 2));
} finally {
  await browser.close();
  await bridge.close();
  rmSync(root, { recursive: true, force: true });
}
