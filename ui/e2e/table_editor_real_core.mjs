// Editing cues in the document window in headless Chromium, its bridge carried into the real
// core (`wrenfold --headless`), one browser and one core for every case, on a real show with a
// three-page PDF made with pdf-lib:
// - the expanded editor of a cue body adds an OSC message and a timer extension, edits the OSC
//   text, and the core's show document holds them; the limits hold (one timer per timer);
// - the table view lists the rows in cue order, edits a cue's number and notes into the core's
//   show; a selection made in the script shows in the table and one made in the table in the
//   script;
// - saving, then opening the saved file as a new document, gives the show that was saved;
// - a show of 2,000 cues keeps at most a screenful of rows mounted.
//
//   node e2e/table_editor_real_core.mjs TEST_BRIDGE WRENFOLD WFTOOL TEMPLATE_SHOW OUT_DIR
import { execFileSync } from "node:child_process";
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { check, finishChecks } from "./checks.mjs";
import { closeRun, cueRecord, launchBrowser, openBridgedPage, reportFailedRun, startCoreBridge, viewerReady } from "./test_bridge.mjs";
import { animationsDone, kActionMs, pageHolds, readUntil, waitForValue, within } from "./waits.mjs";

const require = createRequire(import.meta.url);
const { PDFDocument, StandardFonts } = require("pdf-lib");
const [server, wrenfold, wftool, templateShow, outDir] = process.argv.slice(2);
const root = mkdtempSync(join(tmpdir(), "wrenfold-table-editor-"));
mkdirSync(outDir, { recursive: true });

async function scriptPdf(pages) {
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.Helvetica);
  for (let p = 1; p <= pages; p += 1) {
    const page = pdf.addPage([595.28, 841.89]);
    page.drawText(`Page ${p} of the test script.`, { x: 72, y: 780, size: 12, font });
  }
  return Buffer.from(await pdf.save());
}

const template = JSON.parse(readFileSync(templateShow, "utf8"));
const LX = "00000000-0000-4000-8000-000000000101";
const SX = "00000000-0000-4000-8000-000000000102";
const DESTINATION = "00000000-0000-4000-8000-000000000002";
const uuid = (n) => `0190a1b2-0000-7000-8000-${String(n).padStart(12, "0")}`;
const cue = (n, x, y, page, category = LX) => cueRecord({ id: uuid(n), cueNumber: String(n), cueCategory: category, cuePosition: { x, y, page } });

function showText(cues, pdf, currentWindow) {
  const s = structuredClone(template);
  const file = s.showFile;
  file.cues = cues;
  file.settings.networkDestinations = [{ id: DESTINATION, name: "Desk", ipAddress: "127.0.0.1", port: 53999 }];
  file.settings.cueScale = 1;
  const settings = structuredClone(Object.values(file.userSettingsByUsername)[0]);
  settings.viewSettings.cueCategoryVisibility = {};
  settings.viewSettings.zoomLevel = 1;
  settings.viewSettings.showViewMode = "editMode";
  settings.viewSettings.currentWindow = currentWindow;
  settings.viewSettings.tableViewOptions = { zoomLevel: 1, columnWidths: {} };
  file.userSettingsByUsername = { __default__: settings };
  file.defaultUsername = null;
  s.pdf = pdf.toString("base64");
  return JSON.stringify(s);
}
// Stored out of cue order: the table must sort them.
const cues = [cue(4, 20, 300, 2, SX), cue(1, 20, 700, 1), cue(3, 20, 640, 2), cue(2, 20, 500, 1, SX), cue(5, 20, 400, 3)];
const cueOrder = [1, 2, 3, 4, 5].map(uuid);
const showPath = join(root, "Edit.wfx");
writeFileSync(showPath, showText(cues, await scriptPdf(3), "pdf"));
const bigPath = join(root, "Big.wfx");
writeFileSync(bigPath, showText(Array.from({ length: 2000 }, (_, i) => cue(1000 + i, 20, 800 - (i % 20) * 40, 1 + Math.floor(i / 20))), await scriptPdf(100), "table"));

const bridge = await startCoreBridge(server, wrenfold, root, {});
const browser = await launchBrowser(chromium);
let callId = 700000;
const opened = new Set();
async function call(label, command, args = {}) {
  const id = ++callId;
  bridge.toCore({ window: label, command, args, id });
  return bridge.coreSays((r) => r.kind === "result" && r.id === id, `the answer to ${command}`, 30000);
}
async function openShow(path) {
  const result = await call("Welcome", "new_window_with_file", { file: path });
  check(result.ok, `the core opens ${path} (${JSON.stringify(result.error ?? null)})`);
  const created = await bridge.coreSays((r) => r.kind === "window" && r.op === "create" && /^Document:\d+-Pdf$/.test(r.label) && !opened.has(r.label), "a document window");
  opened.add(created.label);
  return created.label;
}
const coreShow = async (label) => (await call(label, "get_crdt_root_state_command", { docKind: "show" })).value ?? {};
// Polls the core's show document until `test` holds of it (the pages send their edits batched).
async function coreHolds(label, test, what) {
  const last = await readUntil(() => coreShow(label), test);
  check(test(last), test(last) ? what : `${what} (${JSON.stringify(last?.cues?.slice?.(0, 2) ?? last).slice(0, 400)})`);
}
const frameOf = (page) => page.frameLocator("#iframe");
const stateCue = (page, id) => page.evaluate((i) => window.wrenfoldState.getShowState().cues.find((c) => c.id === i), id);
const selected = (page) => page.evaluate(() => window.wrenfoldState.editSelectionActions.getSelectedCues());
const kinds = (c) => (c?.cueExtensions ?? []).map((e) => Object.keys(e).find((k) => ["flag", "timer", "osc", "clock"].includes(k)));
// Ready, with every cue body of the show drawn on its page.
async function waitReady(page) {
  await viewerReady(page);
  await pageHolds(page, (ids) => ids.every((id) => document.getElementById("iframe").contentDocument?.getElementById(`CueBody${id}`)), cueOrder,
    "every cue body is drawn");
}
// Members holding null count as absent: the file's writer leaves optional members out.
const canonical = (v) => (Array.isArray(v) ? v.map(canonical) : v && typeof v === "object"
  ? Object.fromEntries(Object.keys(v).filter((k) => v[k] !== null).sort().map((k) => [k, canonical(v[k])])) : v);
const same = (a, b) => JSON.stringify(canonical(a)) === JSON.stringify(canonical(b));

try {
  await bridge.coreReady("ready");
  const label = await openShow(showPath);
  const { page, problems } = await openBridgedPage(browser, bridge, label, "/wrenfold.html", { width: 1400, height: 900 });
  await waitReady(page);
  const frame = frameOf(page);

  // The expanded editor: a click on the cue's number opens it on the number field.
  const one = uuid(1);
  await frame.locator(`#CueBody${one} [data-cue-field="number"]`).click();
  const editor = frame.locator(`#EditContent${one}`);
  await editor.waitFor({ timeout: kActionMs });
  const focused = await page.evaluate(() => document.getElementById("iframe").contentDocument.activeElement?.id ?? "");
  check(focused === `CueNumberField${one}`, `clicking the number opens the editor on the number field (${focused})`);
  await editor.getByRole("button", { name: "Add Cue Extension" }).click();
  await frame.getByRole("button", { name: "Add OSC Message" }).click();
  await frame.getByRole("button", { name: "Add Timer" }).click();
  const timerUsed = await within(() => frame.getByRole("button", { name: "Add Timer" }).isDisabled(), kActionMs);
  check(timerUsed !== null, "with the show's only timer used, no further timer can be added");
  await page.screenshot({ path: join(outDir, "expanded_editor_menu.png") });
  // The disabled item gives up the focus; the menu takes it back (its focus trap) before Escape
  // can close it rather than the editor behind it.
  await pageHolds(page, () => document.getElementById("iframe").contentDocument.activeElement?.closest(".MuiMenu-paper"), null, "the menu holds the focus");
  await page.keyboard.press("Escape");
  await frame.locator(".MuiPopover-root").waitFor({ state: "detached", timeout: kActionMs });
  const pageKinds = await readUntil(async () => kinds(await stateCue(page, one)), (k) => same(k, ["osc", "timer"]));
  check(same(pageKinds, ["osc", "timer"]), `the page's show has the cue's OSC and timer extensions (${JSON.stringify(pageKinds)})`);

  // The OSC text, edited in its popover, is stored on Enter.
  await editor.getByRole("button", { name: "Edit OSC" }).click();
  const field = frame.getByLabel("OSC message");
  await field.fill("/lights/go 12");
  await page.screenshot({ path: join(outDir, "expanded_editor_osc.png") });
  await field.press("Enter");
  // Enter closes the popover; Escape then reaches the editor only once the popover is gone.
  const popoverGone = await within(async () => (await frame.locator(".MuiPopover-root").count()) === 0, kActionMs);
  check(popoverGone !== null, "Enter closes the OSC popover");
  await page.screenshot({ path: join(outDir, "expanded_editor.png") });
  await coreHolds(label, (s) => {
    const c = s.cues?.find((x) => x.id === one);
    return same(kinds(c), ["osc", "timer"]) && c.cueExtensions[0].osc.sendString === "/lights/go 12" && c.cueExtensions[0].osc.networkDestinationId === DESTINATION
      && c.cueExtensions[1].timer.timerId === "00000000-0000-4000-8000-000000000001";
  }, "the core's show holds the OSC message with its text and destination, and the timer extension on the show timer");
  // Escape collapses the editor.
  await page.keyboard.press("Escape");
  await editor.waitFor({ state: "detached", timeout: kActionMs });
  check(true, "Escape collapses the editor");

  // A selection made in the script: the checkbox of cue 3's body.
  await frame.locator(`#CueBody${uuid(3)}`).getByLabel("Select cue 3").click();
  await waitForValue(() => selected(page), (ids) => ids.includes(uuid(3)), "the click selects cue 3");

  // The table view.
  await page.locator("#ViewSwitchButton").click();
  await pageHolds(page, () => document.querySelectorAll(".TableViewRow").length === 5, null, "the table shows every row");
  await animationsDone(page);
  const rowIds = await page.evaluate(() => [...document.querySelectorAll(".TableViewRow")].sort((a, b) => a.dataset.index - b.dataset.index).map((r) => r.id.slice("TableViewRow".length)));
  check(same(rowIds, cueOrder), `the rows follow the cue order, not the stored order (${rowIds})`);
  const border = (id) => page.evaluate((i) => getComputedStyle(document.getElementById(`TableViewRow${i}`)).borderTopColor, id);
  const selectedColour = await border(uuid(3));
  check(selectedColour !== (await border(uuid(2))) && (await page.getByLabel("Select cue 3").isChecked()), `the script's selection shows in the table (${selectedColour})`);
  await page.screenshot({ path: join(outDir, "table_view.png") });
  // Each column divider is a grip 24 px wide centred on its boundary: the pointer finds it 10 px
  // to either side, over the header cell's text as over the next one.
  await page.mouse.move(700, 600);
  await page.getByRole("tooltip").waitFor({ state: "hidden", timeout: 5000 }).catch(() => undefined);
  const grips = await page.evaluate(() => [...document.querySelectorAll('#TableViewHeader [role="separator"]')].map((grip) => {
    const cell = grip.parentElement.getBoundingClientRect();
    const y = cell.top + cell.height / 2;
    const finds = (dx) => document.elementFromPoint(cell.right + dx, y) === grip;
    return { label: grip.getAttribute("aria-label"), left: finds(-10), right: finds(10) };
  }));
  const missed = grips.filter((g) => !(g.left && g.right));
  check(grips.length === 8 && missed.length === 0, `every column divider takes the pointer 10 px either side of its boundary (${grips.length} dividers, missed ${JSON.stringify(missed)})`);

  const two = uuid(2);
  await page.locator(`#TableCueNumber${two}`).fill("2A");
  await page.locator(`#TablecueNotes${two}`).fill("Standby fly");
  await page.locator(`#TablecueNotes${two}`).press("Enter");
  await coreHolds(label, (s) => {
    const c = s.cues?.find((x) => x.id === two);
    return c?.cueNumber === "2A" && c?.cueNotes === "Standby fly";
  }, "the table's number and notes edits reach the core's show");

  // A selection made in the table shows in the script.
  await page.getByLabel("Select cue 4").click();
  await waitForValue(() => selected(page), (ids) => ids.includes(uuid(4)), "the click selects cue 4");
  await page.locator("#ViewSwitchButton").click();
  await page.locator("#TableView").waitFor({ state: "detached", timeout: kActionMs });
  const scriptBorder = await page.evaluate((id) => {
    const shape = document.getElementById("iframe").contentDocument.querySelector(`[data-cue-shape-id="${id}"]`);
    return shape ? getComputedStyle(shape).borderTopColor : null;
  }, uuid(4));
  check(scriptBorder === "rgb(102, 187, 106)", `the table's selection shows in the script (${scriptBorder})`);

  // Outside edit mode cue bodies and rows show read-only badges: cue 1's OSC message and timer,
  // the timer over a bar in its colour.
  const badges = (root) => root.locator(".CueExtensionBadges [data-extension]").evaluateAll((els) => els.map((e) => e.dataset.extension));
  await page.getByRole("switch", { name: "Performance mode" }).check();
  const inBody = frame.locator(`#CueBody${one}`);
  await inBody.locator(".CueExtensionBadges").waitFor({ timeout: kActionMs });
  check(same(await badges(inBody), ["osc", "timer"]), `the cue body shows its extension badges outside edit mode (${await badges(inBody)})`);
  await page.locator("#ViewSwitchButton").click();
  const row = page.locator(`#TableViewRow${one}`);
  await row.locator(".CueExtensionBadges").waitFor({ timeout: kActionMs });
  check(same(await badges(row), ["osc", "timer"]) && (await row.locator(".wf-pill").count()) === 2, `the row shows the badges in pills (${await badges(row)})`);
  // The pointer leaves the view switch, so that its tooltip does not cover the header.
  await page.mouse.move(700, 600);
  await page.getByRole("tooltip").waitFor({ state: "hidden", timeout: 5000 }).catch(() => undefined);
  await page.screenshot({ path: join(outDir, "table_view_badges.png") });
  await page.locator("#ViewSwitchButton").click();
  await page.getByRole("switch", { name: "Performance mode" }).uncheck();
  await pageHolds(page, () => Object.values(window.wrenfoldState.getShowState().userSettingsByUsername).every((u) => u.viewSettings.showViewMode === "editMode"),
    null, "the show is back in edit mode");

  // Save, then open the saved file as a new document: the same show, with the edits.
  const { pdfData } = (await call(label, "get_document_pdf")).value;
  const saved = await page.evaluate(() => window.wrenfoldState.showFile());
  check((await call(label, "save_showfile_command", { showFile: saved, pdfData })).ok, "the show saves");
  const file = JSON.parse(execFileSync(wftool, ["read", showPath], { encoding: "utf8" }));
  const inFile = file.cues.find((c) => c.id === two);
  check(inFile?.cueNumber === "2A" && inFile?.cueNotes === "Standby fly" && same(kinds(file.cues.find((c) => c.id === one)), ["osc", "timer"]),
    `the file holds the edits (${JSON.stringify(inFile)})`);
  const differing = ["cues", "cueCategories", "settings"].filter((k) => !same(file[k], saved[k]));
  const firstDiff = (a, b) => JSON.stringify(canonical(a)).split("").findIndex((ch, i) => ch !== JSON.stringify(canonical(b))[i]);
  check(differing.length === 0, `the file holds the show as the page saved it (${differing.map((k) => `${k} at ${firstDiff(file[k], saved[k])}: ${JSON.stringify(canonical(file[k])).slice(Math.max(0, firstDiff(file[k], saved[k]) - 80), firstDiff(file[k], saved[k]) + 40)} vs ${JSON.stringify(canonical(saved[k])).slice(Math.max(0, firstDiff(file[k], saved[k]) - 80), firstDiff(file[k], saved[k]) + 40)}`)})`);
  const again = join(root, "Reopened.wfx");
  copyFileSync(showPath, again);
  const reopenedLabel = await openShow(again);
  const reopened = await openBridgedPage(browser, bridge, reopenedLabel, "/wrenfold.html", { width: 1200, height: 800 });
  await reopened.page.waitForFunction(() => (window.wrenfoldState?.getShowState().cues.length ?? 0) > 0, null, { timeout: kActionMs });
  const back = await reopened.page.evaluate(() => window.wrenfoldState.showFile());
  check(same(back.cues, saved.cues) && same(back.cueCategories, saved.cueCategories) && same(back.settings, saved.settings),
    "the reopened show equals the one saved");
  await reopened.page.close();
  check(problems.length === 0, `no page errors (${problems.join("; ")})`);
  await page.close();

  // 2,000 cues in the table: only about a screenful of rows is mounted.
  const bigLabel = await openShow(bigPath);
  const big = await openBridgedPage(browser, bridge, bigLabel, "/wrenfold.html", { width: 1400, height: 900 });
  await big.page.locator(".TableViewRow").first().waitFor({ timeout: 30000 });
  const measure = () => big.page.evaluate(() => {
    const view = document.getElementById("TableViewScrollView");
    return { mounted: document.querySelectorAll(".TableViewRow").length, screenful: Math.ceil(view.clientHeight / 48), content: view.scrollHeight };
  });
  const first = await readUntil(measure, (m) => m.content === 2000 * 48);
  check(first.content === 2000 * 48 && first.mounted <= first.screenful + 10, `2,000 cues: ${first.mounted} rows mounted for a screenful of ${first.screenful}, content ${first.content} px`);
  await big.page.evaluate(() => (document.getElementById("TableViewScrollView").scrollTop = 48 * 1500));
  const shownRows = () => big.page.evaluate(() => [...document.querySelectorAll(".TableViewRow")].map((r) => Number(r.dataset.index)));
  const shown = await readUntil(shownRows, (rows) => rows.includes(1500));
  const later = await measure();
  check(later.mounted <= later.screenful + 10 && shown.includes(1500), `scrolled to row 1500: ${later.mounted} rows mounted, around it (${Math.min(...shown)}..${Math.max(...shown)})`);
  check(big.problems.length === 0, `no page errors in the large show (${big.problems.join("; ")})`);
  await big.page.close();
} catch (error) {
  await reportFailedRun(error, browser, outDir);
} finally {
  await closeRun(browser, [bridge], root);
}
finishChecks();
