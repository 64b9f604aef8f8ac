// The README's picture of the document window (docs/document-window.png), made from the real
// window: the sample script's prologue with a show's cues, their arrows to the words they go on
// and the cue column, in performance mode with the default widgets. Not a test: run it by hand
// after a change of how the window looks.
//
//   node e2e/readme_picture.mjs TEST_BRIDGE WRENFOLD TEMPLATE_SHOW OUT_PNG
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { check, finishChecks } from "./checks.mjs";
import { closeRun, cueRecord, launchBrowser, openBridgedPage, openShowWindow, startCoreBridge } from "./test_bridge.mjs";
import { animationsDone, kActionMs } from "./waits.mjs";

const [server, wrenfold, templateShow, out] = process.argv.slice(2);
const root = mkdtempSync(join(tmpdir(), "wrenfold-readme-"));
const script = readFileSync(join(dirname(fileURLToPath(import.meta.url)), "..", "assets", "Romeo and Juliet.pdf"));
const LX = "00000000-0000-4000-8000-000000000101";
const SX = "00000000-0000-4000-8000-000000000102";
const PAGE_HEIGHT = 841.89;

// Each cue goes on a word of the prologue (page 2): its left edge and the bottom of its line,
// measured from the page's top as the script's text layout gives them.
const cues = [
  [LX, "1", 132, 107.6, "House to half"],
  [SX, "1", 72, 129.6, "Chorus music fades"],
  [LX, "2", 128.6, 173.6, null],
  [SX, "2", 155.3, 217.6, "Sword clash"],
  [LX, "3", 150, 261.6, "Lovers' special"],
  [LX, "4", 200, 349.6, null],
  [SX, "3", 160, 415.6, "Thunder"],
  [LX, "5", 132, 459.6, "Blackout"],
].map(([category, number, x, bottom, notes], i) => {
  const y = PAGE_HEIGHT - bottom;
  return cueRecord({
    id: `0190a1b2-0000-7000-8000-${String(i + 1).padStart(12, "0")}`,
    cueNumber: number,
    cueCategory: category,
    cueNotes: notes,
    cuePosition: { x: 20, y: y + 8, page: 2 },
    cueDestination: { pagePosition: { x, y, page: 2 }, highlightPosition: null },
  });
});

const show = JSON.parse(readFileSync(templateShow, "utf8"));
show.showFile.cues = cues;
const settings = structuredClone(Object.values(show.showFile.userSettingsByUsername)[0]);
settings.viewSettings.cueCategoryVisibility = {};
settings.viewSettings.zoomLevel = 1;
settings.viewSettings.showViewMode = "performanceMode";
show.showFile.userSettingsByUsername = { __default__: settings };
show.showFile.defaultUsername = null;
show.pdf = script.toString("base64");
const path = join(root, "Romeo and Juliet.wfx");
writeFileSync(path, JSON.stringify(show));

const bridge = await startCoreBridge(server, wrenfold, root, {});
const browser = await launchBrowser(chromium);
try {
  await bridge.coreReady("ready");
  const label = await openShowWindow(bridge, path, new Set(), check);
  const { page } = await openBridgedPage(browser, bridge, label, "/wrenfold.html", { width: 1400, height: 900 });
  await page.waitForFunction(() => document.querySelector("[data-testid=viewer-state]")?.dataset.ready === "true", null, { timeout: 60000, polling: 100 });
  await page.evaluate(() => (document.getElementById("iframe").contentWindow.PDFViewerApplication.page = 2));
  await page.waitForFunction((n) => document.getElementById("iframe").contentDocument.querySelectorAll("[id^=CueBody]").length === n
    && document.getElementById("iframe").contentDocument.querySelectorAll("#cue-arrow-layer path").length > 0, cues.length, { timeout: 30000, polling: 100 });
  // The prologue's page at the top of the view, once it is laid out; then its drawing and the
  // widgets' fade-in settle.
  await page.evaluate(() => {
    const d = document.getElementById("iframe").contentDocument;
    d.getElementById("viewerContainer").scrollTop = d.querySelector('#viewer .page[data-page-number="2"]').offsetTop;
  });
  await page.waitForFunction(() => (document.getElementById("iframe").contentDocument.querySelector('#viewer .page[data-page-number="2"]')?.getBoundingClientRect().top ?? 1e9) < 150, null, { timeout: kActionMs, polling: 100 });
  await page.waitForFunction(() => document.getElementById("iframe").contentDocument.querySelector('#viewer .page[data-page-number="2"]')?.dataset.loaded === "true", null, { timeout: kActionMs });
  await animationsDone(page, "the widgets have faded in");
  await page.screenshot({ path: out });
  check(true, `the picture is at ${out}`);
} catch (error) {
  check(false, `picture run: ${error?.stack ?? error}`);
} finally {
  await closeRun(browser, [bridge], root);
}
finishChecks();
