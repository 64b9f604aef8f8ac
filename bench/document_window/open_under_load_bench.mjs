// Opening a show with many cues again and again on a busy machine: each open, in headless
// Chromium bridged into the real core, must show the show as stored (its cue bodies drawn in the
// script and the stored zoom applied) within --limit ms, never an empty script. Busy means
// --load CPU-bound loops started beside it in the same session; run the whole under
// `taskset -c 0,1` for two starved cores. Prints every open's time and the slowest, and fails
// when an open missed the limit.
//
//   node open_under_load_bench.mjs --bridge UI_TEST_BRIDGE --wrenfold WRENFOLD --template SHOW
//        [--cues 2000] [--pages 100] [--opens 20] [--load 2] [--limit 30000]
import { spawn } from "node:child_process";
import { copyFileSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { benchOptions, chromium, cueRecord, launchChromium, linedScriptPdf, openBridgedPage, openShowWindow, sleep, startBridge } from "./bench_common.mjs";

const opt = benchOptions({ cues: 2000, pages: 100, opens: 20, load: 2, limit: 30000 });
const CUES = Number(opt.cues), PAGES = Number(opt.pages), OPENS = Number(opt.opens), LIMIT_MS = Number(opt.limit);
// A zoom no window starts with unless it read the show's settings.
const STORED_ZOOM = 1.25;
const root = mkdtempSync(join(tmpdir(), "wrenfold-bench-open-load-"));

function showFile(pdf) {
  const s = JSON.parse(readFileSync(opt.template, "utf8"));
  const file = s.showFile;
  const category = file.cueCategories[0].id;
  const perPage = Math.ceil(CUES / PAGES);
  file.cues = Array.from({ length: CUES }, (_, i) => {
    const page = Math.floor(i / perPage) + 1;
    const slot = i % perPage;
    return cueRecord({
      id: `0190a1b2-0000-7000-8000-${String(i + 1).padStart(12, "0")}`,
      cueNumber: String(i + 1),
      cueCategory: category,
      cuePosition: { x: 20, y: 780 - slot * (700 / perPage), page },
      cueDestination: { pagePosition: { x: 120 + slot * 10, y: 780 - slot * 22, page }, highlightPosition: null },
    });
  });
  const settings = structuredClone(Object.values(file.userSettingsByUsername)[0]);
  settings.viewSettings.cueCategoryVisibility = {};
  settings.viewSettings.zoomLevel = STORED_ZOOM;
  settings.viewSettings.showViewMode = "editMode";
  file.userSettingsByUsername = { __default__: settings };
  file.defaultUsername = null;
  s.pdf = pdf.toString("base64");
  return JSON.stringify(s);
}

// Every open is of a file of its own: a file already open would only bring its window forward.
const show = join(root, "Show-1.wfx");
writeFileSync(show, showFile(await linedScriptPdf(PAGES, 30, (p, n) => `Page ${p}, line ${n}: words of the script.`)));
for (let n = 2; n <= OPENS; n += 1) copyFileSync(show, join(root, `Show-${n}.wfx`));

const bridge = await startBridge(opt.bridge, {
  core: opt.wrenfold,
  seconds: Math.max(1800, 60 * (5 + OPENS * 2)),
  env: { ...process.env, XDG_CONFIG_HOME: join(root, "config"), XDG_STATE_HOME: join(root, "state") },
});
const browser = await launchChromium(chromium);
// The busy machine for the opens (not for the browser's and the core's start, which they do not
// measure): loops in this session, as a run's own busy work would be. A loop in a session
// of its own gets a scheduling group of its own, and on a kernel that was seen to keep a runnable
// task of another group waiting for minutes, it could stall the whole run rather than load it.
const loops = Array.from({ length: Number(opt.load) }, () => spawn("sh", ["-c", "while :; do :; done"], { stdio: "ignore" }));
const endLoops = () => {
  for (const loop of loops) loop.kill("SIGKILL");
};
process.on("exit", endLoops);

const opened = new Set();
const openWindow = (path) => openShowWindow(bridge, path, opened, (ok, what) => {
  if (!ok) throw new Error(what);
});

// What the window shows now: cue bodies in the script's frame, the viewer's zoom, an error shown.
const shown = (page) =>
  page.evaluate(() => {
    const frame = document.getElementById("iframe")?.contentDocument;
    const state = document.querySelector("[data-testid=viewer-state]")?.dataset;
    return {
      cues: frame?.querySelectorAll("[id^=CueBody]").length ?? 0,
      ready: state?.ready === "true",
      zoom: Number(state?.zoom),
      failure: document.querySelector("[data-testid=show-load-failure]")?.textContent ?? null,
    };
  });

// Milliseconds from the page's load to its cues on screen at the stored zoom (polled on a timer,
// not on the page's frames, which a starved renderer draws seldom), or null past the limit.
async function openOnce(n) {
  const label = await openWindow(join(root, `Show-${n}.wfx`));
  const start = Date.now();
  const { page, problems } = await openBridgedPage(browser, bridge, label, "/wrenfold.html", { width: 1400, height: 900 });
  let last = null;
  while (Date.now() - start < LIMIT_MS) {
    last = await shown(page).catch(() => null);
    if (last && last.ready && last.cues > 0 && last.zoom === STORED_ZOOM) break;
    await sleep(100);
  }
  const ms = Date.now() - start;
  const ok = last !== null && last.ready && last.cues > 0 && last.zoom === STORED_ZOOM;
  if (!ok) {
    await page.screenshot({ path: join(tmpdir(), `open-under-load-${n}.png`) }).catch(() => undefined);
    console.log(`open ${n}: ${JSON.stringify(last)} ${problems.join(" | ")}`);
  }
  await page.close();
  return ok ? ms : null;
}

const times = [];
let failed = 0;
try {
  await bridge.coreSays((r) => r.kind === "ready", "ready", 120000);
  for (let n = 1; n <= OPENS; n += 1) {
    const ms = await openOnce(n);
    if (ms === null) failed += 1;
    else times.push(ms);
    console.log(`open ${n}: ${ms === null ? `not shown within ${LIMIT_MS} ms` : `${ms} ms`}`);
  }
} finally {
  endLoops();
  await browser.close();
  await bridge.close();
  rmSync(root, { recursive: true, force: true });
}
console.log(JSON.stringify({ cues: CUES, opens: OPENS, load: Number(opt.load), shown: times.length, failed, slowestMs: times.length ? Math.max(...times) : null }));
process.exit(failed === 0 ? 0 : 1);
