// The table view's speed in headless Chromium, bridged into the real core, on a show with many
// cues: opening the table view (the view switch clicked until its rows are painted) and the
// frame times while its rows scroll steadily (60 px a frame), in edit mode (editing cells) and in
// performance mode (read-only cells), beside the frames of the table at rest. Frames are not held
// to the display's rate (as in the cue drag benchmark), so each frame's time is the work of that
// frame; held to 60 Hz no frame could take less than 16.7 ms. That holds only for frames that
// draw something: a frame that changes nothing is not drawn, and the browser then waits for its
// 60 Hz tick. So the frames at rest move a one-pixel marker each (a compositor change that asks
// for no layout or paint), and each then shows what the table costs while nothing happens in it.
// Each mode scrolls --runs times; a figure is the median of the runs' own.
//
//   node table_view_bench.mjs --bridge UI_TEST_BRIDGE --wrenfold WRENFOLD --template SHOW
//        [--cues 2000] [--pages 100] [--runs 5] [--frames 400]
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { benchOptions, chromium, framePaced, kActionMs, launchChromium, openBridgedPage, PDFDocument, quantile, sleep, StandardFonts, startBridge } from "./bench_common.mjs";

const opt = benchOptions({ cues: 2000, pages: 100, runs: 5, frames: 400 });
const CUES = Number(opt.cues), PAGES = Number(opt.pages), RUNS = Number(opt.runs), FRAMES = Number(opt.frames);
const root = mkdtempSync(join(tmpdir(), "wrenfold-bench-table-"));

async function scriptPdf() {
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.TimesRoman);
  for (let p = 1; p <= PAGES; p += 1) {
    const page = pdf.addPage([595.28, 841.89]);
    page.drawText(`Page ${p} of the benchmark script.`, { x: 72, y: 780, size: 11, font });
  }
  return Buffer.from(await pdf.save());
}

const template = JSON.parse(readFileSync(opt.template, "utf8"));
const LX = "00000000-0000-4000-8000-000000000101";
const DESTINATION = "00000000-0000-4000-8000-000000000002";
const uuid = (n) => `0190a1b2-0000-7000-8000-${String(n).padStart(12, "0")}`;
const s = structuredClone(template);
const perPage = Math.ceil(CUES / PAGES);
s.showFile.cues = Array.from({ length: CUES }, (_, i) => ({
  id: uuid(i + 1),
  cueNumber: String(i + 1),
  cueCategory: LX,
  cueNotes: `Notes of cue ${i + 1}`,
  cueDescription: `Description ${i + 1}`,
  cuePosition: { x: 20, y: 780 - (i % perPage) * (700 / perPage), page: Math.floor(i / perPage) + 1 },
  cueDestination: null,
  cueDestinationShape: "none",
  cueDestinationStrikethrough: false,
  // Every cue carries extensions, so that each row draws its controls.
  cueExtensions: [{ flag: { flagged: i % 3 === 0, note: null } }, { osc: { sendString: `/bench/go ${i + 1}`, networkDestinationId: DESTINATION } }],
  ignoredWarningTypes: [],
}));
const settings = structuredClone(Object.values(s.showFile.userSettingsByUsername)[0]);
settings.viewSettings.cueCategoryVisibility = {};
settings.viewSettings.zoomLevel = 1;
settings.viewSettings.showViewMode = "editMode";
settings.viewSettings.currentWindow = "pdf";
settings.viewSettings.tableViewOptions = { zoomLevel: 1, columnWidths: {} };
settings.performanceCueFollowMode = "manualScrolling";
s.showFile.userSettingsByUsername = { __default__: settings };
s.showFile.defaultUsername = null;
s.pdf = (await scriptPdf()).toString("base64");
const showPath = join(root, "Table.wfx");
writeFileSync(showPath, JSON.stringify(s));

const bridge = await startBridge(opt.bridge, {
  core: opt.wrenfold,
  env: { ...process.env, XDG_CONFIG_HOME: join(root, "config"), XDG_STATE_HOME: join(root, "state") },
});
const browser = await launchChromium(chromium, ["--disable-frame-rate-limit", "--disable-gpu-vsync"]);
const figures = { cues: CUES };
try {
  await bridge.coreReady("ready");
  bridge.toCore({ window: "Welcome", command: "new_window_with_file", args: { file: showPath }, id: 1 });
  const created = await bridge.coreSays((r) => r.kind === "window" && r.op === "create" && /-Pdf$/.test(r.label), "a document window", 60000);
  const { page } = await openBridgedPage(browser, bridge, created.label, "/wrenfold.html", { width: 1400, height: 900 });
  await page.waitForFunction(() => document.querySelector("[data-testid=viewer-state]")?.dataset.ready === "true", null, { timeout: 120000 });
  // The bar mounts once the cue layers have laid out their first page, which on a busy machine
  // can be well after the viewer is ready.
  await page.waitForSelector("#ViewSwitchButton", { timeout: 120000 });
  await sleep(1000);

  // Opening: the click on the view switch until the frame after the first rows are in the DOM.
  const openTimes = [];
  for (let run = 0; run < RUNS; run += 1) {
    openTimes.push(await framePaced(page, "the table's opening", () => page.evaluate(() => new Promise((resolve) => {
      const start = performance.now();
      document.getElementById("ViewSwitchButton").click();
      const wait = () => (document.querySelector(".TableViewRow") ? requestAnimationFrame(() => resolve(performance.now() - start)) : requestAnimationFrame(wait));
      wait();
    }))));
    await sleep(300);
    await page.evaluate(() => document.getElementById("ViewSwitchButton").click());
    await page.waitForFunction(() => !document.getElementById("TableView"), null, { timeout: kActionMs });
    await sleep(300);
  }
  figures.openTableP50Ms = quantile(openTimes, 0.5);
  figures.openTableMaxMs = Math.max(...openTimes);

  async function scrollFrames() {
    await page.evaluate(() => document.getElementById("ViewSwitchButton").click());
    await page.locator(".TableViewRow").first().waitFor({ timeout: kActionMs });
    await sleep(500);
    const frames = await framePaced(page, "the table's scroll", () => page.evaluate((total) => new Promise((resolve) => {
      const view = document.getElementById("TableViewScrollView");
      view.scrollTop = 0;
      const marker = document.body.appendChild(document.createElement("div"));
      marker.style.cssText = "position:fixed;left:0;top:0;width:1px;height:1px;will-change:transform;pointer-events:none";
      const times = [];
      const rest = [];
      let last = performance.now();
      let count = 0;
      const still = () => {
        const now = performance.now();
        rest.push(now - last);
        last = now;
        marker.style.transform = `translateX(${count % 2}px)`;
        if (++count < 100) requestAnimationFrame(still);
        else {
          marker.remove();
          count = 0;
          requestAnimationFrame(step);
        }
      };
      const step = () => {
        const now = performance.now();
        times.push(now - last);
        last = now;
        view.scrollTop += 60;
        if (++count < total) requestAnimationFrame(step);
        else resolve({ times: times.slice(5), rest: rest.slice(5), mounted: document.querySelectorAll(".TableViewRow").length });
      };
      requestAnimationFrame(still);
    }), FRAMES));
    await page.evaluate(() => document.getElementById("ViewSwitchButton").click());
    await sleep(300);
    return frames;
  }
  // The figures of one mode: each of the given quantiles over each run's frames, the median of the runs.
  async function scrollRuns() {
    const runs = [];
    for (let run = 0; run < RUNS; run += 1) runs.push(await scrollFrames());
    const median = (pick, q) => quantile(runs.map((r) => quantile(pick(r), q)), 0.5);
    return { p95: median((r) => r.times, 0.95), p50: median((r) => r.times, 0.5), restP95: median((r) => r.rest, 0.95), restP50: median((r) => r.rest, 0.5), mounted: runs[0].mounted };
  }
  const edit = await scrollRuns();
  figures.scrollP95EditMs = edit.p95;
  figures.scrollMedianEditMs = edit.p50;
  figures.restP95Ms = edit.restP95;
  figures.restMedianMs = edit.restP50;
  figures.rowsMountedWhileScrolling = edit.mounted;
  await page.getByRole("switch", { name: "Performance mode" }).check();
  await sleep(500);
  const perform = await scrollRuns();
  figures.scrollP95PerformanceMs = perform.p95;
  figures.scrollMedianPerformanceMs = perform.p50;
  console.log(JSON.stringify(figures, null, 2));
  const ok = Number.isFinite(figures.openTableP50Ms) && Number.isFinite(figures.scrollP95EditMs);
  if (!ok) process.exitCode = 1;
} catch (error) {
  console.error(error);
  process.exitCode = 1;
} finally {
  await browser.close();
  await bridge.close();
  rmSync(root, { recursive: true, force: true });
}
