// A cue drag's frame times in the document window, in headless Chromium bridged into the real
// core: a show of many cues over a long script in edit mode; one cue's drag handle is pressed and
// the pointer moves a few pixels every frame (down across page boundaries, snapping as it goes)
// until the drop. Frames are not held to the display's rate, so each frame's time is the work of
// that frame (the pointer handler, the overlay's layout and paint). Prints the figures as JSON.
//
//   node cue_drag_bench.mjs --bridge UI_TEST_BRIDGE --wrenfold WRENFOLD --template SHOW
//        [--pages 100] [--cues 2000] [--frames 400] [--runs 3]
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { benchOptions, chromium, framePaced, launchChromium, openBridgedPage, PDFDocument, quantile, sleep, StandardFonts, startBridge } from "./bench_common.mjs";

const opt = benchOptions({ pages: 100, cues: 2000, frames: 400, runs: 3 });
const PAGES = Number(opt.pages), CUES = Number(opt.cues), FRAMES = Number(opt.frames), RUNS = Number(opt.runs);
const root = mkdtempSync(join(tmpdir(), "wrenfold-bench-drag-"));

async function scriptPdf() {
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.TimesRoman);
  for (let p = 1; p <= PAGES; p += 1) {
    const page = pdf.addPage([595.28, 841.89]);
    for (let line = 0; line < 40; line += 1) page.drawText(`Page ${p}, line ${line + 1}: the quick brown fox jumps over the lazy dog.`, { x: 72, y: 780 - line * 17, size: 11, font });
  }
  return Buffer.from(await pdf.save());
}

const template = JSON.parse(readFileSync(opt.template, "utf8"));
const LX = "00000000-0000-4000-8000-000000000101";
const uuid = (n) => `0190a1b2-0000-7000-8000-${String(n).padStart(12, "0")}`;
function showFile(pdf) {
  const s = structuredClone(template);
  const file = s.showFile;
  const perPage = Math.ceil(CUES / PAGES);
  file.cues = Array.from({ length: CUES }, (_, i) => {
    const page = Math.floor(i / perPage) + 1;
    const slot = i % perPage;
    return {
      id: uuid(i + 1),
      cueNumber: String(i + 1),
      cueCategory: LX,
      cueNotes: "Notes",
      cueDescription: "",
      cuePosition: { x: 20 + (slot % 3) * 60, y: 780 - slot * (700 / perPage), page },
      cueDestination: { pagePosition: { x: 80 + slot * 20, y: 780 - slot * 17, page }, highlightPosition: null },
      cueDestinationShape: "none",
      cueDestinationStrikethrough: false,
      cueExtensions: [],
      ignoredWarningTypes: [],
    };
  });
  const settings = structuredClone(Object.values(file.userSettingsByUsername)[0]);
  settings.viewSettings.cueCategoryVisibility = {};
  settings.viewSettings.zoomLevel = 1;
  settings.viewSettings.showViewMode = "editMode";
  settings.viewSettings.currentWindow = "pdf";
  file.userSettingsByUsername = { __default__: settings };
  file.defaultUsername = null;
  s.pdf = pdf.toString("base64");
  return JSON.stringify(s);
}

const showPath = join(root, "Drag.wfx");
writeFileSync(showPath, showFile(await scriptPdf()));
const bridge = await startBridge(opt.bridge, {
  core: opt.wrenfold,
  env: { ...process.env, XDG_CONFIG_HOME: join(root, "config"), XDG_STATE_HOME: join(root, "state") },
});
const browser = await launchChromium(chromium, ["--disable-frame-rate-limit", "--disable-gpu-vsync"]);

const figures = { cues: CUES, pages: PAGES, frames: FRAMES };
let failed = false;
try {
  await bridge.coreReady("ready");
  bridge.toCore({ window: "Welcome", command: "new_window_with_file", args: { file: showPath }, id: 700001 });
  const result = await bridge.coreSays((r) => r.kind === "result" && r.id === 700001, "the core opens the show", 60000);
  if (!result.ok) throw new Error(`the core did not open the show: ${JSON.stringify(result.error)}`);
  const created = await bridge.coreSays((r) => r.kind === "window" && r.op === "create" && /-Pdf$/.test(r.label), "a document window", 60000);
  const p95s = [];
  const moved = [];
  for (let run = 0; run < RUNS; run += 1) {
    const { page } = await openBridgedPage(browser, bridge, created.label, "/wrenfold.html", { width: 1400, height: 1000 });
    await page.waitForFunction(() => document.querySelector("[data-testid=viewer-state]")?.dataset.ready === "true", null, { timeout: 120000 });
    await page.waitForFunction(() => document.getElementById("iframe").contentDocument.querySelector("[data-cue-drag-handle]"), null, { timeout: 60000 });
    await new Promise((r) => setTimeout(r, 1500));
    const run_ = await framePaced(page, "the cue drag", () => page.evaluate((total) => new Promise((resolve) => {
      const doc = document.getElementById("iframe").contentDocument;
      const handle = doc.querySelector("[data-cue-drag-handle]");
      const id = handle.getAttribute("data-cue-drag-handle");
      const box = handle.getBoundingClientRect();
      const view = doc.getElementById("viewerContainer").getBoundingClientRect();
      const start = { x: box.left + box.width / 2, y: box.top + box.height / 2 };
      let x = start.x;
      let y = start.y;
      const send = (type, target) => target.dispatchEvent(new PointerEvent(type, { bubbles: true, composed: true, clientX: x, clientY: y, pointerId: 1, pointerType: "mouse", button: 0, buttons: type === "pointerup" ? 0 : 1, isPrimary: true }));
      // Frames before the drag: what the page costs at rest.
      const idle = [];
      let last = performance.now();
      let count = 0;
      const rest = () => {
        const now = performance.now();
        idle.push(now - last);
        last = now;
        if (++count < 30) requestAnimationFrame(rest);
        else {
          send("pointerdown", handle);
          count = 0;
          requestAnimationFrame(step);
        }
      };
      const times = [];
      // Down and back up through the middle of the view (clear of the automatic scrolling bands),
      // over the cues there, snapping as it goes.
      const span = view.height * 0.5;
      const top = view.top + view.height * 0.25;
      const step = () => {
        const now = performance.now();
        if (count > 2) times.push(now - last);
        last = now;
        const phase = (count * 6) % (2 * span);
        y = top + (phase < span ? phase : 2 * span - phase);
        x = start.x + (count % 40);
        send("pointermove", doc);
        if (++count < total) requestAnimationFrame(step);
        else {
          const dragging = !!doc.getElementById(`CueOverlay${id}`);
          send("pointerup", doc);
          const moves = performance.getEntriesByName("cue-drag-move").map((e) => e.duration);
          resolve({ times, idle: idle.slice(3), moves, dragging, id });
        }
      };
      requestAnimationFrame(rest);
    }), FRAMES));
    if (!run_.dragging) throw new Error("the drag did not start");
    await new Promise((r) => setTimeout(r, 800));
    const after = await page.evaluate((id) => window.wrenfoldState.getShowState().cues.find((c) => c.id === id).cuePosition, run_.id);
    moved.push(after);
    p95s.push(quantile(run_.times, 0.95));
    figures.medianFrameMs = quantile(run_.times, 0.5);
    figures.idleFrameP95Ms = quantile(run_.idle, 0.95);
    figures.moveHandlerP95Ms = quantile(run_.moves, 0.95);
    await page.close();
  }
  figures.dragFrameP95Ms = quantile(p95s, 0.5);
  figures.dropped = moved[0];
} catch (error) {
  failed = true;
  console.error(`the cue drag benchmark failed: ${error.stack ?? error}`);
} finally {
  await browser.close();
  await bridge.close();
  rmSync(root, { recursive: true, force: true });
}
console.log(JSON.stringify(figures, null, 2));
process.exit(failed ? 1 : 0);
