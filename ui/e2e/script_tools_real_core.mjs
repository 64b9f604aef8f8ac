// The stage manager's tools over the script in headless Chromium, its bridge carried into the
// real core (`wrenfold --headless`), on real shows over a three-page PDF made with pdf-lib, all by
// real pointer and key events:
// - annotating: a tool of the viewer puts the window in annotation mode with the dim overlay; a
//   stroke drawn on the script is undone and redone by the window's keys, and saved into the show's
//   PDF; a press outside the script, Escape, a dialog and a mode change each end the tool;
// - pasting cues whose category this show lacks: "Choose Cue Category" gives them the chosen
//   category (or pastes nothing on Cancel), says which timers are missing, and undo takes the
//   paste back in one step;
// - the flag and warning popovers over a cue, opened from the app bar's lists;
// - notes typed into a cue faster than a slowed page takes them, the click away queued behind the
//   keys: every key reaches the show in order and none reaches the script;
// - a page number typed into the viewer's toolbar and Enter go there, in edit and performance mode.
//
//   node e2e/script_tools_real_core.mjs TEST_BRIDGE WRENFOLD TEMPLATE_SHOW OUT_DIR
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { check, finishChecks } from "./checks.mjs";
import { editingShow, F, frameBox, menuShortcut as menuKey } from "./editing_shows.mjs";
import { animationsDone, kActionMs, readUntil, staysFor } from "./waits.mjs";
import { closeRun, cueRecord, launchBrowser, openBridgedPage, openShowWindow, reportFailedRun, startCoreBridge, viewerReady } from "./test_bridge.mjs";

const require = createRequire(import.meta.url);
const { PDFDocument, PDFName, StandardFonts } = require("pdf-lib");
const [server, wrenfold, templateShow, outDir] = process.argv.slice(2);
const root = mkdtempSync(join(tmpdir(), "wrenfold-script-tools-"));
mkdirSync(outDir, { recursive: true });

async function scriptPdf() {
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.Helvetica);
  for (let p = 1; p <= 3; p += 1) {
    const page = pdf.addPage([595.28, 841.89]);
    page.drawText(`Page ${p} of the prompt script.`, { x: 72, y: 790, size: 12, font });
    page.drawText("ROMEO. But soft, what light through yonder window breaks?", { x: 72, y: 500, size: 12, font });
  }
  return Buffer.from(await pdf.save());
}

const LX = "00000000-0000-4000-8000-000000000101";
const SX = "00000000-0000-4000-8000-000000000102";
const PYRO = "0190a1b2-0000-7000-8000-0000000000f1";
const ACT_TIMER = "0190a1b2-0000-7000-8000-0000000000f2";
const uuid = (n) => `0190a1b2-0000-7000-8000-${String(n).padStart(12, "0")}`;
const cue = (n, number, category, y, extra = {}) => cueRecord({ id: uuid(n), cueNumber: number, cueCategory: category, cuePosition: { x: 20, y, page: 1 }, ...extra });
const CUES = [
  cue(1, "1", LX, 760, { cueExtensions: [{ flag: { flagged: true, note: "Check the gel" } }] }),
  cue(2, "3", LX, 690),
  cue(3, "3", LX, 620),
  cue(4, "7", PYRO, 550, { cueExtensions: [{ timer: { command: "start", displayTime: null, timerId: ACT_TIMER } }] }),
  cue(5, "8", LX, 480, { cueNotes: "" }),
];

const template = JSON.parse(readFileSync(templateShow, "utf8"));
// The editing show, with every warning on, numbers shared across categories and, with `pyro`,
// a category and a timer the other show lacks.
const show = (pdf, cues, { pyro }) =>
  editingShow(template, pdf, cues, (file) => {
    file.settings.disabledWarningTypes = [];
    file.settings.independantNumbersForCueCategories = false;
    if (pyro) {
      file.cueCategories.push({ ...structuredClone(file.cueCategories[0]), id: PYRO, fullName: "Pyrotechnics", shortHand: "PY", color: "#e53935", defaultCueExtensions: [] });
      file.settings.timers.push({ ...structuredClone(file.settings.timers[0]), id: ACT_TIMER, name: "Act timer", color: "#00897b" });
    }
  });
const pdfBytes = await scriptPdf();
const toolsPath = join(root, "Tools.wfx");
writeFileSync(toolsPath, show(pdfBytes, CUES, { pyro: true }));
const otherPath = join(root, "Other.wfx");
writeFileSync(otherPath, show(pdfBytes, [], { pyro: false }));

const bridge = await startCoreBridge(server, wrenfold, root, {});
const browser = await launchBrowser(chromium);
const opened = new Set();
const pages = [];

// Waits (polling on a timer) until `test` holds in the page; answers whether it came.
const until = (page, test, arg = null, ms = kActionMs) => page.waitForFunction(test, arg, { timeout: ms }).then(() => true, () => false);
const uiState = (page) => page.evaluate(() => ({ ...document.querySelector("[data-testid=window-ui]").dataset }));
const interactionIs = (page, mode) => until(page, (m) => document.querySelector("[data-testid=window-ui]").dataset.interaction === m, mode);
const showCues = (page) => page.evaluate(() => window.wrenfoldState.getShowState().cues);
const editorMode = (page) => page.evaluate(() => document.getElementById("iframe").contentWindow.PDFViewerApplication.pdfViewer.annotationEditorMode);
const inkStrokes = (page) => page.evaluate(() => document.getElementById("iframe").contentDocument.querySelectorAll(".inkEditor").length);

// A point of page 1 of the script (points, y up from the bottom) in the page's coordinates.
function scriptPoint(page, x, y) {
  return page.evaluate(({ x, y, F }) => {
    const frame = document.getElementById("iframe");
    const box = frame.contentDocument.querySelectorAll("#viewer .page")[0].getBoundingClientRect();
    const zoom = Number(document.querySelector("[data-testid=viewer-state]").dataset.zoom);
    const height = (box.height - 18) / zoom / F;
    const offset = frame.getBoundingClientRect();
    return { x: offset.left + box.left + 9 + x * F * zoom, y: offset.top + box.top + 9 + (height - y) * F * zoom };
  }, { x, y, F });
}
// Waits until the script has stopped scrolling (a go to a cue scrolls smoothly).
async function scrollSettled(page) {
  await page.evaluate(() => delete document.getElementById("iframe").contentDocument.getElementById("viewerContainer").dataset.lastTop);
  return until(page, () => {
    const view = document.getElementById("iframe").contentDocument.getElementById("viewerContainer");
    const last = Number(view.dataset.lastTop ?? NaN);
    view.dataset.lastTop = String(view.scrollTop);
    return last === view.scrollTop;
  });
}
async function chooseTool(page, button) {
  const box = await frameBox(page, `#${button}`);
  await page.mouse.click(box.cx, box.cy);
  return interactionIs(page, "pdfAnnotation");
}
async function strokeOnScript(page, from, to) {
  const a = await scriptPoint(page, from.x, from.y);
  const b = await scriptPoint(page, to.x, to.y);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y, { steps: 10 });
  await page.mouse.up();
}

async function openShow(path, viewport) {
  const label = await openShowWindow(bridge, path, opened, check);
  const opening = await openBridgedPage(browser, bridge, label, "/wrenfold.html", viewport);
  pages.push(opening);
  await viewerReady(opening.page);
  await opening.page.locator("#MyAppBar").waitFor({ timeout: kActionMs });
  return { label, ...opening };
}

try {
  await bridge.coreReady();
  const tools = await openShow(toolsPath, { width: 1400, height: 1000 });
  const { page, label } = tools;
  await page.getByRole("button", { name: "Add Lighting Cue" }).waitFor({ timeout: kActionMs });

  // Annotating: the viewer's Draw tool puts the window in annotation mode, dimmed around the script.
  check(await chooseTool(page, "editorInkButton"), "the viewer's Draw tool puts the window in annotation mode");
  check(await until(page, () => getComputedStyle(document.getElementById("dimOverlay")).opacity === "1"), "the window is dimmed around the script while annotating");
  await strokeOnScript(page, { x: 100, y: 300 }, { x: 300, y: 260 });
  check(await until(page, () => !!document.getElementById("iframe").contentDocument.querySelector("#viewer .page svg.draw path[d*=\"M\"]")), "a stroke drawn on the script shows on it");
  await page.screenshot({ path: join(outDir, "script_tools_annotating.png") });
  // The Draw button again ends the tool: the strokes become an annotation of the page.
  const draw = await frameBox(page, "#editorInkButton");
  await page.mouse.click(draw.cx, draw.cy);
  check(await interactionIs(page, "none"), "the Draw button pressed again ends annotating");
  check(await until(page, () => document.getElementById("iframe").contentDocument.querySelectorAll(".inkEditor").length === 1), `the stroke is an annotation of the page (${await inkStrokes(page)})`);
  // The window's undo takes the annotation back and redo makes it again, the focus in the script.
  await page.keyboard.press("Control+z");
  check(await until(page, () => document.getElementById("iframe").contentDocument.querySelectorAll(".inkEditor").length === 0), `Ctrl+Z takes the annotation back (${await inkStrokes(page)})`);
  await page.keyboard.press("Control+Shift+z");
  check(await until(page, () => document.getElementById("iframe").contentDocument.querySelectorAll(".inkEditor").length === 1), `Ctrl+Shift+Z makes it again (${await inkStrokes(page)})`);
  check(await chooseTool(page, "editorInkButton"), "the Draw tool again");
  // A press on the app bar, outside the script, ends the tool and the dim.
  await page.locator("#MyAppBar").click({ position: { x: 300, y: 5 } });
  check(await interactionIs(page, "none"), "a press outside the script ends annotating");
  check((await editorMode(page)) === 0 && (await until(page, () => getComputedStyle(document.getElementById("dimOverlay")).opacity === "0")), `and switches the viewer's tool off and the dim (mode ${await editorMode(page)})`);
  // Escape ends it too, and so does a dialog opened meanwhile, and a switch to performance mode.
  check(await chooseTool(page, "editorFreeTextButton"), "the Text tool annotates again");
  await page.keyboard.press("Escape");
  check(await interactionIs(page, "none") && (await editorMode(page)) === 0, "Escape ends annotating");
  check(await chooseTool(page, "editorInkButton"), "the Draw tool once more");
  await menuKey(bridge, label, "AboutShowFile");
  check(await until(page, () => document.querySelector("[data-testid=window-ui]").dataset.modal === "aboutShowFile"), "the file summary opens");
  check(await interactionIs(page, "none") && (await until(page, () => document.getElementById("iframe").contentWindow.PDFViewerApplication.pdfViewer.annotationEditorMode === 0)),
    "a dialog opened while annotating switches the tool off");
  await page.keyboard.press("Escape");
  check(await until(page, () => document.querySelector("[data-testid=window-ui]").dataset.modal === "none" && !document.querySelector(".MuiDialog-root")), "Escape closes the file summary");
  check(await chooseTool(page, "editorInkButton"), "the Draw tool again after the dialog");
  await page.keyboard.press("Control+Enter");
  check(await until(page, () => window.wrenfoldState.getShowState().userSettingsByUsername.__default__.viewSettings.showViewMode === "performanceMode"), "Ctrl+Enter switches to performance mode");
  check(await interactionIs(page, "none") && (await until(page, () => document.getElementById("iframe").contentWindow.PDFViewerApplication.pdfViewer.annotationEditorMode === 0)),
    "performance mode switches the tool off");
  await page.keyboard.press("Control+Enter");
  await until(page, () => window.wrenfoldState.getShowState().userSettingsByUsername.__default__.viewSettings.showViewMode === "editMode");
  // The stroke is saved into the show's PDF.
  const written = readFileSync(toolsPath, "utf8");
  await menuKey(bridge, label, "Save");
  const deadline = Date.now() + 15000;
  while (readFileSync(toolsPath, "utf8") === written && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
  const savedPdf = await PDFDocument.load(Buffer.from(JSON.parse(readFileSync(toolsPath, "utf8")).pdf, "base64"));
  const annots = savedPdf.getPage(0).node.lookup(PDFName.of("Annots"));
  const subtypes = annots ? annots.asArray().map((ref) => String(savedPdf.context.lookup(ref).get(PDFName.of("Subtype")))) : [];
  check(JSON.stringify(subtypes) === JSON.stringify(["/Ink"]), `the saved show's PDF holds the stroke on page 1 (${subtypes})`);

  // Pasting cues of a category the other show lacks: PY-7 (on the "Act timer" timer) and LX-8.
  for (const n of [4, 5]) {
    const box = await frameBox(page, `#CueBody${uuid(n)} input[type=checkbox]`);
    await page.mouse.click(box.cx, box.cy);
  }
  check(await until(page, (ids) => JSON.stringify([...window.wrenfoldState.editSelectionActions.getSelectedCues()].sort()) === JSON.stringify(ids), [uuid(4), uuid(5)]), "the two cues are selected by their checkboxes");
  await page.keyboard.press("Control+c");
  const other = await openShow(otherPath, { width: 1200, height: 900 });
  const pasteInOther = async () => {
    await other.page.locator("#MyAppBar").click({ position: { x: 300, y: 5 } });
    await other.page.keyboard.press("Control+v");
    return until(other.page, () => document.querySelector("[data-testid=window-ui]").dataset.modal === "pasteCues");
  };
  check(await pasteInOther(), "a paste of a category the show lacks asks for one");
  const dialog = other.page.getByRole("dialog");
  check((await dialog.innerText()).includes("Choose Cue Category") && (await dialog.innerText()).includes("Couldn't find the cue category for one or more of your pasted cues. Please select a category for any unmatched cues. :"),
    "the dialog is \"Choose Cue Category\" with its explanation");
  const choices = await dialog.getByRole("radio").evaluateAll((radios) => radios.map((r) => [r.closest("label").innerText, r.checked]));
  check(JSON.stringify(choices) === JSON.stringify([["Lighting", true], ["Sound", false]]), `one choice per category, the first chosen (${JSON.stringify(choices)})`);
  await dialog.getByRole("button", { name: "Cancel" }).click();
  check(await until(other.page, () => document.querySelector("[data-testid=window-ui]").dataset.modal === "none") && (await showCues(other.page)).length === 0, "Cancel pastes nothing");
  check(await pasteInOther(), "the paste asks again");
  await other.page.keyboard.press("ArrowDown");
  await animationsDone(other.page, "the category dialog's fade-in ends");
  await other.page.screenshot({ path: join(outDir, "script_tools_paste_category.png") });
  await other.page.keyboard.press("Enter");
  check(await until(other.page, () => window.wrenfoldState.getShowState().cues.length === 2), "Enter pastes both cues");
  const pasted = new Map((await showCues(other.page)).map((c) => [c.cueNumber, c]));
  check(pasted.get("7")?.cueCategory === SX && pasted.get("8")?.cueCategory === LX, `the unmatched cue joins the chosen Sound, the other keeps Lighting (${[...pasted.values()].map((c) => c.cueCategory)})`);
  check(pasted.get("7")?.cueExtensions.length === 0, "the timer command on a timer this show lacks is left out");
  const selectedAfter = await other.page.evaluate(() => [...window.wrenfoldState.editSelectionActions.getSelectedCues()].sort());
  check(JSON.stringify(selectedAfter) === JSON.stringify([...pasted.values()].map((c) => c.id).sort()), "the pasted cues are selected");
  check(await until(other.page, () => [...document.querySelectorAll(".MuiSnackbar-root")].some((e) => e.innerText.includes("Couldn't find the timer Act timer in this document."))), "the missing timer is told, with its full stop");
  await until(other.page, () => !document.querySelector(".MuiDialog-root"));
  await other.page.screenshot({ path: join(outDir, "script_tools_pasted.png") });
  await other.page.locator("#MyAppBar").click({ position: { x: 300, y: 5 } });
  await other.page.keyboard.press("Control+z");
  check(await until(other.page, () => window.wrenfoldState.getShowState().cues.length === 0), "one undo takes the whole paste back");
  check(other.problems.length === 0, `no page errors in the other show (${other.problems.join("; ")})`);

  // The flag popover: the flagged cues list goes to LX-1 and opens its note on the cue.
  await page.bringToFront();
  await page.keyboard.press("Escape");
  await page.locator("#FlaggedCuesButton").click();
  await page.locator("#FlaggedCuesPopover button").filter({ hasText: /^LX1$/ }).click();
  const noteOpen = await until(page, () => document.getElementById("iframe").contentDocument.querySelector("input[aria-label='Flag note']")?.value === "Check the gel");
  check(noteOpen, "the flagged cues list opens the cue's flag note popover with its note");
  const noteNearCue = await page.evaluate((id) => {
    const doc = document.getElementById("iframe").contentDocument;
    const field = doc.querySelector("input[aria-label='Flag note']")?.getBoundingClientRect();
    const body = doc.getElementById(`CueBody${id}`)?.getBoundingClientRect();
    return !!field && !!body && field.top >= body.top && field.top - body.bottom < 80 && field.left < body.right;
  }, uuid(1));
  check(noteNearCue, "the note popover opens at the cue");
  check((await uiState(page)).flagPopover === "", "the request is taken");
  await until(page, () => !document.querySelector(".MuiPopover-root"));
  await page.screenshot({ path: join(outDir, "script_tools_flag_popover.png") });
  await page.keyboard.press("Escape");
  check(await until(page, () => !document.getElementById("iframe").contentDocument.querySelector("input[aria-label='Flag note']")), "Escape closes the note");
  await page.keyboard.press("Escape");

  // The warning popover: a warnings row goes to LX-3 and shows its warning above it.
  const warningPopover = (id) => page.evaluate((cueId) => document.getElementById("iframe").contentDocument.querySelector(`[data-warning-popover="${cueId}"]`)?.innerText ?? null, id);
  const openWarning = async () => {
    await page.locator("#WarningsButton").click();
    await page.locator(`#WarningsPopover [data-warning-cue="${uuid(2)}"]`).getByRole("button").first().click();
    return until(page, (id) => !!document.getElementById("iframe").contentDocument.querySelector(`[data-warning-popover="${id}"]`), uuid(2));
  };
  check(await openWarning(), "a warnings row opens the cue's warning popover");
  check((await warningPopover(uuid(2))) === "Duplicate cue number with LX3 on Page 1", `it says what is wrong (${JSON.stringify(await warningPopover(uuid(2)))})`);
  const above = await page.evaluate((id) => {
    const doc = document.getElementById("iframe").contentDocument;
    const box = doc.querySelector(`[data-warning-popover="${id}"]`).getBoundingClientRect();
    const shape = doc.querySelector(`[data-cue-shape-id="${id}"]`).getBoundingClientRect();
    const style = getComputedStyle(doc.querySelector(`[data-warning-popover="${id}"]`));
    return { above: box.bottom <= shape.top, width: box.width, background: style.backgroundColor, color: style.color, size: style.fontSize };
  }, uuid(2));
  check(above.above && above.width <= 280 && above.background === "rgba(15, 23, 42, 0.95)" && above.color === "rgb(255, 255, 255)" && above.size === "12px",
    `the popover is a dark box above the cue (${JSON.stringify(above)})`);
  await until(page, () => !document.querySelector(".MuiPopover-root"));
  await page.screenshot({ path: join(outDir, "script_tools_warning_popover.png") });
  // A press on the popover itself (to read or select its text) keeps it open.
  const onPopover = await frameBox(page, `[data-warning-popover="${uuid(2)}"]`);
  await page.mouse.click(onPopover.cx, onPopover.cy);
  check(await staysFor(async () => (await warningPopover(uuid(2))) !== null, 500), "a press on the popover keeps it open");
  await page.keyboard.press("Escape");
  check(await until(page, (id) => !document.getElementById("iframe").contentDocument.querySelector(`[data-warning-popover="${id}"]`), uuid(2)), "Escape closes it");
  // In the table view the popover stands by the cue's row, over the table.
  await page.locator("#ViewSwitchButton").click();
  check(await until(page, (id) => !!document.getElementById(`TableViewRow${id}`), uuid(2)), "the table view shows LX-3's row");
  const tablePopover = (id) => page.evaluate((cueId) => {
    const popover = document.querySelector(`[role=tooltip][data-warning-popover="${cueId}"]`);
    const row = document.getElementById(`TableViewRow${cueId}`);
    const view = document.getElementById("TableViewScrollView");
    if (!popover || !row) return null;
    const [box, rowBox, viewBox] = [popover, row, view].map((e) => e.getBoundingClientRect());
    const onTop = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2)?.closest("[data-warning-popover]") === popover;
    const byRow = box.bottom <= rowBox.top + 1 || box.top >= rowBox.bottom - 1;
    const near = Math.min(Math.abs(box.bottom - rowBox.top), Math.abs(box.top - rowBox.bottom)) <= 12;
    const inView = box.top >= viewBox.top && box.bottom <= viewBox.bottom;
    return { text: popover.innerText, byRow, near, inView, onTop, background: getComputedStyle(popover).backgroundColor };
  }, id);
  await page.locator("#WarningsButton").click();
  await page.locator(`#WarningsPopover [data-warning-cue="${uuid(2)}"]`).getByRole("button").first().click();
  const inTable = await readUntil(() => tablePopover(uuid(2)), (p) => p !== null && p.onTop);
  check(inTable?.text === "Duplicate cue number with LX3 on Page 1" && inTable.byRow && inTable.near && inTable.inView && inTable.onTop && inTable.background === "rgba(15, 23, 42, 0.95)",
    `a warnings row opens the cue's warning popover by its row in the table view (${JSON.stringify(inTable)})`);
  await until(page, () => !document.querySelector(".MuiPopover-root"));
  await page.screenshot({ path: join(outDir, "script_tools_table_warning_popover.png") });
  await page.keyboard.press("Escape");
  check(await until(page, (id) => !document.querySelector(`[role=tooltip][data-warning-popover="${id}"]`), uuid(2)), "Escape closes it in the table view");
  await page.locator("#ViewSwitchButton").click();
  check(await until(page, (id) => !document.getElementById(`TableViewRow${id}`), uuid(2)), "back in the script view");
  await scrollSettled(page);

  // Open again, then the other LX-3 is renumbered (as another window would): no warning is left,
  // and the popover closes by itself.
  check(await openWarning(), "the warning popover opens again");
  await page.evaluate((id) => window.wrenfoldState.showActions.updateCueNumber(id, "4"), uuid(3));
  check(await until(page, (id) => !document.getElementById("iframe").contentDocument.querySelector(`[data-warning-popover="${id}"]`) && document.querySelector("[data-testid=window-ui]").dataset.warningPopover === "", uuid(2)),
    "the popover closes when its warnings are gone");

  // Notes typed faster than a slowed page takes them, then a click away before it has caught up:
  // the keys and the click are queued together, as a quick typist's are.
  await (async () => {
    await until(page, () => !document.querySelector(".MuiPopover-root"));
    await scrollSettled(page);
    const number = await frameBox(page, `#CueBody${uuid(5)} [data-cue-field=number]`);
    await page.mouse.click(number.cx, number.cy);
    const notesField = `#CueNotesField${uuid(5)}`;
    check(await until(page, (s) => !!document.getElementById("iframe").contentDocument.querySelector(s), notesField), "LX-8 opens for editing");
    const field = await frameBox(page, notesField);
    await page.mouse.click(field.cx, field.cy);
    const scrolled = () => page.evaluate(() => document.getElementById("iframe").contentDocument.getElementById("viewerContainer").scrollTop);
    const scrollBefore = await scrolled();
    const away = await scriptPoint(page, 300, 120);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send("Emulation.setCPUThrottlingRate", { rate: 20 });
    const typed = "(Wagnerian) and then some ";
    const sends = [];
    for (const ch of typed) {
      const code = ch === " " ? { code: "Space", windowsVirtualKeyCode: 32 } : {};
      sends.push(cdp.send("Input.dispatchKeyEvent", { type: "keyDown", key: ch, text: ch, unmodifiedText: ch, ...code }));
      sends.push(cdp.send("Input.dispatchKeyEvent", { type: "keyUp", key: ch, ...code }));
    }
    sends.push(cdp.send("Input.dispatchMouseEvent", { type: "mousePressed", x: away.x, y: away.y, button: "left", clickCount: 1 }));
    sends.push(cdp.send("Input.dispatchMouseEvent", { type: "mouseReleased", x: away.x, y: away.y, button: "left", clickCount: 1 }));
    await Promise.all(sends);
    await cdp.send("Emulation.setCPUThrottlingRate", { rate: 1 });
    const reached = await until(page, ({ id, text }) => window.wrenfoldState.getShowState().cues.find((c) => c.id === id)?.cueNotes === text, { id: uuid(5), text: typed });
    const notes = (await showCues(page)).find((c) => c.id === uuid(5))?.cueNotes;
    check(reached, `every key typed fast reaches the notes in order (${JSON.stringify(notes)})`);
    check(Math.abs((await scrolled()) - scrollBefore) < 1, `no typed key reaches the script (${scrollBefore} -> ${await scrolled()})`);
    await cdp.detach();
  })();

  // A page number typed into the viewer's toolbar and Enter go to that page, in either mode.
  for (const [mode, pageNumber] of [["editMode", "3"], ["performanceMode", "2"]]) {
    if (mode === "performanceMode") {
      await page.locator("#MyAppBar").click({ position: { x: 300, y: 5 } });
      await page.keyboard.press("Control+Enter");
      await until(page, () => window.wrenfoldState.getShowState().userSettingsByUsername.__default__.viewSettings.showViewMode === "performanceMode");
    }
    const field = await frameBox(page, "#pageNumber");
    await page.mouse.dblclick(field.cx, field.cy);
    await page.keyboard.press("Control+a");
    await page.keyboard.type(pageNumber);
    await page.keyboard.press("Enter");
    check(await until(page, (n) => document.querySelector("[data-testid=viewer-state]").dataset.page === n, pageNumber), `${mode}: a page number typed and Enter go to page ${pageNumber} (${await page.evaluate(() => document.querySelector("[data-testid=viewer-state]").dataset.page)})`);
  }
  check(tools.problems.length === 0, `no page errors (${tools.problems.join("; ")})`);
} catch (error) {
  await reportFailedRun(error, browser, outDir, pages);
} finally {
  await closeRun(browser, [bridge], root);
}
finishChecks();
