// The cue layers staying on the script, and the editing paths across modes, in headless Chromium
// bridged into the real core (`wrenfold --headless`), on a 1400 px window over a three-page PDF:
// - at zooms 0.6, 0.8 and 1.25, entering and leaving performance mode (the add-cue column goes
//   and comes), showing and hiding the table and resizing the window: every page label lies within
//   1 px of its point and every arrow runs from its cue body to it; screenshots of performance
//   mode at zoom 0.6 and after a resize are kept;
// - in performance mode, script text selected with the pointer is copied by Ctrl+C, and with no
//   text selected Ctrl+C copies the cues of the edit selection;
// - an arrow end being moved: its label follows the pointer, the arrow is drawn to it and the
//   window keeps the page under the pointer;
// - in the table view, a row clicked in the same task as a Go is the selection afterwards.
//
//   node e2e/script_layout_real_core.mjs TEST_BRIDGE WRENFOLD TEMPLATE_SHOW OUT_DIR
// (WF_LAYOUT_ZOOMS, a comma-separated list, runs the layout checks at other zooms.)
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { check, finishChecks } from "./checks.mjs";
import { closeRun, launchBrowser, openBridgedPage, openShowWindow, reportFailedRun, startCoreBridge, viewerReady } from "./test_bridge.mjs";
import { A4, editingShow, F, frameBox, LX, pagePointOnScreen, scriptCue, SX } from "./editing_shows.mjs";
import { pageHolds, readUntil, staysFor } from "./waits.mjs";

const require = createRequire(import.meta.url);
const { PDFDocument, StandardFonts } = require("pdf-lib");
const [server, wrenfold, templateShow, outDir] = process.argv.slice(2);
const root = mkdtempSync(join(tmpdir(), "wrenfold-script-layout-"));
mkdirSync(outDir, { recursive: true });

const uuid = (n) => `0190a1b2-0000-7000-8000-${String(n).padStart(12, "0")}`;
const point = (x, y, page) => ({ pagePosition: { x, y, page }, highlightPosition: null });
const CUES = [
  scriptCue(1, uuid(1), LX, { x: 10, y: 760, page: 1 }, { cueDestination: point(200, 760, 1) }),
  scriptCue(2, uuid(2), SX, { x: 10, y: 500, page: 1 }, { cueDestination: point(420, 450, 1) }),
  scriptCue(3, uuid(3), LX, { x: 40, y: 300, page: 1 }, { cueDestination: point(90, 120, 2) }),
  scriptCue(4, uuid(4), SX, { x: 10, y: 700, page: 2 }, { cueDestination: point(300, 650, 2) }),
];
const SCRIPT_LINE = "The night is long that never finds the day.";

async function scriptPdf() {
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.Helvetica);
  for (let p = 1; p <= 3; p += 1) pdf.addPage(A4).drawText(`${SCRIPT_LINE} Page ${p}.`, { x: 72, y: 600, size: 14, font });
  return Buffer.from(await pdf.save());
}

// How far each label lies from its point and each arrow's end from its point, and how far each
// arrow's start lies from its point on the body (2 px inside its visible shape's left edge, at its
// vertical centre), in pixels (the largest of each), with what is missing named.
function misplacement(page) {
  return page.evaluate(({ cues, F }) => {
    const frame = document.getElementById("iframe");
    const doc = frame.contentDocument;
    const zoom = Number(document.querySelector("[data-testid=viewer-state]").dataset.zoom);
    const container = doc.getElementById("customDocumentContainer")?.getBoundingClientRect();
    const pages = [...doc.querySelectorAll("#viewer .page")].map((e) => e.getBoundingClientRect());
    if (!container || pages.length === 0) return { worst: Infinity, start: Infinity, missing: ["the pages"] };
    let worst = 0;
    let start = 0;
    const missing = [];
    for (const { id, at } of cues) {
      const box = pages[at.page - 1];
      const height = (box.height - 18) / zoom / F;
      const expected = { x: box.left + 9 + at.x * F * zoom, y: box.top + 9 + (height - at.y) * F * zoom };
      const label = doc.getElementById(`CueDestination${id}`)?.getBoundingClientRect();
      const shape = doc.querySelector(`[data-cue-shape-id="${id}"]`)?.getBoundingClientRect();
      const d = doc.querySelector(`path.cue-arrow[data-cue-id="${id}"]`)?.getAttribute("d") ?? "";
      const n = d.match(/-?\d+(\.\d+)?/g)?.map(Number) ?? [];
      if (!label || !shape || n.length < 8) {
        missing.push(id.slice(-2));
        continue;
      }
      const from = { x: container.left + n[0], y: container.top + n[1] };
      const to = { x: container.left + n[n.length - 2], y: container.top + n[n.length - 1] };
      worst = Math.max(worst, Math.abs(label.left - expected.x), Math.abs(label.top - expected.y), Math.abs(to.x - expected.x), Math.abs(to.y - expected.y));
      start = Math.max(start, Math.abs(from.x - (shape.left + 2)), Math.abs(from.y - (shape.top + shape.height / 2)));
    }
    return { worst, start, missing };
  }, { cues: CUES.map((c) => ({ id: c.id, at: c.cueDestination.pagePosition })), F });
}

const pdfBytes = await scriptPdf();
const showPath = join(root, "Layout.wfx");
writeFileSync(showPath, editingShow(JSON.parse(readFileSync(templateShow, "utf8")), pdfBytes, CUES));
const bridge = await startCoreBridge(server, wrenfold, root, {});
const browser = await launchBrowser(chromium);
const opened = [];
try {
  await bridge.coreReady();
  const label = await openShowWindow(bridge, showPath, new Set(), check);
  const win = await openBridgedPage(browser, bridge, label, "/wrenfold.html", { width: 1400, height: 900 });
  opened.push(win);
  const { page, problems } = win;
  await viewerReady(page);
  await page.getByRole("button", { name: "Add Lighting Cue" }).waitFor({ timeout: 30000 });
  const performanceSwitch = page.getByRole("switch", { name: "Performance mode" });
  const setZoom = async (zoom) => {
    await page.evaluate((z) => (document.getElementById("iframe").contentWindow.PDFViewerApplication.pdfViewer.currentScale = z), zoom);
    await pageHolds(page, (z) => Number(document.querySelector("[data-testid=viewer-state]").dataset.zoom) === z, zoom, `the viewer is at zoom ${zoom}`);
  };
  // Every label on its point and every arrow from its body to it, once the layers settled.
  const onScript = async (what) => {
    const settled = (m) => m.missing.length === 0 && m.worst <= 1 && m.start <= 0.5;
    const found = await readUntil(() => misplacement(page), settled);
    check(settled(found), `${what}: every label within 1 px of its point, every arrow from its body (within 0.5 px) to it (worst ${found.worst.toFixed(1)} px, start ${found.start.toFixed(2)} px, missing ${found.missing.join(", ") || "none"})`);
  };
  const tableShown = (shown) => pageHolds(page, (s) => !!document.getElementById("TableViewScrollView") === s, shown, `the table is ${shown ? "shown" : "hidden"}`);

  // The layers follow the pages whatever moves them, at every zoom.
  for (const zoom of (process.env.WF_LAYOUT_ZOOMS ?? "0.6,0.8,1.25").split(",").filter(Boolean).map(Number)) {
    await setZoom(zoom);
    await onScript(`at zoom ${zoom}`);
    await performanceSwitch.check();
    await pageHolds(page, () => !document.getElementById("AddCueColumn"), null, "the add-cue column goes in performance mode");
    await onScript(`at zoom ${zoom} in performance mode`);
    if (zoom === 0.6) await page.screenshot({ path: join(outDir, "performance_zoom_0.6.png") });
    await performanceSwitch.uncheck();
    await onScript(`at zoom ${zoom} back in edit mode`);
    await page.locator("#ViewSwitchButton").click();
    await tableShown(true);
    await page.locator("#ViewSwitchButton").click();
    await tableShown(false);
    await onScript(`at zoom ${zoom} after the table was shown and hidden`);
    await page.setViewportSize({ width: 1800, height: 900 });
    await onScript(`at zoom ${zoom} in a window grown to 1800 px`);
    if (zoom === 0.6) {
      await performanceSwitch.check();
      await onScript("at zoom 0.6 in performance mode in an 1800 px window");
      await page.screenshot({ path: join(outDir, "performance_after_resize.png") });
      await performanceSwitch.uncheck();
    }
    await page.setViewportSize({ width: 1400, height: 900 });
    await onScript(`at zoom ${zoom} in a window back to 1400 px`);
  }
  // At zoom 0.6 the first two pages are in view.
  await setZoom(0.6);
  await page.evaluate(() => document.getElementById("iframe").contentDocument.getElementById("viewerContainer").scrollTo(0, 0));

  // An arrow end pressed on its label follows the pointer: the label and the arrow's end lie
  // under it, and the window knows the page under it; Escape ends the move without a change.
  await (async () => {
    const cue = CUES[1];
    const start = await frameBox(page, `#CueDestination${cue.id} .CueDestinationLabel`);
    // Pressed near its end: over its start lies the highlight handle that shows near a point.
    await page.mouse.move(start.x + start.width - 4, start.cy, { steps: 4 });
    await page.mouse.down();
    const samples = [];
    for (const [x, y, n] of [[300, 300, 1], [150, 500, 1], [250, 760, 2]]) {
      const to = await pagePointOnScreen(page, { x, y, page: n });
      await page.mouse.move(to.x, to.y, { steps: 4 });
      const seen = await readUntil(
        () => page.evaluate((id) => {
          const frame = document.getElementById("iframe");
          const o = frame.getBoundingClientRect();
          const doc = frame.contentDocument;
          const c = doc.getElementById("customDocumentContainer").getBoundingClientRect();
          const r = doc.getElementById(`CueDestination${id}`).getBoundingClientRect();
          const n = (doc.querySelector(`path.cue-arrow[data-cue-id="${id}"]`)?.getAttribute("d") ?? "").match(/-?\d+(\.\d+)?/g)?.map(Number) ?? [];
          return { label: { x: o.left + r.left, y: o.top + r.top }, end: { x: o.left + c.left + n[n.length - 2], y: o.top + c.top + n[n.length - 1] }, page: wrenfoldState.uiState().window.tempPageNumber };
        }, cue.id),
        (s) => Math.abs(s.label.x - to.x) <= 1 && Math.abs(s.label.y - to.y) <= 1 && Math.abs(s.end.x - to.x) <= 1 && Math.abs(s.end.y - to.y) <= 1 && s.page === n,
      );
      samples.push(`(${(seen.label.x - to.x).toFixed(1)}, ${(seen.label.y - to.y).toFixed(1)}) arrow (${(seen.end.x - to.x).toFixed(1)}, ${(seen.end.y - to.y).toFixed(1)}) page ${seen.page}/${n}`);
      check(Math.abs(seen.label.x - to.x) <= 1 && Math.abs(seen.label.y - to.y) <= 1 && Math.abs(seen.end.x - to.x) <= 1 && Math.abs(seen.end.y - to.y) <= 1 && seen.page === n,
        `a moved arrow end's label and arrow follow the pointer and its page is kept (${samples.at(-1)})`);
    }
    await page.keyboard.press("Escape");
    await page.mouse.up();
    const kept = await page.evaluate((id) => wrenfoldState.getShowState().cues.find((c) => c.id === id).cueDestination, cue.id);
    const same = kept?.pagePosition && ["x", "y", "page"].every((k) => kept.pagePosition[k] === cue.cueDestination.pagePosition[k]);
    check(same, `Escape ends the move without a change (${JSON.stringify(kept)})`);
    await onScript("after the move ended");
  })();

  // Ctrl+C in performance mode: the key is left to the browser inside the viewer (its copy is
  // not cancelled); the copy then takes script text selected with the pointer as text, and with
  // no text selected the edit selection's cues.
  await (async () => {
    await page.evaluate((id) => wrenfoldState.editSelectionActions.setSelectedCues([id]), CUES[0].id);
    await performanceSwitch.check();
    await page.evaluate(() => {
      const frameWindow = document.getElementById("iframe").contentWindow;
      window.__keys = [];
      // Last in line, so that it sees what the window's own handlers did with the key.
      frameWindow.addEventListener("keydown", (e) => e.key !== "Control" && window.__keys.push({ key: e.key, ctrl: e.ctrlKey, prevented: e.defaultPrevented }));
    });
    const lineSelector = "#viewer .page[data-page-number='1'] .textLayer span";
    await pageHolds(page, (s) => !!document.getElementById("iframe").contentDocument.querySelector(s), lineSelector, "page 1's text layer is drawn");
    await page.evaluate((s) => document.getElementById("iframe").contentDocument.querySelector(s).scrollIntoView({ block: "center" }), lineSelector);
    const line = await frameBox(page, lineSelector);
    await page.mouse.move(line.x + 1, line.cy);
    await page.mouse.down();
    await page.mouse.move(line.x + line.width - 1, line.cy, { steps: 6 });
    await page.mouse.up();
    await page.keyboard.press("Control+c");
    const keys = await readUntil(() => page.evaluate(() => window.__keys), (k) => k.length > 0);
    check(keys.length === 1 && keys[0].ctrl && !keys[0].prevented, `Ctrl+C in the viewer in performance mode is left to the browser (${JSON.stringify(keys)})`);
    // The copy the key starts, as the browser sends it to the script's document.
    const copy = () =>
      page.evaluate(() => {
        const doc = document.getElementById("iframe").contentDocument;
        const event = new ClipboardEvent("copy", { bubbles: true, cancelable: true, clipboardData: new DataTransfer() });
        (doc.getSelection().anchorNode?.parentElement ?? doc.body).dispatchEvent(event);
        return { prevented: event.defaultPrevented, data: event.clipboardData.getData("text/plain"), selected: doc.getSelection().toString() };
      });
    const text = await copy();
    // (The viewer writes the text itself, as it was laid out.)
    const asText = text.prevented ? text.data : text.selected;
    check(asText.includes("night is long") && !asText.startsWith("["), `the copy takes the selected script text as text (${JSON.stringify(text)})`);
    await page.evaluate(() => document.getElementById("iframe").contentDocument.getSelection().removeAllRanges());
    const cues = await copy();
    const copied = JSON.parse(cues.data || "[]");
    check(cues.prevented && copied.length === 1 && copied[0].cueNumber === "1", `with no text selected the copy takes the edit selection's cues (${JSON.stringify(cues).slice(0, 200)})`);
    await performanceSwitch.uncheck();
  })();

  // A row clicked in the same task as a Go: the Go's own selection comes first, the click last.
  await (async () => {
    await performanceSwitch.check();
    await page.locator("#ViewSwitchButton").click();
    await tableShown(true);
    await page.evaluate(() => wrenfoldState.performanceSelectionActions.setSelectedCues([]));
    const target = CUES[3].id;
    await page.evaluate((id) => {
      window.dispatchEvent(new KeyboardEvent("keydown", { key: " ", code: "Space", bubbles: true, cancelable: true }));
      document.getElementById(`TableViewRow${id}`).click();
    }, target);
    const selected = () => page.evaluate(() => wrenfoldState.performanceSelectionActions.getSelectedCues());
    const first = await readUntil(selected, (s) => s.length > 0);
    const stays = await staysFor(async () => JSON.stringify(await selected()) === JSON.stringify([target]), 1500);
    const fired = await page.evaluate((id) => wrenfoldState.getSessionState().cueStandbyStates?.[id], CUES[0].id);
    check(stays && fired === "complete", `a row clicked in the same task as a Go stays the selection (${JSON.stringify(first)} -> ${JSON.stringify(await selected())}; the Go fired cue 1: ${fired})`);
    await page.locator("#ViewSwitchButton").click();
    await tableShown(false);
    await performanceSwitch.uncheck();
  })();

  check(problems.length === 0, `no page errors (${problems.join("; ")})`);
} catch (error) {
  await reportFailedRun(error, browser, outDir, opened);
} finally {
  await closeRun(browser, [bridge], root);
}
finishChecks();
