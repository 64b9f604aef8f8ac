// Cue editing in the document window in headless Chromium, its bridge carried into the real core
// (`wrenfold --headless`), one browser and one core for every case, all by real pointer and key
// events on a real show over a three-page PDF made with pdf-lib (its words' boxes read back with
// `pdftotext -bbox`):
// - an add-cue click adds a cue at the top of the visible script, opened for editing;
// - an add-cue button dropped on the script adds a cue pointing there; dragging its destination
//   label onto a word stores the word's centre (within 2 pt, y up from the page's bottom), at
//   zoom 1 and zoom 2;
// - dragging a cue across a page boundary puts it on the next page, snapped onto a cue there;
//   undo takes the whole drag back in one step, redo makes it again, and a per-user setting
//   changed in between is no undo step;
// - three linked cues copied and pasted into a second show of the same core keep their links
//   under new ids; Ctrl+C after a click on a line of the script or a blank part of a page copies
//   them too, in edit and in performance mode; a double click there clears the selection.
//
//   node e2e/cue_editing_real_core.mjs TEST_BRIDGE WRENFOLD TEMPLATE_SHOW OUT_DIR
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { check, finishChecks } from "./checks.mjs";
import { A4, editingShow, F, frameBox, LX, menuShortcut as menuKey, pagePointOnScreen, SX } from "./editing_shows.mjs";
import { closeRun, cueRecord, launchBrowser, openBridgedPage, openShowWindow, startCoreBridge, undoStepClosed, viewerReady } from "./test_bridge.mjs";
import { animationsDone, kActionMs, kPageLoadMs, pageHolds, readUntil, staysFor, within } from "./waits.mjs";

const require = createRequire(import.meta.url);
const { PDFDocument, StandardFonts } = require("pdf-lib");
const [server, wrenfold, templateShow, outDir] = process.argv.slice(2);
const root = mkdtempSync(join(tmpdir(), "wrenfold-cue-editing-"));
mkdirSync(outDir, { recursive: true });

// One known word per page, away from the cues.
const WORDS = [
  { text: "Lantern", page: 1, x: 220, y: 560 },
  { text: "Thunder", page: 2, x: 320, y: 420 },
  { text: "Curtain", page: 3, x: 260, y: 300 },
];
async function scriptPdf() {
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.Helvetica);
  for (let p = 1; p <= 3; p += 1) {
    const page = pdf.addPage(A4);
    page.drawText(`Page ${p} of the editing script.`, { x: 72, y: 790, size: 12, font });
    for (const w of WORDS.filter((w) => w.page === p)) page.drawText(w.text, { x: w.x, y: w.y, size: 18, font });
  }
  return Buffer.from(await pdf.save());
}

// The words' box centres as pdftotext reads them, y turned to count up from the page's bottom.
function wordCentres(pdfPath) {
  const html = execFileSync("pdftotext", ["-bbox", pdfPath, "-"], { encoding: "utf8" });
  const centres = {};
  let page = 0;
  let height = 0;
  for (const line of html.split("\n")) {
    const p = /<page width="([\d.]+)" height="([\d.]+)"/.exec(line);
    if (p) {
      page += 1;
      height = Number(p[2]);
    }
    const w = /<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]+)<\/word>/.exec(line);
    if (w && WORDS.some((x) => x.text === w[5])) {
      centres[w[5]] = { page, x: (Number(w[1]) + Number(w[3])) / 2, y: height - (Number(w[2]) + Number(w[4])) / 2 };
    }
  }
  return centres;
}

const template = JSON.parse(readFileSync(templateShow, "utf8"));
const uuid = (n) => `0190a1b2-0000-7000-8000-${String(n).padStart(12, "0")}`;
const DRAGGED = uuid(1);
const TARGET = uuid(2);
const LINKED = [uuid(11), uuid(12), uuid(13)];

function cue(n, id, position, extra = {}) {
  return cueRecord({ id, cueNumber: String(n), cueCategory: LX, cuePosition: position, ...extra });
}
const CUES = [
  cue(1, DRAGGED, { x: 20, y: 150, page: 1 }),
  cue(2, TARGET, { x: 60, y: 700, page: 2 }, { cueCategory: SX }),
  cue(11, LINKED[0], { x: 10, y: 600, page: 3 }, { cueDestination: { pagePosition: { x: 260, y: 300, page: 3 }, highlightPosition: null } }),
  cue(12, LINKED[1], { x: 10, y: 540, page: 3 }, { cueDestination: { cueId: LINKED[0] } }),
  cue(13, LINKED[2], { x: 10, y: 480, page: 3 }, { cueDestination: { cueId: LINKED[1] }, cueCategory: SX }),
];

const show = (pdf, cues) => editingShow(template, pdf, cues);
const pdfBytes = await scriptPdf();
const pdfPath = join(root, "script.pdf");
writeFileSync(pdfPath, pdfBytes);
const words = wordCentres(pdfPath);
check(WORDS.every((w) => words[w.text]?.page === w.page), `pdftotext finds the script's words on their pages (${JSON.stringify(words)})`);
const showPath = join(root, "Editing.wfx");
writeFileSync(showPath, show(pdfBytes, CUES));
const otherPath = join(root, "Other.wfx");
writeFileSync(otherPath, show(pdfBytes, []));

// A script whose later pages are larger than its first, with cues and destinations where only
// the larger pages reach: the viewer first gives every page the first page's size.
const A3 = [841.89, 1190.55];
async function twoSizedPdf() {
  const pdf = await PDFDocument.create();
  pdf.addPage(A4);
  for (let p = 2; p <= 300; p += 1) pdf.addPage(A3);
  return Buffer.from(await pdf.save());
}
const LARGE = [
  cue(21, uuid(21), { x: 700, y: 1120, page: 2 }, { cueDestination: { pagePosition: { x: 800, y: 1150, page: 3 }, highlightPosition: { x: 820, y: 1100, page: 3 } } }),
  cue(22, uuid(22), { x: 650, y: 1000, page: 300 }),
  // With Sound hidden, LX-24's label stands at the point of the Sound cue it is linked to.
  cue(23, uuid(23), { x: 20, y: 500, page: 1 }, { cueCategory: SX, cueDestination: { pagePosition: { x: 300, y: 450, page: 1 }, highlightPosition: null } }),
  cue(24, uuid(24), { x: 20, y: 400, page: 1 }, { cueDestination: { cueId: uuid(23) } }),
];
const largePath = join(root, "TwoSizes.wfx");
const largeShow = JSON.parse(show(await twoSizedPdf(), LARGE));
largeShow.showFile.userSettingsByUsername.__default__.viewSettings.cueCategoryVisibility = { [SX]: "hidden" };
writeFileSync(largePath, JSON.stringify(largeShow));

const bridge = await startCoreBridge(server, wrenfold, root, {});
const browser = await launchBrowser(chromium);
const opened = new Set();
const openShow = (path) => openShowWindow(bridge, path, opened, check);
const menuShortcut = (label, item) => menuKey(bridge, label, item);

async function waitReady(page) {
  await viewerReady(page);
  await animationsDone(page);
}
// The zoom set, and the first page laid out at it.
async function setZoom(page, zoom) {
  await page.evaluate((z) => (document.getElementById("iframe").contentWindow.PDFViewerApplication.pdfViewer.currentScale = z), zoom);
  await page.waitForFunction((z) => Number(document.querySelector("[data-testid=viewer-state]").dataset.zoom) === z, zoom, { timeout: kActionMs });
  await pageHolds(page, ({ z, F }) => {
    const box = document.getElementById("iframe").contentDocument.querySelector("#viewer .page").getBoundingClientRect();
    return Math.abs(box.width - 18 - 595.28 * F * z) < 2;
  }, { z: zoom, F }, `the script is laid out at zoom ${zoom}`);
}
const cueOf = (page, id) => page.evaluate((cueId) => window.wrenfoldState.getShowState().cues.find((c) => c.id === cueId) ?? null, id);
const samePoint = (a, b) => a && b && a.page === b.page && Math.abs(a.x - b.x) < 1e-9 && Math.abs(a.y - b.y) < 1e-9;
const cueIds = (page) => page.evaluate(() => window.wrenfoldState.getShowState().cues.map((c) => c.id));

// Scrolls the viewer so that a page point sits `from` pixels below the viewer's top, with the
// pages' left edges in view.
async function scrollTo(page, point, from) {
  await page.evaluate(({ x, y, n, F, from }) => {
    const doc = document.getElementById("iframe").contentDocument;
    const view = doc.getElementById("viewerContainer");
    const box = doc.querySelectorAll("#viewer .page")[n - 1].getBoundingClientRect();
    const zoom = Number(document.querySelector("[data-testid=viewer-state]").dataset.zoom);
    const height = (box.height - 18) / zoom / F;
    const at = box.top + 9 + (height - y) * F * zoom - view.getBoundingClientRect().top;
    view.scrollTop += at - from;
    view.scrollLeft = 0;
    void x;
  }, { ...point, n: point.page, F, from });
  // The page's cue layer mounted and the view at rest.
  await pageHolds(page, (n) => document.getElementById("iframe").contentDocument.getElementById(`VirtualCuePage${n}`), point.page, `the cue layer of page ${point.page} is mounted`);
  const top = () => page.evaluate(() => document.getElementById("iframe").contentDocument.getElementById("viewerContainer").scrollTop);
  await within(async () => { const at = await top(); return staysFor(async () => (await top()) === at, 150); }, kActionMs);
}
const newCues = async (page, known) => (await page.evaluate(() => window.wrenfoldState.getShowState().cues)).filter((c) => !known.has(c.id));

try {
  await bridge.coreReady("ready");
  const label = await openShow(showPath);
  const { page, problems } = await openBridgedPage(browser, bridge, label, "/wrenfold.html", { width: 1400, height: 1400 });
  const selected = () => page.evaluate(() => window.wrenfoldState.editSelectionActions.getSelectedCues());
  await waitReady(page);
  // The second show loads while the first is edited.
  const otherOpening = (async () => {
    const otherLabel = await openShow(otherPath);
    const other = await openBridgedPage(browser, bridge, otherLabel, "/wrenfold.html", { width: 1400, height: 1000 });
    await waitReady(other.page);
    return other;
  })();
  const addLighting = page.getByRole("button", { name: "Add Lighting Cue" });
  await addLighting.waitFor({ timeout: kActionMs });
  await page.screenshot({ path: join(outDir, "cue_editing.png") });

  // An add-cue click: a cue at the left of the page 50 px below the top of the visible script.
  const before = new Set(await cueIds(page));
  await addLighting.click();
  const clicked = await readUntil(() => newCues(page, before), (added) => added.length > 0);
  const viewTop = await page.evaluate(() => {
    const doc = document.getElementById("iframe").contentDocument;
    const view = doc.getElementById("viewerContainer").getBoundingClientRect();
    const first = doc.querySelectorAll("#viewer .page")[0].getBoundingClientRect();
    return (first.height - 18) / (1123 / 842) - (view.top + 50 - first.top - 9) / (1123 / 842);
  });
  check(clicked.length === 1 && clicked[0].cueCategory === LX && clicked[0].cuePosition.page === 1 && clicked[0].cuePosition.x === 0 && Math.abs(clicked[0].cuePosition.y - viewTop) < 1,
    `an add-cue click adds one cue 50 px below the top of the view (${JSON.stringify(clicked.map((c) => c.cuePosition))}, expected y ${viewTop.toFixed(1)})`);
  // Above cue 1, the first cue: one less than its number.
  check(clicked[0]?.cueNumber === "0", `its number comes from the cue after it (${clicked[0]?.cueNumber})`);

  // Drops of an add-cue button, then the new destination dragged onto a word, at zoom 1 and 2.
  for (const [zoom, word] of [[1, words.Lantern], [2, words.Thunder]]) {
    if (zoom !== 1) await setZoom(page, zoom);
    await scrollTo(page, word, 400);
    const ids = new Set(await cueIds(page));
    const button = await addLighting.boundingBox();
    const drop = await pagePointOnScreen(page, { x: word.x - 120, y: word.y - 60, page: word.page });
    await page.mouse.move(button.x + button.width / 2, button.y + button.height / 2);
    await page.mouse.down();
    await page.mouse.move(drop.x, drop.y, { steps: 12 });
    await page.mouse.up();
    const added = await readUntil(() => newCues(page, ids), (cues) => cues.length > 0 && cues[0].cueDestination?.pagePosition);
    const landed = added[0]?.cueDestination?.pagePosition;
    check(added.length === 1 && added[0].cuePosition.x === 0 && landed?.page === word.page && Math.abs(landed.x - (word.x - 120)) < 2 && Math.abs(landed.y - (word.y - 60)) < 2,
      `zoom ${zoom}: a dropped add-cue button adds a cue pointing at the drop point (${JSON.stringify(added.map((c) => [c.cuePosition, c.cueDestination]))})`);
    const newId = added[0]?.id;
    // The new cue opens for editing, and its editor's focus may scroll the view sideways: Escape
    // closes the editor, and the view goes back to the word.
    await page.keyboard.press("Escape");
    await scrollTo(page, word, 400);
    const droppedAt = (await cueOf(page, newId))?.cueDestination?.pagePosition;
    // Past the undo manager's merge interval: the move is an undo step of its own.
    await undoStepClosed(page);
    const labelBox = await frameBox(page, `#CueDestination${newId} .CueDestinationLabel`);
    const target = await pagePointOnScreen(page, word);
    await page.mouse.move(labelBox.x + labelBox.width - 4, labelBox.cy, { steps: 4 });
    await page.mouse.down();
    await page.mouse.move((labelBox.cx + target.x) / 2, (labelBox.cy + target.y) / 2, { steps: 6 });
    const following = await page.evaluate(() => document.getElementById("iframe").contentDocument.getElementById("cueArrowMarker") !== null);
    check(following, `zoom ${zoom}: the destination follows the pointer while its label is dragged`);
    await page.mouse.move(target.x, target.y, { steps: 6 });
    await page.mouse.up();
    const near = (point) => point?.page === word.page && Math.abs(point.x - word.x) <= 2 && Math.abs(point.y - word.y) <= 2;
    const moved = await readUntil(async () => (await cueOf(page, newId))?.cueDestination?.pagePosition, near);
    const dx = moved ? moved.x - word.x : NaN;
    const dy = moved ? moved.y - word.y : NaN;
    check(moved?.page === word.page && Math.abs(dx) <= 2 && Math.abs(dy) <= 2,
      `zoom ${zoom}: the arrow dragged to "${word === words.Lantern ? "Lantern" : "Thunder"}" stores its centre within 2 pt (off by ${dx.toFixed(2)}, ${dy.toFixed(2)})`);
    // Ctrl+Z with the focus still in the script takes the move back, Ctrl+Shift+Z makes it again.
    if (zoom === 1) {
      const focusInScript = await page.evaluate(() => document.activeElement === document.getElementById("iframe"));
      await page.keyboard.press("Control+z");
      const undone = await readUntil(async () => (await cueOf(page, newId))?.cueDestination?.pagePosition, (point) => samePoint(point, droppedAt));
      check(focusInScript && samePoint(undone, droppedAt), `Ctrl+Z in the script takes the label's move back (${JSON.stringify(undone)}, was ${JSON.stringify(droppedAt)})`);
      await page.keyboard.press("Control+Shift+z");
      const redone = await readUntil(async () => (await cueOf(page, newId))?.cueDestination?.pagePosition, (point) => samePoint(point, moved));
      check(samePoint(redone, moved), "Ctrl+Shift+Z in the script makes the move again");
    }
    // The destination's marks show beside the pointer.
    await page.mouse.move(target.x + 20, target.y + 10, { steps: 3 });
    const expectedMarks = ["Circle destination", "Clear cue destination", "Strikethrough", "Drag cue highlight handle"];
    const marks = await readUntil(() => page.evaluate(() => {
      const doc = document.getElementById("iframe").contentDocument;
      return [...doc.querySelectorAll(".CueDestinationFloatingControls button")].map((b) => b.getAttribute("aria-label")).concat(doc.querySelector(".CueHighlightHandle")?.getAttribute("aria-label") ?? []);
    }), (m) => JSON.stringify(m) === JSON.stringify(expectedMarks));
    await animationsDone(page);
    check(JSON.stringify(marks) === JSON.stringify(expectedMarks), `zoom ${zoom}: the destination's marks show near it (${marks})`);
    await page.screenshot({ path: join(outDir, `cue_editing_destination_marks_zoom${zoom}.png`) });
  }
  await setZoom(page, 1);

  // The add key (Ctrl+1, the native menu's item) with the pointer over the script: a cue of the
  // first category pointing at the pointer's place.
  const spot = { x: 400, y: 250, page: 1 };
  await scrollTo(page, spot, 500);
  const keyIds = new Set(await cueIds(page));
  const spotOnScreen = await pagePointOnScreen(page, spot);
  await page.mouse.move(spotOnScreen.x, spotOnScreen.y, { steps: 3 });
  await menuShortcut(label, "AddCue:1");
  await page.waitForFunction((n) => window.wrenfoldState.getShowState().cues.length > n, keyIds.size, { timeout: kActionMs }).catch(() => null);
  const keyed = (await page.evaluate(() => window.wrenfoldState.getShowState().cues)).filter((c) => !keyIds.has(c.id));
  const keyedAt = keyed[0]?.cueDestination?.pagePosition;
  check(keyed.length === 1 && keyed[0].cueCategory === LX && keyedAt?.page === 1 && Math.abs(keyedAt.x - spot.x) < 1 && Math.abs(keyedAt.y - spot.y) < 1,
    `the add key adds a cue pointing at the pointer (${JSON.stringify(keyed.map((c) => c.cueDestination))})`);

  // An add-cue button dropped on a cue body: a cue linked to it, beside it.
  await scrollTo(page, CUES[0].cuePosition, 500);
  const bodyIds = new Set(await cueIds(page));
  const sound = await page.getByRole("button", { name: "Add Sound Cue" }).boundingBox();
  const body = await frameBox(page, `#CueBody${DRAGGED} [data-cue-shape-id]`);
  await page.mouse.move(sound.x + sound.width / 2, sound.y + sound.height / 2);
  await page.mouse.down();
  await page.mouse.move(body.x + 12, body.cy, { steps: 12 });
  const hoverBorder = await page.evaluate((id) => getComputedStyle(document.getElementById("iframe").contentDocument.querySelector(`[data-cue-shape-id="${id}"]`)).borderTopColor, DRAGGED);
  await page.mouse.up();
  check(hoverBorder === "rgb(240, 120, 24)", `the body under a dragged add-cue button has the hover border (${hoverBorder})`);
  const linkedNew = await readUntil(() => newCues(page, bodyIds), (added) => added.length > 0);
  check(linkedNew.length === 1 && linkedNew[0].cueCategory === SX && linkedNew[0].cueDestination?.cueId === DRAGGED && linkedNew[0].cuePosition.page === 1 && linkedNew[0].cuePosition.x > CUES[0].cuePosition.x,
    `a button dropped on a cue body adds a cue linked to it, beside it (${JSON.stringify(linkedNew.map((c) => [c.cuePosition, c.cueDestination]))})`);

  // Past the undo manager's merge interval: the drag is an undo step of its own.
  await undoStepClosed(page);

  // Dragging cue 1 from page 1 onto page 2, released 6 px and 5 px off cue 2: it snaps onto it.
  const dragged = CUES[0];
  const onto = CUES[1];
  await scrollTo(page, dragged.cuePosition, 420);
  const handle = await frameBox(page, `[data-cue-drag-handle="${DRAGGED}"]`);
  const from = await pagePointOnScreen(page, dragged.cuePosition);
  const to = await pagePointOnScreen(page, onto.cuePosition);
  const grab = { x: handle.cx + (dragged.cuePosition.x - dragged.cuePosition.x), y: handle.cy };
  const end = { x: grab.x + (onto.cuePosition.x - dragged.cuePosition.x) * F + 6, y: grab.y + (to.y - from.y) - 5 };
  await page.mouse.move(grab.x, grab.y);
  await page.mouse.down();
  await page.mouse.move(grab.x + 3, grab.y + 40, { steps: 3 });
  await page.mouse.move(end.x, end.y, { steps: 15 });
  const dragShown = (d) => d.overlay && d.guideX && d.guideY && d.hidden === "hidden" && d.arrowFollows;
  const during = await readUntil(() => page.evaluate((id) => {
    const doc = document.getElementById("iframe").contentDocument;
    const visible = (s) => { const e = doc.querySelector(s); return !!e && getComputedStyle(e).visibility === "visible"; };
    // The arrow of the cue linked to the dragged one ends at the moving copy: lifted into the
    // overlay, moved there, its original hidden.
    const lifted = doc.querySelector("#cueDragOverlay path.cue-arrow");
    const original = lifted && doc.querySelector(`#cue-arrow-layer path[data-cue-id="${lifted.dataset.cueId}"]`);
    const arrowFollows = !!original && lifted.getAttribute("d") !== original.getAttribute("d") && getComputedStyle(original).visibility === "hidden";
    return { overlay: !!doc.getElementById(`CueOverlay${id}`), guideX: visible(".cue-snap-guide-x"), guideY: visible(".cue-snap-guide-y"), hidden: getComputedStyle(doc.getElementById(`CueBody${id}`)).visibility, arrowFollows };
  }, DRAGGED), dragShown);
  check(during.overlay && during.guideX && during.guideY && during.hidden === "hidden", `during the drag the body moves in the overlay with both snap guides (${JSON.stringify(during)})`);
  check(during.arrowFollows, "during the drag the arrow linked to the dragged cue follows its copy");
  await page.screenshot({ path: join(outDir, "cue_editing_drag_in_progress.png") });
  const unchanged = await cueOf(page, DRAGGED);
  check(samePoint(unchanged.cuePosition, dragged.cuePosition), "nothing is written before the drop");
  await page.mouse.up();
  const dropped = await readUntil(async () => (await cueOf(page, DRAGGED)).cuePosition, (at) => at.page === 2);
  check(dropped.page === 2 && Math.abs(dropped.x - onto.cuePosition.x) < 0.01 && Math.abs(dropped.y - onto.cuePosition.y) < 0.01,
    `the cue moved across the page boundary onto page 2, snapped onto cue 2 (${JSON.stringify(dropped)})`);

  // A per-user setting in between is no undo step: the zoom (the user's) stays as it is.
  await setZoom(page, 1.25);
  const zoomAfter = await page.evaluate(() => window.wrenfoldState.getShowState().userSettingsByUsername.__default__.viewSettings.zoomLevel);
  await page.keyboard.press("Control+z");
  const undone = await readUntil(async () => (await cueOf(page, DRAGGED)).cuePosition, (at) => samePoint(at, dragged.cuePosition));
  check(samePoint(undone, dragged.cuePosition), `undo takes the whole drag back in one step (${JSON.stringify(undone)})`);
  const zoomUndone = await page.evaluate(() => window.wrenfoldState.getShowState().userSettingsByUsername.__default__.viewSettings.zoomLevel);
  check(zoomAfter === 1.25 && zoomUndone === 1.25, `the per-user zoom is left alone by undo (${zoomAfter}, ${zoomUndone})`);
  const stillThere = (await page.evaluate(() => window.wrenfoldState.getShowState().cues.length)) === CUES.length + 5;
  check(stillThere, "undo took back the drag only, not the cues added before it");
  await page.keyboard.press("Control+Shift+z");
  const redone = await readUntil(async () => (await cueOf(page, DRAGGED)).cuePosition, (at) => at.page === 2);
  check(redone.page === 2 && Math.abs(redone.x - onto.cuePosition.x) < 0.01 && Math.abs(redone.y - onto.cuePosition.y) < 0.01, `redo makes the drag again (${JSON.stringify(redone)})`);
  await setZoom(page, 1);

  // A page number typed into the viewer's toolbar and Enter go to that page.
  await (async () => {
    await scrollTo(page, { x: 0, y: 800, page: 1 }, 0);
    const field = await frameBox(page, "#pageNumber");
    await page.mouse.click(field.cx, field.cy);
    await page.keyboard.press("End");
    for (let i = 0; i < 3; i += 1) await page.keyboard.press("Backspace");
    await page.keyboard.type("3");
    await page.keyboard.press("Enter");
    const went = await page.waitForFunction(() => document.querySelector("[data-testid=viewer-state]").dataset.page === "3", null, { timeout: kActionMs }).then(() => true, () => false);
    check(went, `a page number typed and Enter go to that page (${await page.evaluate(() => document.querySelector("[data-testid=viewer-state]").dataset.page)})`);
  })();

  // Notes typed fast on a slow machine, then a click away at once: every key reaches the show in
  // order and none reaches the script. The other show's page shares the slowed processor, so it
  // has loaded first.
  await otherOpening;
  await scrollTo(page, CUES[2].cuePosition, 300);
  await (async () => {
    const title = await frameBox(page, `#CueBody${LINKED[1]} [data-cue-field=number]`);
    const notesOpen = () => pageHolds(page, (id) => document.getElementById("iframe").contentDocument.getElementById(`CueNotesField${id}`), LINKED[1], "the cue's editor shows its notes field");
    await page.mouse.click(title.cx, title.cy);
    await notesOpen();
    await animationsDone(page);
    const notesField = await frameBox(page, `#CueNotesField${LINKED[1]}`);
    await page.mouse.click(notesField.cx, notesField.cy);
    const scrolled = () => page.evaluate(() => document.getElementById("iframe").contentDocument.getElementById("viewerContainer").scrollTop);
    const scrollBefore = await scrolled();
    const cdp = await page.context().newCDPSession(page);
    await cdp.send("Emulation.setCPUThrottlingRate", { rate: 20 });
    const typed = "(Wagnerian) and then some ";
    await page.keyboard.type(typed);
    const away = await pagePointOnScreen(page, { x: 300, y: 100, page: 3 });
    await page.mouse.click(away.x, away.y);
    await cdp.send("Emulation.setCPUThrottlingRate", { rate: 1 });
    const notes = await readUntil(async () => (await cueOf(page, LINKED[1]))?.cueNotes, (text) => text === typed);
    check(notes === typed, `every key typed fast reaches the notes in order (${JSON.stringify(notes)})`);
    check(Math.abs((await scrolled()) - scrollBefore) < 1, `no typed key reaches the script (${scrollBefore} -> ${await scrolled()})`);
    await cdp.detach();
    // A press outside the viewer ends typing in a field inside it.
    await page.mouse.click(title.cx, title.cy);
    await notesOpen();
    await animationsDone(page);
    const again = await frameBox(page, `#CueNotesField${LINKED[1]}`);
    await page.mouse.click(again.cx, again.cy);
    await page.locator("#MyAppBar").click({ position: { x: 5, y: 5 } });
    const focusedInFrame = await readUntil(() => page.evaluate(() => document.getElementById("iframe").contentDocument.activeElement?.tagName), (tag) => tag !== "INPUT");
    check(focusedInFrame !== "INPUT", `a press outside the viewer blurs the field inside it (${focusedInFrame})`);
    await page.keyboard.press("Escape");
  })();

  // The arrow button of an expanded cue: a second click ends the move and keeps the destination;
  // a mode change during a move ends it too, so that a click in performance mode changes nothing.
  await scrollTo(page, CUES[2].cuePosition, 300);
  await (async () => {
    const pointOf = async () => (await cueOf(page, LINKED[0]))?.cueDestination?.pagePosition;
    const was = await pointOf();
    const title = await frameBox(page, `#CueBody${LINKED[0]} [data-cue-field=number]`);
    await page.mouse.click(title.cx, title.cy);
    await pageHolds(page, (id) => document.getElementById("iframe").contentDocument.querySelector(`#EditContent${id} .ArrowButton`), LINKED[0], "the cue's editor shows its arrow button");
    await animationsDone(page);
    // The expanded cue lies over its neighbours.
    const layers = await readUntil(() => page.evaluate((ids) => ids.map((id) => getComputedStyle(document.getElementById("iframe").contentDocument.getElementById(`CueBody${id}`)).zIndex), LINKED),
      (z) => JSON.stringify(z) === JSON.stringify(["23", "3", "3"]));
    check(JSON.stringify(layers) === JSON.stringify(["23", "3", "3"]), `the expanded cue is raised over its neighbours (${layers})`);
    const arrowButton = `#EditContent${LINKED[0]} .ArrowButton`;
    const following = () => page.evaluate(() => document.getElementById("iframe").contentDocument.getElementById("cueArrowMarker") !== null);
    const button = await frameBox(page, arrowButton);
    const followingBecomes = (on) => readUntil(following, (f) => f === on);
    await page.mouse.click(button.cx, button.cy);
    const startedByClick = await followingBecomes(true);
    await page.mouse.click(button.cx, button.cy);
    await followingBecomes(false);
    check(startedByClick && !(await following()) && samePoint(await pointOf(), was),
      `a second click on the arrow button ends the move and keeps the destination (${JSON.stringify(await pointOf())})`);
    await page.mouse.click(button.cx, button.cy);
    const startedAgain = await followingBecomes(true);
    await page.keyboard.press("Control+Enter");
    await page.waitForFunction(() => window.wrenfoldState.getShowState().userSettingsByUsername.__default__.viewSettings.showViewMode === "performanceMode", null, { timeout: kActionMs }).catch(() => null);
    const afterMode = await followingBecomes(false);
    await animationsDone(page);
    const elsewhere = await pagePointOnScreen(page, { x: 400, y: 200, page: 3 });
    await page.mouse.click(elsewhere.x, elsewhere.y);
    const kept = await staysFor(async () => samePoint(await pointOf(), was), 500);
    check(startedAgain && !afterMode && kept,
      `a mode change ends the arrow end's move and a click then changes nothing (${startedAgain}, ${afterMode}, ${JSON.stringify(await pointOf())})`);
    await page.keyboard.press("Control+Enter");
    await page.waitForFunction(() => window.wrenfoldState.getShowState().userSettingsByUsername.__default__.viewSettings.showViewMode === "editMode", null, { timeout: kActionMs });
    await animationsDone(page);
  })();

  // Three linked cues selected by their checkboxes (a click, a shift-click), copied, and pasted
  // into the other show.
  await scrollTo(page, CUES[2].cuePosition, 300);
  await (async () => {
    const first = await frameBox(page, `#CueBody${LINKED[0]} input[type=checkbox]`);
    await page.mouse.click(first.cx, first.cy);
    await readUntil(selected, (ids) => ids.includes(LINKED[0]));
    const last = await frameBox(page, `#CueBody${LINKED[2]} input[type=checkbox]`);
    await page.keyboard.down("Shift");
    await page.mouse.click(last.cx, last.cy);
    await page.keyboard.up("Shift");
  })();
  const selection = await readUntil(selected, (ids) => ids.length === 3);
  check(JSON.stringify([...selection].sort()) === JSON.stringify([...LINKED].sort()), `a checkbox click and a shift-click select the three cues (${selection})`);
  // Shift+Up takes the last selected cue back, Shift+Down adds the next one again.
  await page.keyboard.press("Shift+ArrowUp");
  const shrunk = await readUntil(selected, (ids) => ids.length === 2);
  await page.keyboard.press("Shift+ArrowDown");
  const grown = await readUntil(selected, (ids) => ids.length === 3);
  check(shrunk.length === 2 && !shrunk.includes(LINKED[2]) && grown.length === 3 && grown.includes(LINKED[2]), `Shift+Up and Shift+Down step the selection (${shrunk} / ${grown})`);
  // The copy event writes the clipboard as the key is handled.
  await page.keyboard.press("Control+c");

  // A click on a line of the script, or on a blank part of a page, leaves the browser's selection
  // in the viewer's text layer, whose own copy handler writes that (empty) selection: Ctrl+C
  // still copies the selected cues, in edit mode and in performance mode.
  await page.context().grantPermissions(["clipboard-read", "clipboard-write"], { origin: bridge.base });
  const copiedAfterClick = async (where, what) => {
    await page.evaluate(() => navigator.clipboard.writeText("nothing copied"));
    await page.mouse.click(where.x, where.y);
    await page.keyboard.press("Control+c");
    const text = await readUntil(() => page.evaluate(() => navigator.clipboard.readText()), (t) => t !== "nothing copied", 2000);
    let ids = null;
    try {
      ids = JSON.parse(text).map((c) => c.id);
    } catch {
      // not a cue list
    }
    check(JSON.stringify(ids?.sort()) === JSON.stringify([...LINKED].sort()), `${what}: Ctrl+C copies the selected cues (${String(text).slice(0, 80)})`);
  };
  // A word of the script in view, and a blank point of its page (right of the words, above the cues).
  const scriptPoints = () => page.evaluate(() => {
    const frame = document.getElementById("iframe");
    const doc = frame.contentDocument;
    const o = frame.getBoundingClientRect();
    const view = doc.getElementById("viewerContainer").getBoundingClientRect();
    const span = [...doc.querySelectorAll(".textLayer span")].find((e) => {
      const r = e.getBoundingClientRect();
      return e.textContent.trim().length > 3 && r.top > view.top + 40 && r.bottom < view.bottom - 40 && r.width > 20;
    });
    const r = span.getBoundingClientRect();
    const pageBox = span.closest(".page").getBoundingClientRect();
    return { word: { x: o.left + r.left + r.width / 2, y: o.top + r.top + r.height / 2 }, blank: { x: o.left + pageBox.right - 40, y: o.top + r.top + r.height / 2 } };
  });
  const points = await scriptPoints();
  await copiedAfterClick(points.word, "edit mode, after a click on a line of the script");
  await copiedAfterClick(points.blank, "edit mode, after a click on a blank part of a page");
  await page.keyboard.press("Control+Enter");
  await page.waitForFunction(() => window.wrenfoldState.getShowState().userSettingsByUsername.__default__.viewSettings.showViewMode === "performanceMode", null, { timeout: kActionMs });
  await animationsDone(page);
  await copiedAfterClick((await scriptPoints()).word, "performance mode, after a click on a line of the script");
  await page.keyboard.press("Control+Enter");
  await page.waitForFunction(() => window.wrenfoldState.getShowState().userSettingsByUsername.__default__.viewSettings.showViewMode === "editMode", null, { timeout: kActionMs });
  await animationsDone(page);
  check(JSON.stringify((await selected()).sort()) === JSON.stringify([...LINKED].sort()), "the clicks on the script left the three cues selected");
  // A double click on a blank part of a page clears the selection.
  const blank = (await scriptPoints()).blank;
  await page.mouse.dblclick(blank.x, blank.y);
  const cleared = await readUntil(selected, (ids) => ids.length === 0);
  check(cleared.length === 0, `a double click on a blank part of the script clears the selection (${cleared})`);

  const other = await otherOpening;
  await other.page.locator("#MyAppBar").click({ position: { x: 5, y: 5 } });
  await other.page.keyboard.press("Control+v");
  const pasted = await readUntil(() => other.page.evaluate(() => window.wrenfoldState.getShowState().cues), (list) => list.length >= 3);
  const byNumber = Object.fromEntries(pasted.map((c) => [c.cueNumber, c]));
  check(pasted.length === 3 && pasted.every((c) => !LINKED.includes(c.id)), `three cues pasted under new ids (${JSON.stringify(pasted.map((c) => c.id))})`);
  check(byNumber["12"]?.cueDestination?.cueId === byNumber["11"]?.id && byNumber["13"]?.cueDestination?.cueId === byNumber["12"]?.id && byNumber["11"]?.cueDestination?.pagePosition?.page === 3,
    `the pasted cues keep their links among themselves (${JSON.stringify(pasted.map((c) => [c.cueNumber, c.cueDestination]))})`);
  check(other.problems.length === 0, `no page errors in the other show (${other.problems.join("; ")})`);
  check(problems.length === 0, `no page errors (${problems.join("; ")})`);
  await other.page.close();
  await page.close();

  // A show whose pages have two sizes opens with every stored position as it was: saved with no
  // edit, first while the viewer has not yet opened the script and again once it has drawn it
  // and settled, the two files are the same bytes, and their cues are the file's.
  await (async () => {
    const largeLabel = await openShow(largePath);
    let releaseViewer = () => undefined;
    const viewerHeld = new Promise((resolve) => (releaseViewer = resolve));
    const holdViewer = (page) => page.route("**/pdfjs/web/viewer.html*", async (route) => {
      await viewerHeld;
      await route.continue();
    });
    const large = await openBridgedPage(browser, bridge, largeLabel, "/wrenfold.html", { width: 1200, height: 900 }, { beforeLoad: holdViewer, waitUntil: "commit" });
    // Each save replaces the file whole (a new inode); asked again while the page is not yet
    // listening, which may last as long as a page's load.
    const savedBytes = async () => {
      const before = statSync(largePath).ino;
      const done = await within(async () => {
        await menuShortcut(largeLabel, "Save");
        return within(() => statSync(largePath).ino !== before, 1000);
      }, kPageLoadMs);
      return done === null ? null : readFileSync(largePath);
    };
    const early = await savedBytes();
    const earlyScript = early && JSON.parse(early.toString("utf8")).pdf;
    check(earlyScript === largeShow.pdf, `a save made before the viewer has opened the script keeps the script (${String(earlyScript).slice(0, 40)})`);
    releaseViewer();
    await waitReady(large.page);
    await large.page.waitForFunction(() => document.getElementById("iframe").contentWindow.PDFViewerApplication?.pdfViewer?.pagesPromise, null, { timeout: kActionMs });
    await large.page.evaluate(() => document.getElementById("iframe").contentWindow.PDFViewerApplication.pdfViewer.pagesPromise);
    const hiddenOwnerLabel = await readUntil(() => large.page.evaluate((id) => document.getElementById("iframe").contentDocument.querySelector(`#CueDestination${id} .CueDestinationLabel`)?.textContent ?? null, uuid(23)),
      (text) => text === "LX-24");
    check(hiddenOwnerLabel === "LX-24", `a hidden cue's page point carries the label of the visible cue linked to it (${hiddenOwnerLabel})`);
    await animationsDone(large.page);
    const settled = await savedBytes();
    check(early && settled && settled.equals(early), `the untouched show saves the same bytes before and after the viewer opened it (${early?.length} / ${settled?.length} bytes)`);
    const saved = settled ? JSON.parse(settled.toString("utf8")).showFile.cues : [];
    const geometry = (cues) => JSON.stringify(cues.map((c) => [c.id, c.cuePosition, c.cueDestination]).sort());
    check(geometry(saved) === geometry(LARGE), `a show whose pages have two sizes saves its cues unchanged (${geometry(saved)})`);
    check(large.problems.length === 0, `no page errors in the two-sized show (${large.problems.join("; ")})`);
    await large.page.close();
  })();
} catch (error) {
  check(false, `the cue editing run failed: ${error.stack ?? error}`);
} finally {
  await closeRun(browser, [bridge], root);
}
finishChecks();
