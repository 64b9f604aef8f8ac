// The document window's app bar and window events in headless Chromium, bridged into one real
// `wrenfold --headless` on a show with a known script:
// - each popover opens and acts: the flagged list jumps to a cue (and clears a flag with Shift),
//   the warnings list goes to a cue with a duplicate number, the visible categories hide a
//   category's cues, undo and redo take back and restore an edit, go to cue steps through matches;
// - the search finds a word of the script (typed with a straight apostrophe where the script has a
//   curly one) and a cue by its notes;
// - every menu item of the document window that the window answers is chosen in the core's menu
//   bar and reaches its handler; the same events emitted by a page are refused;
// - the performance clock shows the whole time at the window's minimum size, moving nothing as it
//   ticks;
// - screenshots of the bar in edit and performance modes are kept in the build folder.
//
//   node e2e/app_bar_real_core.mjs TEST_BRIDGE WRENFOLD TEMPLATE_SHOW OUT_DIR
import { createRequire } from "node:module";
import { mkdirSync, mkdtempSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { check, finishChecks } from "./checks.mjs";
import { closeRun, cueRecord, launchBrowser, openBridgedPage, reportFailedRun, startCoreBridge, undoStepClosed, viewerReady } from "./test_bridge.mjs";
import { animationsDone, kActionMs, readUntil, sleep, staysFor, within } from "./waits.mjs";

const require = createRequire(import.meta.url);
const { PDFDocument, StandardFonts } = require("pdf-lib");
const [server, wrenfold, templateShow, outDir] = process.argv.slice(2);
mkdirSync(outDir, { recursive: true });
const root = mkdtempSync(join(tmpdir(), "wrenfold-app-bar-"));
const PAGES = 6;
const LABEL = "Document:1-Pdf";

// Page 5 holds the one line the search looks for, with a curly apostrophe.
async function scriptPdf() {
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.Helvetica);
  for (let p = 1; p <= PAGES; p += 1) {
    const page = pdf.addPage([595.28, 841.89]);
    page.drawText(`Page ${p} of the test script.`, { x: 72, y: 780, size: 12, font });
    if (p === 5) page.drawText("JULIET. It is the nightingale\u2019s song, not the lark.", { x: 72, y: 400, size: 12, font });
  }
  return Buffer.from(await pdf.save());
}

const LX = "00000000-0000-4000-8000-000000000101";
const SX = "00000000-0000-4000-8000-000000000102";
const uuid = (n) => `0190a1b2-0000-7000-8000-${String(n).padStart(12, "0")}`;
const flag = (note) => ({ flag: { flagged: true, note } });
function cue(n, number, page, category, extra = {}) {
  return cueRecord({ id: uuid(n), cueNumber: number, cueCategory: category, cuePosition: { x: 20, y: 700 - 40 * n, page }, ...extra });
}
const cues = [
  cue(1, "1", 1, LX),
  cue(2, "2", 2, LX, { cueExtensions: [flag("Check the gel")] }),
  cue(3, "1", 3, SX, { cueNotes: "Thunder rolls" }),
  cue(4, "3", 4, LX),
  // Its flag after a timer: a shift-click in the flagged list clears the flag where it stands.
  cue(5, "3", 6, LX, { cueExtensions: [{ timer: { command: "start", displayTime: null, timerId: "00000000-0000-4000-8000-000000000001" } }, flag(null)] }),
];
const template = JSON.parse(readFileSync(templateShow, "utf8"));
const s = structuredClone(template);
s.showFile.cues = cues;
s.showFile.settings.cueScale = 1;
s.showFile.settings.disabledWarningTypes = [];
const settings = structuredClone(Object.values(s.showFile.userSettingsByUsername)[0]);
settings.viewSettings.cueCategoryVisibility = {};
settings.viewSettings.zoomLevel = 1;
settings.viewSettings.showViewMode = "editMode";
settings.viewSettings.currentWindow = "pdf";
s.showFile.userSettingsByUsername = { __default__: settings };
s.showFile.defaultUsername = null;
s.pdf = (await scriptPdf()).toString("base64");
const showPath = join(root, "Show.wfx");
writeFileSync(showPath, JSON.stringify(s));

const bridge = await startCoreBridge(server, wrenfold, root, { coreArgs: [showPath] });
const browser = await launchBrowser(chromium);
let nextId = 1;
async function until(page, test, arg, what, ms = kActionMs) {
  const held = await page.waitForFunction(test, arg, { timeout: ms, polling: 50 }).then(() => true, () => false);
  check(held, what);
  return held;
}
const ui = (page) => page.getByTestId("window-ui").evaluate((e) => ({ ...e.dataset }));
const uiSays = (page, key, value, what) =>
  until(page, ({ key, value }) => document.querySelector("[data-testid=window-ui]")?.dataset[key] === value, { key, value }, what);
const state = (page, f, arg) => page.evaluate(f, arg);
const cueIds = (page) => state(page, () => window.wrenfoldState.getShowState().cues.map((c) => c.id));
const selection = (page) => state(page, () => Object.values(window.wrenfoldState.getSessionState().selectedCuesEditByUsername ?? {})[0] ?? []);
const scrollTop = (page) => page.evaluate(() => document.getElementById("iframe").contentDocument.getElementById("viewerContainer").scrollTop);
const pageTop = (page, n) =>
  page.evaluate((n) => {
    const doc = document.getElementById("iframe").contentDocument;
    const c = doc.getElementById("viewerContainer");
    return doc.getElementsByClassName("page")[n - 1].getBoundingClientRect().top - c.getBoundingClientRect().top + c.scrollTop;
  }, n);
// Waits until the viewer's scroll position holds over one polling interval. Each wait takes its own
// samples: a position left from an earlier wait would match a scroll that has not started yet.
const settle = async (page) => {
  await page.evaluate(() => delete document.getElementById("iframe").contentDocument.getElementById("viewerContainer").dataset.lastTop);
  await page.waitForFunction(() => {
    const c = document.getElementById("iframe").contentDocument.getElementById("viewerContainer");
    const last = Number(c.dataset.lastTop ?? NaN);
    c.dataset.lastTop = String(c.scrollTop);
    return last === c.scrollTop;
  }, null, { timeout: 5000, polling: 200 }).catch(() => undefined);
};
// Escape closes a popover that holds the focus; one whose focused row went away (a flag cleared
// from the flagged list) is closed as a user would, by a click beside it.
async function closePopovers(page) {
  await page.keyboard.press("Escape");
  for (const backdrop of await page.locator(".MuiPopover-root .MuiBackdrop-root").all()) await backdrop.click({ position: { x: 2, y: 2 }, timeout: 2000 }).catch(() => {});
  await page.locator(".MuiPopover-root").first().waitFor({ state: "detached", timeout: 2000 }).catch(() => {});
}
// A cue's button by its label (its tooltip, the flag's note, names it for assistive technology).
const labelled = (list, text) => list.locator("button").filter({ hasText: new RegExp(`^${text}$`) });

// Chooses the item in the core's menu bar and waits for the core to send its event to the window.
// The bar follows the window's mode a moment after a switch: an item not yet enabled is tried again.
async function chooseMenu(item, event) {
  let sent = null;
  for (let attempt = 0; attempt < 10 && sent?.kind !== "event"; attempt += 1) {
    if (attempt) await sleep(300); // the pace of the retries; each waits for the core's answer
    const before = bridge.seen.length;
    bridge.toCore({ window: LABEL, menu: item.includes(":") ? item : `Document:${item}:${LABEL}` });
    sent = await bridge
      .coreSays((r) => bridge.seen.indexOf(r) >= before && ((r.kind === "event" && r.event === event && r.target === LABEL) || r.kind === "input-error"), `the menu item ${item}`)
      .catch(() => null);
  }
  check(sent?.kind === "event", `the menu item ${item} sends ${event} to the window (${JSON.stringify(sent)})`);
}

const opened = [];
const started = Date.now();
const lap = (what) => console.log(`${((Date.now() - started) / 1000).toFixed(1)} s: ${what}`);
try {
  await bridge.coreReady("ready");
  const doc = await openBridgedPage(browser, bridge, LABEL, "/wrenfold.html", { width: 1280, height: 800 });
  opened.push(doc);
  const { page } = doc;
  // Each action may wait 30 s, as in the other browser tests: on two cores beside a busy loop a
  // screenshot of the whole window took more than 8 s.
  page.setDefaultTimeout(30000);
  await page.locator("#MyAppBar").waitFor({ timeout: kActionMs });
  await viewerReady(page);
  await animationsDone(page);
  await page.screenshot({ path: join(outDir, "app_bar_edit.png") });
  await page.locator("#MyAppBar").screenshot({ path: join(outDir, "app_bar_edit_bar.png") });

  lap("page ready");
  // Flagged cues: a badge of two; a click goes to cue LX 3 on page 6 and closes the list.
  const flagged = page.locator("#FlaggedCuesButton");
  check((await flagged.innerText()).includes("2"), "the flagged button counts the two flagged cues");
  await flagged.click();
  const flaggedList = page.locator("#FlaggedCuesPopover");
  await flaggedList.waitFor({ timeout: kActionMs });
  check((await flaggedList.getByRole("button").allInnerTexts()).join(",") === "LX2,LX3", "the flagged list names LX2 and LX3 in cue order");
  // The row is clicked once the window has been still a moment, as a person reading the list would.
  await settle(page);
  await labelled(flaggedList, "LX3").click();
  // The scroll's end is waited for on page 6, not read at its first still moment: on two starved
  // cores a frame of the smooth scroll came more than a polling interval late, and the scroll was
  // read half-way. It must rest there for half a second.
  const onPage6 = async () => {
    const [at, top6] = [await scrollTop(page), await pageTop(page, 6)];
    return { at, top6, there: at > top6 - 800 && at < top6 + 842 * (1123 / 842) };
  };
  let landed = await onPage6();
  await within(async () => {
    const start = (landed = await onPage6());
    return start.there && staysFor(async () => {
      landed = await onPage6();
      return landed.there && landed.at === start.at;
    }, 500);
  }, kActionMs);
  check(landed.there, `the flagged list goes to LX 3 on page 6 (scroll ${Math.round(landed.at)}, page top ${Math.round(landed.top6)})`);
  check((await flaggedList.count()) === 0, "and closes");
  // A flag with a note opens the cue's flag popover.
  await flagged.click();
  await labelled(flaggedList, "LX2").click();
  await until(page, () => document.getElementById("iframe").contentDocument.querySelector("input[aria-label='Flag note']")?.value === "Check the gel", null, "a flagged cue with a note opens its flag popover");
  // Escape closes the note, and again the cue's editor it opened in.
  await page.keyboard.press("Escape");
  await until(page, () => !document.getElementById("iframe").contentDocument.querySelector("input[aria-label='Flag note']"), null, "Escape closes the flag note");
  await page.keyboard.press("Escape");
  // Shift-click clears the flag.
  await flagged.click();
  await labelled(flaggedList, "LX3").click({ modifiers: ["Shift"] });
  await until(page, (id) => {
    const [timer, cleared] = window.wrenfoldState.getShowState().cues.find((c) => c.id === id).cueExtensions;
    return timer?.timer?.command === "start" && cleared?.flag?.flagged === false && cleared.flag.note === null;
  }, uuid(5), "a shift-click clears the flag of a cue whose flag follows a timer, and leaves the timer");
  await closePopovers(page);

  lap("flagged");
  // Warnings: LX 3 twice; the list goes to the first, and ignoring takes it off the badge.
  const warnings = page.locator("#WarningsButton");
  await until(page, () => /\d/.test(document.getElementById("WarningsButton").innerText), null, "the warnings badge counts the duplicate numbers");
  await warnings.click();
  const warningList = page.locator("#WarningsPopover");
  await warningList.waitFor({ timeout: kActionMs });
  const rows = await warningList.locator("[data-warning-cue]").evaluateAll((e) => e.map((x) => x.dataset.warningCue));
  check(rows.includes(uuid(4)) && rows.includes(uuid(5)), `the warnings list holds both LX 3 cues (${rows})`);
  await warningList.locator(`[data-warning-cue="${uuid(4)}"]`).getByRole("button").first().click();
  await uiSays(page, "warningPopover", uuid(4), "a warnings row goes to its cue and opens its warning popover");
  await warnings.click();
  await warningList.locator(`[data-warning-cue="${uuid(5)}"]`).getByRole("button", { name: /Ignore Warning/ }).click();
  await until(page, (id) => window.wrenfoldState.getShowState().cues.find((c) => c.id === id).ignoredWarningTypes.includes("duplicateCueNumber"), uuid(5), "Ignore Warning writes the ignored type to the show");
  await closePopovers(page);

  lap("warnings");
  // Visible categories: Sound advances to hidden; its cue's body leaves the script.
  const soundBody = () => page.evaluate((id) => !!document.getElementById("iframe").contentDocument.getElementById(`CueBody${id}`), uuid(3));
  await page.locator("#VisibleCuesSelect").click();
  await page.locator(`[data-category-id="${SX}"]`).click();
  await until(page, (sx) => Object.values(window.wrenfoldState.getShowState().userSettingsByUsername)[0].viewSettings.cueCategoryVisibility[sx] === "hidden", SX, "choosing Sound hides it");
  check((await readUntil(soundBody, (drawn) => !drawn)) === false, "the hidden category's cue is no longer drawn");
  await page.keyboard.press("Escape");
  await page.locator("#VisibleCuesSelect").click();
  await page.locator(`[data-category-id="${SX}"]`).click();
  await page.locator(`[data-category-id="${SX}"]`).click();
  await page.keyboard.press("Escape");
  await until(page, (sx) => Object.values(window.wrenfoldState.getShowState().userSettingsByUsername)[0].viewSettings.cueCategoryVisibility[sx] === "visible", SX, "two more choices make it visible again");

  lap("visible");
  // Undo and redo buttons take back and restore an edit.
  await state(page, (id) => window.wrenfoldState.showActions.updateCueDescription(id, "changed"), uuid(1));
  await until(page, () => !document.getElementById("UndoButton").disabled, null, "an edit enables Undo");
  await page.locator("#UndoButton").click();
  await until(page, (id) => window.wrenfoldState.getShowState().cues.find((c) => c.id === id).cueDescription === "", uuid(1), "Undo takes the edit back");
  await page.locator("#RedoButton").click();
  await until(page, (id) => window.wrenfoldState.getShowState().cues.find((c) => c.id === id).cueDescription === "changed", uuid(1), "Redo restores it");

  lap("undo");
  // Go to cue: "LX" names four cues; Enter steps through them.
  await page.locator("#GoToCueButton").click();
  await page.locator("#GoToCueInput").fill("lx");
  await page.keyboard.press("Enter");
  await until(page, () => document.querySelector("[data-testid=go-to-cue-message]")?.textContent === "Match 1 of 4 — press Enter for next", null, "go to cue \"lx\" matches all four LX cues");
  for (let i = 0; i < 3; i += 1) await page.keyboard.press("Enter");
  await until(page, () => document.querySelector("[data-testid=go-to-cue-message]")?.textContent === "Match 4 of 4 — press Enter for first", null, "and steps to the last");
  await page.locator("#GoToCueInput").fill("SX 1");
  await page.keyboard.press("Enter");
  await uiSays(page, "goToCue", "false", "a single match goes there and closes the popover");
  await settle(page);
  const top3 = await pageTop(page, 3);
  check(Math.abs((await scrollTop(page)) - top3) < 800, "SX 1 brings page 3 into view");

  lap("go to cue");
  // Search: the script's curly apostrophe found with a straight one; a cue by its notes.
  await page.locator("#FindButton").click();
  await page.locator("#SearchInput").fill("nightingale's song");
  const results = page.getByTestId("search-results");
  await until(page, () => document.querySelector("[data-testid=search-footer]")?.textContent === "1 result", null, "the script's line is found with a straight apostrophe");
  check((await results.innerText()).includes("Script · Page 5"), "the result names the script's page 5");
  await page.keyboard.press("Enter");
  await settle(page);
  const top5 = await pageTop(page, 5);
  const after = await scrollTop(page);
  check(after > top5 && after < top5 + 842, `Enter scrolls to the line on page 5 (scroll ${Math.round(after)}, page top ${Math.round(top5)})`);
  await page.locator("#SearchInput").fill("thunder");
  await until(page, () => document.querySelector("[data-testid=search-footer]")?.textContent === "1 result", null, "a cue's notes are searched");
  check((await results.innerText()).includes("SX-1 · Page 3"), "the cue result names the cue and its page");
  await page.locator("#SearchInput").fill("zzz");
  await until(page, () => document.querySelector("[data-testid=search-footer]")?.textContent === "No matches", null, "a query without results reads No matches");
  await closePopovers(page);
  await uiSays(page, "search", "false", "Escape closes the search");

  lap("search");
  // Events that only the core sends are refused from a page.
  const post = (event) => bridge.toCore({ window: LABEL, post: JSON.stringify({ kind: "invoke", id: 777000 + nextId++, command: "plugin:event|emit_to", args: { target: LABEL, event, payload: null } }) });
  post("OpenAboutShowFile");
  post("OpenFind");
  const stayedClosed = await staysFor(async () => { const now = await ui(page); return now.modal === "none" && now.search === "false"; }, 600);
  const refused = await ui(page);
  check(stayedClosed, `a page's OpenAboutShowFile and OpenFind are refused (${JSON.stringify(refused)})`);

  lap("refusals");
  // Every menu item the window answers, through the core's menu bar.
  await state(page, (ids) => window.wrenfoldState.editSelectionActions.setSelectedCues(ids), [uuid(1), uuid(2)]);
  await chooseMenu("Settings", "OpenPreferences");
  await uiSays(page, "modal", "settings", "Show File Settings opens the settings dialog");
  await chooseMenu("Settings", "OpenPreferences");
  await uiSays(page, "modal", "none", "and again closes it");
  // A wide window's bar has no settings button: the add-cue column's foot has one.
  const barHasSettings = await page.evaluate(() => document.getElementById("ShowFileSettingsButton") !== null);
  await page.getByRole("button", { name: "Show File Settings" }).click();
  await uiSays(page, "modal", "settings", "the add-cue column's Show File Settings opens the settings dialog");
  check(!barHasSettings, "on a wide window only the add-cue column offers the settings");
  await chooseMenu("Settings", "OpenPreferences");
  await uiSays(page, "modal", "none", "and the menu closes it");
  for (const [item, event, modal] of [["ExportTable", "ExportTable", "exportTable"], ["Merge", "MergeShowFile", "merge"]]) {
    await chooseMenu(item, event);
    await uiSays(page, "modal", modal, `${item} opens ${modal}`);
    await page.keyboard.press("Escape");
    await uiSays(page, "modal", "none", `${modal} closes with Escape`);
  }
  // The PDF export's dialog is not part of this window yet: its modal is asked for, then replaced.
  await chooseMenu("ExportPDF", "ExportPdf");
  await uiSays(page, "modal", "printSettings", "Export PDF asks for the print settings");
  await chooseMenu("AboutShowFile", "OpenAboutShowFile");
  await uiSays(page, "modal", "aboutShowFile", "Show File Summary opens the file summary");
  check((await page.getByTestId("total-cues").innerText()) === "5", "the file summary counts five cues");
  await animationsDone(page, "the dialog has faded in");
  check(await page.getByRole("dialog", { name: "File Summary" }).isVisible(), `the file summary is shown (${JSON.stringify(await ui(page))})`);
  await page.screenshot({ path: join(outDir, "file_summary.png") });
  await page.keyboard.press("Escape");
  await uiSays(page, "modal", "none", "Escape closes it");
  await chooseMenu("GoToCue", "GotoCue");
  await uiSays(page, "goToCue", "true", "Go to Cue opens its popover");
  await chooseMenu("GoToCue", "GotoCue");
  await uiSays(page, "goToCue", "false", "and again closes it");
  await chooseMenu("Find", "OpenFind");
  await uiSays(page, "search", "true", "Find opens the search");
  await closePopovers(page);
  const zoom = () => page.getByTestId("viewer-state").evaluate((e) => Number(e.dataset.zoom));
  const z0 = await zoom();
  await chooseMenu("ZoomIn", "ZoomIn");
  await until(page, (z) => Number(document.querySelector("[data-testid=viewer-state]").dataset.zoom) > z, z0, "Zoom In zooms the script in");
  await chooseMenu("ZoomOut", "ZoomOut");
  await until(page, (z) => Math.abs(Number(document.querySelector("[data-testid=viewer-state]").dataset.zoom) - z) < 1e-6, z0, "Zoom Out zooms back");
  await chooseMenu("SelectAll", "SelectAll");
  await until(page, () => (Object.values(window.wrenfoldState.getSessionState().selectedCuesEditByUsername ?? {})[0] ?? []).length === 5, null, "Select All selects every visible cue");
  await chooseMenu("ClearCueSelection", "ClearCueSelection");
  await until(page, () => (Object.values(window.wrenfoldState.getSessionState().selectedCuesEditByUsername ?? {})[0] ?? []).length === 0, null, "Clear Cue Selection clears it");
  check((await selection(page)).length === 0, "no cue stays selected");
  await state(page, (id) => window.wrenfoldState.showActions.updateCueDescription(id, "menu edit"), uuid(4));
  await undoStepClosed(page); // a separate undo step from the earlier edit
  await chooseMenu("Undo", "Undo");
  await until(page, (id) => window.wrenfoldState.getShowState().cues.find((c) => c.id === id).cueDescription === "", uuid(4), "the Undo item takes the edit back");
  await chooseMenu("Redo", "Redo");
  await until(page, (id) => window.wrenfoldState.getShowState().cues.find((c) => c.id === id).cueDescription === "menu edit", uuid(4), "the Redo item restores it");
  await state(page, (ids) => window.wrenfoldState.editSelectionActions.setSelectedCues(ids), [uuid(1), uuid(2)]);
  await chooseMenu("RenumberCues", "OpenRenumberCues");
  // Waits of 15 s: on two starved cores a dialog's opening or closing took over 5 s.
  await page.locator("#renumberCues").waitFor({ timeout: kActionMs }).then(() => check(true, "Renumber Cues opens the renumber dialog"), () => check(false, "Renumber Cues opens the renumber dialog"));
  await page.keyboard.press("Escape");
  await page.locator("#renumberCues").waitFor({ state: "detached", timeout: kActionMs }).catch(() => undefined);
  await chooseMenu(`RenumberCuesInCategory:1:${LABEL}`, "OpenRenumberCuesInCategory");
  await page.locator("#renumberCues").waitFor({ timeout: kActionMs }).then(() => check(true, "Renumber Cues in a category opens the renumber dialog"), () => check(false, "Renumber Cues in a category opens the renumber dialog"));
  await page.keyboard.press("Escape");
  const before = (await cueIds(page)).length;
  await chooseMenu(`AddCue:1:${LABEL}`, "AddCue");
  await until(page, (n) => window.wrenfoldState.getShowState().cues.length === n + 1, before, "an Add Cue item adds a cue of its category");
  const saved = statSync(showPath).mtimeMs;
  await chooseMenu("Save", "SaveShowFile");
  await until(page, () => document.getElementById("DocumentSnackbar")?.textContent.startsWith("Saved file to "), null, "Save saves and says so");
  check(statSync(showPath).mtimeMs > saved && JSON.parse(readFileSync(showPath, "utf8")).showFile.cues.length === before + 1, "the saved file holds the added cue");
  const savedAs = join(root, "Saved As.wfx");
  await bridge.answer(savedAs);
  await chooseMenu("SaveAs", "SaveAsShowFile");
  if (!(await until(page, (p) => document.getElementById("DocumentSnackbar")?.textContent === "Saved file to " + p, savedAs, "Save As saves to the chosen path"))) {
    console.log(`snackbar: ${await page.locator("#DocumentSnackbar").innerText().catch(() => "none")}`);
    console.log(bridge.seen.filter((r) => r.kind === "dialog" || (r.kind === "event" && /Save/.test(r.event))).slice(-6).map((r) => JSON.stringify(r)).join("\n"));
  }
  // The edit tools shrink away (at most 650 ms, settled 120 ms later) and are then removed. The
  // page watches from its first frame in performance mode until they are gone (10 s at most): on
  // a busy machine the switch can be seen from here only after the shrinking is over, and frames
  // can be too few to catch the width in between, so the running animation's target width is
  // what shows the shrinking.
  await page.evaluate(() => {
    window.editToolWidths = null;
    // The switch is seen as the bar's mode changes (an observer runs right after the change).
    const inPerformance = () => document.getElementById("MyAppBar")?.dataset.mode === "performanceMode";
    const waitForMode = () => {
      const start = performance.now();
      const seen = [];
      const sample = () => {
        const group = document.getElementById("AppBarEditTools")?.closest("[data-app-bar-group]");
        const toZero = group?.getAnimations().some((a) => a.effect?.getKeyframes().at(-1)?.width === "0px") ?? false;
        seen.push(group ? { width: Math.round(group.getBoundingClientRect().width), toZero } : null);
        if (group && performance.now() - start < 10000) requestAnimationFrame(sample);
        else window.editToolWidths = seen;
      };
      sample();
    };
    const observer = new MutationObserver(() => inPerformance() && (observer.disconnect(), waitForMode()));
    observer.observe(document.body, { attributes: true, attributeFilter: ["data-mode"], subtree: true });
  });
  await chooseMenu("ToggleEditPerformanceMode", "ToggleEditPerformanceMode");
  await until(page, () => document.getElementById("MyAppBar")?.dataset.mode === "performanceMode", null, "Toggle Edit/Performance Mode switches to performance mode");
  const samples = await (await page.waitForFunction(() => window.editToolWidths, null, { timeout: 30000 })).jsonValue();
  const shrinking = samples.filter((s) => s !== null);
  check(shrinking.some((s) => s.toZero) && shrinking.every((s, i) => i === 0 || s.width <= shrinking[i - 1].width) && samples.at(-1) === null,
    `the edit tools shrink in width and are then removed (${samples.map((s) => (s ? `${s.width}${s.toZero ? "↓" : ""}` : "-")).join(" ")})`);
  await page.screenshot({ path: join(outDir, "app_bar_performance.png") });
  await page.locator("#MyAppBar").screenshot({ path: join(outDir, "app_bar_performance_bar.png") });
  // Once the bar has settled, the clock shows the whole time beside the other controls, down to
  // the window's minimum size and in customize mode too, and nothing in the bar moves as its
  // digits change (a group grows in over 280 ms at least: a picture taken sooner shows it cut).
  const clockLayout = () => page.evaluate(() => {
    const clock = document.querySelector("[data-testid=performance-clock]");
    if (!clock) return null;
    const c = clock.getBoundingClientRect();
    const group = clock.closest("[data-app-bar-group]");
    const overlapped = [...document.querySelectorAll("#MyAppBar button, #MyAppBar [role=combobox]")]
      .filter((b) => !group.contains(b) && b.getBoundingClientRect().width > 0)
      .filter((b) => { const r = b.getBoundingClientRect(); return r.left < c.right && r.right > c.left; }).length;
    const controls = [...document.querySelectorAll("#MyAppBar button")].map((b) => Math.round(b.getBoundingClientRect().left)).join(",");
    return { text: clock.textContent, whole: clock.scrollWidth <= clock.clientWidth && group.scrollWidth <= group.clientWidth && c.width > 0, overlapped, width: c.width, controls };
  });
  for (const [mode, width, height] of [["performanceMode", 800, 500], ["customizeViewMode", 800, 500], ["performanceMode", 1280, 800]]) {
    await state(page, (m) => window.wrenfoldState.userSettingsActions.setShowViewMode(m), mode);
    await page.setViewportSize({ width, height });
    await until(page, (m) => document.getElementById("MyAppBar")?.dataset.mode === m, mode, `the bar is in ${mode} at ${width} px`);
    // The bar hears the new width in the next frame; its groups then grow or shrink, and a group
    // that shrank is gone at the end.
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    await animationsDone(page, `the bar settles in ${mode} at ${width} px`);
    await until(page, () => !document.querySelector("#MyAppBar [data-app-bar-group=leaving]"), null, `no group of the bar is still leaving in ${mode} at ${width} px`);
    const first = await clockLayout();
    check(/^\d\d:\d\d:\d\d$/.test(first?.text ?? "") && first.whole && first.overlapped === 0,
      `${mode} at ${width} × ${height}: the clock shows the whole time, clear of the other controls (${JSON.stringify(first)})`);
    const next = await readUntil(clockLayout, (l) => l !== null && l.text !== first.text);
    check(next.text !== first.text && next.width === first.width && next.controls === first.controls,
      `${mode} at ${width} px: the next second moves nothing in the bar (${first.text} ${first.width} [${first.controls}], ${next.text} ${next.width} [${next.controls}])`);
    if (width === 800) await page.locator("#MyAppBar").screenshot({ path: join(outDir, `app_bar_${mode}_minimum_bar.png`) });
  }
  await chooseMenu("ToggleEditPerformanceMode", "ToggleEditPerformanceMode");
  await until(page, () => document.getElementById("MyAppBar")?.dataset.mode === "editMode", null, "and back to edit mode");
  await chooseMenu("EditPerformanceLayout", "EditPerformanceLayout");
  await until(page, () => document.getElementById("MyAppBar")?.dataset.mode === "customizeViewMode", null, "Edit Performance Mode Layout switches to customize mode");

  lap("menus");
  // Down to the window's minimum width every control of the bar is whole: inside the bar, and
  // clear of every other control (at 800 px the edit tools were drawn over Go to Cue and Find).
  const barOverlaps = () => page.evaluate(() => {
    const bar = document.getElementById("MyAppBar").getBoundingClientRect();
    const controls = [...document.querySelectorAll("#MyAppBar button, #MyAppBar [role=combobox], #MyAppBar .MuiTypography-root")]
      .map((e) => ({ name: e.getAttribute("aria-label") || e.textContent.trim(), box: e.getBoundingClientRect() }))
      .filter((c) => c.box.width > 0 && !c.name.startsWith("Switch to"));
    const outside = controls.filter((c) => c.box.left < bar.left || c.box.right > bar.right).map((c) => c.name);
    const overlaps = [];
    for (const [i, a] of controls.entries())
      for (const b of controls.slice(i + 1))
        if (a.box.left < b.box.right - 0.5 && b.box.left < a.box.right - 0.5 && !a.name.includes(b.name) && !b.name.includes(a.name)) overlaps.push(`${a.name} / ${b.name}`);
    return { outside, overlaps, count: controls.length };
  });
  for (const [mode, width] of [["editMode", 800], ["editMode", 1000], ["editMode", 1280], ["performanceMode", 1000]]) {
    await state(page, (m) => window.wrenfoldState.userSettingsActions.setShowViewMode(m), mode);
    await page.setViewportSize({ width, height: 600 });
    await until(page, (m) => document.getElementById("MyAppBar")?.dataset.mode === m, mode, `the bar is in ${mode} at ${width} px`);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    await animationsDone(page, `the bar settles in ${mode} at ${width} px`);
    await until(page, () => !document.querySelector("#MyAppBar [data-app-bar-group=leaving]"), null, `no group of the bar is still leaving in ${mode} at ${width} px`);
    const layout = await barOverlaps();
    check(layout.count > 5 && layout.outside.length === 0 && layout.overlaps.length === 0,
      `${mode} at ${width} px: every control of the bar lies inside it, clear of the others (outside: ${layout.outside.join(", ") || "none"}; overlapping: ${layout.overlaps.join(", ") || "none"})`);
    await page.screenshot({ path: join(outDir, `window_${mode}_${width}.png`) });
  }
  await page.setViewportSize({ width: 1280, height: 800 });

  // The narrow bar: two panels side by side, a swipe brings the edit tools.
  await state(page, () => window.wrenfoldState.userSettingsActions.setShowViewMode("editMode"));
  await page.setViewportSize({ width: 520, height: 700 });
  await page.locator("#AppBarPanels").waitFor({ timeout: kActionMs });
  const panels = await page.locator("#AppBarPanels").boundingBox();
  await page.mouse.move(panels.x + panels.width - 20, panels.y + panels.height / 2);
  await page.mouse.down();
  await page.mouse.move(panels.x + 40, panels.y + panels.height / 2, { steps: 6 });
  await page.mouse.up();
  await until(page, () => document.getElementById("AppBarPanels")?.dataset.panel === "1", null, "a swipe to the left brings the edit panel");
  await animationsDone(page, "the panels have slid");
  await page.locator("#MyAppBar").screenshot({ path: join(outDir, "app_bar_narrow_edit_panel.png") });

  lap("narrow bar");
  // Saved, so that the core quits without asking about unsaved changes.
  await chooseMenu("Save", "SaveShowFile");
  await bridge.coreSays((r) => r.kind === "event" && r.event === "SaveSuccess" && bridge.seen.filter((x) => x.event === "SaveSuccess").length >= 3, "the last save", 8000).catch(() => undefined);
  check(doc.problems.length === 0, `no page errors (${doc.problems.join(" | ")})`);
} catch (error) {
  await reportFailedRun(error, browser, outDir, opened);
} finally {
  await closeRun(browser, [bridge], root);
}
finishChecks();
