// The document window's ways in and out for a show's script and cues, in headless Chromium with
// its bridge carried into the real core (`wrenfold --headless`), one browser and one core for
// every case, on real PDFs (made with ReportLab, cut with qpdf, read with pdftotext):
// - replace mode: the page-count warnings for scripts of 23, 22, 16 and 15 pages against the
//   show's 20, with and without migration; the 15-page script (qpdf --pages 1-15) imported
//   without migration puts the cues of pages 16 to 20 on page 15; one Undo after it, or after
//   the same replacement with migration, puts every cue back where it was;
// - "Match & Migrate" onto the script with six lines inserted on page 3: every cue and its arrow
//   point follow their word (within 2 pt of its box as pdftotext -bbox gives it); saved, the show
//   holds the new script and the places `wftool migrate-cues` gives; one Undo puts back the old
//   script and the old places, and a save then holds those again; a replacement that clears a
//   destination (a word of its line changed) is taken back by one Undo too, every cue equal to
//   the cue before it field by field, in the window and saved; the same replacement right
//   after an edit, and one that moves no cue, are each one Undo step of their own;
// - a save asked for at once after a replacement, its Undo or its Redo (before the viewer has
//   opened the script they put back) writes the script and every cue of that moment, and so does
//   one after replacing the sample script of a show that has none;
// - the CSV export through its dialog, read back with Python's csv module, and the ETC Eos
//   file byte for byte;
// - a QLab cue list pasted with Ctrl+V becomes cues of the chosen category;
// - merging a second show file adds its cues and categories by the chosen options.
// Screenshots of the replace dialog's warning and the migration's progress go to OUT_DIR.
//
//   node e2e/import_merge_real_core.mjs TEST_BRIDGE WRENFOLD TEMPLATE_SHOW MAKE_SCRIPT_PDF OUT_DIR WFTOOL
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { check, finishChecks } from "./checks.mjs";
import { chooseMenuItem } from "./menus.mjs";
import { closeRun, cueRecord, importCompletes, launchBrowser, openBridgedPage, openShowWindow, reportFailedRun, startCoreBridge, undoStepClosed, viewerReady } from "./test_bridge.mjs";
import { kActionMs, readUntil } from "./waits.mjs";

const [server, wrenfold, templateShow, makeScript, outDir, wftool] = process.argv.slice(2);
const root = mkdtempSync(join(tmpdir(), "wrenfold-import-merge-"));
mkdirSync(outDir, { recursive: true });
const LINES = 30;
const INSERTED = 6;

// The scripts: the show's 20 pages, cuts of it, and a copy with lines inserted on page 3.
const pdf = (name) => join(root, name);
const py = (...args) => execFileSync("/usr/bin/python3", args, { encoding: "utf8" });
py(makeScript, pdf("Script.pdf"), "20");
py(makeScript, pdf("Inserted.pdf"), "20", "--insert-lines", `3:${INSERTED}`);
// The same script with one word changed in its 394th line (page 14, line 3): the line no longer
// pairs, so the destination of the cue on it is cleared.
py(makeScript, pdf("Edited.pdf"), "20", "--edit-every", "394");
for (const [name, pages] of [["Pages15.pdf", "1-15"], ["Pages16.pdf", "1-16"], ["Pages22.pdf", "1-20,1-2"], ["Pages23.pdf", "1-20,1-3"]]) {
  const ranges = pages.split(",").flatMap((range) => [pdf("Script.pdf"), range]);
  execFileSync("qpdf", ["--empty", "--pages", ...ranges, "--", pdf(name)]);
}

// Word boxes in PDF units (y up from the bottom), page by page and line by line.
function wordLines(file) {
  const html = execFileSync("pdftotext", ["-bbox", file, "-"], { encoding: "utf8", maxBuffer: 64 << 20 });
  return html.split("<page ").slice(1).map((page) => {
    const height = Number(/height="([\d.]+)"/.exec(page)[1]);
    const words = [...page.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g)]
      .map(([, x0, y0, x1, y1, text]) => ({ text, x0: Number(x0), x1: Number(x1), y0: height - Number(y1), y1: height - Number(y0) }));
    const lines = [];
    for (const word of words.sort((a, b) => b.y1 - a.y1 || a.x0 - b.x0)) {
      const line = lines.find((l) => Math.abs(l[0].y1 - word.y1) < 1);
      if (line) line.push(word);
      else lines.push([word]);
    }
    return lines;
  });
}
const oldWords = wordLines(pdf("Script.pdf"));
const newWords = wordLines(pdf("Inserted.pdf"));
// Where a line of the old script lies in the new one: from page 3 on, INSERTED lines later.
function movedLine(page, line) {
  if (page < 3) return { page, line };
  const at = (page - 1) * LINES + line + INSERTED;
  return { page: Math.floor(at / LINES) + 1, line: at % LINES };
}
const distanceToBox = (p, box) => Math.hypot(Math.max(box.x0 - p.x, 0, p.x - box.x1), Math.max(box.y0 - p.y, 0, p.y - box.y1));

const template = JSON.parse(readFileSync(templateShow, "utf8"));
const LX = "00000000-0000-4000-8000-000000000101";
const SX = "00000000-0000-4000-8000-000000000102";
const uuid = (n) => `0190a1b2-0000-7000-8000-${String(n).padStart(12, "0")}`;
function cue(n, position, extra = {}) {
  return cueRecord({ id: uuid(n), cueNumber: String(n), cueCategory: LX, cuePosition: position, ...extra });
}
function writeShow(name, cues, script, edit = () => undefined) {
  const s = structuredClone(template);
  const file = s.showFile;
  file.cues = cues;
  file.settings.cueScale = 1;
  const settings = structuredClone(Object.values(file.userSettingsByUsername)[0]);
  settings.viewSettings.cueCategoryVisibility = { [LX]: "visible", [SX]: "visible" };
  settings.csvExportSettings = {
    format: "standardTable",
    standardTable: { selectedColumns: ["cueNumber", "category", "notes", "description", "pageNumber"], visibilityOption: "allCues" },
    etcEos: { cueListNumber: "1", visibilityOption: "allCues" },
  };
  settings.viewSettings.zoomLevel = 1;
  settings.viewSettings.showViewMode = "editMode";
  file.userSettingsByUsername = { __default__: settings };
  file.defaultUsername = null;
  edit(file);
  s.pdf = script === null ? "" : readFileSync(script).toString("base64");
  writeFileSync(join(root, name), JSON.stringify(s));
  return join(root, name);
}

// Show "Migrate": cues pointing at words of pages 1 to 19, body and arrow on the word.
const anchors = [[1, 4, 2], [2, 29, 0], [3, 0, 1], [3, 12, 3], [5, 7, 1], [9, 20, 0], [14, 3, 2], [19, 28, 1]];
const centre = (w, page) => ({ x: (w.x0 + w.x1) / 2, y: (w.y0 + w.y1) / 2, page });
const migrateCues = anchors.map(([page, line, word], i) => {
  const at = centre(oldWords[page - 1][line][word], page);
  return cue(i + 1, at, { cueDestination: { pagePosition: at, highlightPosition: null } });
});
const migrateShow = writeShow("Migrate.wfx", migrateCues, pdf("Script.pdf"));

// Show "Cues": cues on pages 2, 5, 16, 17, 19 and 20 with notes a spreadsheet must not run.
const notes = ["Lights up", "warm, then cool", 'say "go"', "=SUM(A1:A2)", "two\nlines", null];
const pages = [2, 5, 16, 17, 19, 20];
const cueCues = pages.map((page, i) => cue(i + 1, { x: 60, y: 500, page }, { cueNotes: notes[i], cueDescription: i === 2 ? "Sound, cue" : `desc ${i + 1}`, cueCategory: i === 1 ? SX : LX }));
const cuesShow = writeShow("Cues.wfx", cueCues, pdf("Script.pdf"));

// The show to merge in: Lighting again (a cue number the open show has, and a new one) and a new
// category Pyro whose second cue links to its first.
const PYRO = "0190b000-0000-7000-8000-0000000001aa";
const INLX = "0190b000-0000-7000-8000-000000000101";
const incomingShow = writeShow("Incoming.wfx", [
  cue(101, { x: 80, y: 600, page: 1 }, { id: "0190b000-0000-7000-8000-000000000001", cueNumber: "2", cueCategory: INLX, cueNotes: "incoming lx 2" }),
  cue(102, { x: 80, y: 400, page: 1 }, { id: "0190b000-0000-7000-8000-000000000002", cueNumber: "9", cueCategory: INLX }),
  cue(103, { x: 80, y: 300, page: 3 }, { id: "0190b000-0000-7000-8000-000000000003", cueNumber: "P1", cueCategory: PYRO }),
  cue(104, { x: 80, y: 200, page: 3 }, { id: "0190b000-0000-7000-8000-000000000004", cueNumber: "P2", cueCategory: PYRO, cueDestination: { cueId: "0190b000-0000-7000-8000-000000000003" } }),
], null, (file) => {
  const lighting = { ...file.cueCategories[0], id: INLX, color: "#123456", shortHand: "IN" };
  file.cueCategories = [lighting, { ...file.cueCategories[0], id: PYRO, fullName: "Pyro", shortHand: "PY", color: "#ff5500" }];
});

const bridge = await startCoreBridge(server, wrenfold, root, {});
const browser = await launchBrowser(chromium);
const opened = new Set();
async function openShow(path) {
  const label = await openShowWindow(bridge, path, opened, check);
  const page = await openBridgedPage(browser, bridge, label, "/wrenfold.html", { width: 1100, height: 800 });
  await viewerReady(page.page);
  return { label, ...page };
}
const state = (page) => page.evaluate(() => window.wrenfoldState.getShowState());
function chooseMenu(label, text) {
  check(chooseMenuItem(bridge, label, text), `the document menu has "${text}"`);
}
// Chooses `path` in the core's next open dialog by clicking `trigger`.
async function pick(trigger, path) {
  await bridge.answer([path]);
  await trigger.click();
}

try {
  await bridge.coreReady("ready");
  const cues = await openShow(cuesShow);

  // Replace mode: the page-count warnings against the show's 20 pages.
  chooseMenu(cues.label, "Import PDF");
  const dialog = cues.page.getByRole("dialog", { name: "Import PDF" });
  await dialog.waitFor({ timeout: kActionMs });
  const newPages = dialog.getByRole("row", { name: /^Pages/ });
  const migrateSwitch = dialog.getByLabel("Match & Migrate cue positions to match the new PDF");
  const warningOf = async () => {
    const icon = newPages.locator("[aria-label]");
    return (await icon.count()) ? icon.first().getAttribute("aria-label") : null;
  };
  const cases = [
    ["Pages23.pdf", "23", true, "Page count is significantly larger than existing document"],
    ["Pages22.pdf", "22", true, null],
    ["Pages16.pdf", "16", true, null],
    ["Pages16.pdf", "16", false, "3 cue(s) on the last 4 page(s) will be moved to the last page"],
    ["Pages15.pdf", "15", true, "Page count is significantly lower than existing document"],
    ["Pages15.pdf", "15", false, "4 cue(s) on the last 5 page(s) will be moved to the last page"],
  ];
  let chosen = null;
  for (const [file, count, migrate, expected] of cases) {
    if (chosen !== file) {
      if (chosen) await dialog.getByRole("button", { name: "Clear selected file" }).click();
      await pick(dialog.getByRole("button", { name: /Drag and drop your PDF script here/ }), pdf(file));
      // Both scans answered: the current script's 20 pages beside the new count.
      await newPages.filter({ hasText: new RegExp(`^Pages\\s*20\\s*${count}$`) }).waitFor({ timeout: kActionMs });
      chosen = file;
    }
    if ((await migrateSwitch.isChecked()) !== migrate) await migrateSwitch.click();
    const warning = await warningOf();
    check(warning === expected, `${count} pages against 20, migration ${migrate ? "on" : "off"}: ${JSON.stringify(warning)}`);
  }
  // The warning's tooltip, as the user sees it on pointing at the new page count.
  await newPages.locator("[aria-label]").first().hover();
  await cues.page.getByRole("tooltip").waitFor({ timeout: 5000 }).catch(() => undefined);
  await cues.page.screenshot({ path: join(outDir, "replace_page_count_warning.png") });
  // The 15-page script without migration: cues of pages 16 to 20 sit on page 15.
  await dialog.getByRole("button", { name: "Confirm Import" }).click();
  await (await importCompletes(cues.page, join(outDir, "import_not_complete.png"))).getByText("The PDF was imported successfully.").waitFor();
  await cues.page.getByRole("button", { name: "Done" }).click();
  const afterShort = await state(cues.page);
  const pagesNow = cueCues.map((c) => afterShort.cues.find((x) => x.id === c.id)?.cuePosition.page);
  check(JSON.stringify(pagesNow) === JSON.stringify([2, 5, 15, 15, 15, 15]), `cues of pages 16 to 20 sit on page 15 (${pagesNow})`);
  const viewerPages = await cues.page.evaluate(() => document.getElementById("iframe").contentWindow.PDFViewerApplication.pagesCount);
  check(viewerPages === 15, `the viewer holds the 15-page script (${viewerPages})`);

  // One Undo after a replacement that shortens the script puts every cue back where it was, the
  // ones moved onto the new last page included; with migration and without.
  const point = (p) => (p ? [p.page, p.x, p.y] : null);
  const places = (cues) => JSON.stringify(cues.map((c) => [c.id, point(c.cuePosition), point(c.cueDestination?.pagePosition), point(c.cueDestination?.highlightPosition)]).sort());
  const viewerPageCount = () => cues.page.evaluate(() => document.getElementById("iframe")?.contentWindow?.PDFViewerApplication?.pagesCount);
  const undoneTo = async (before, what) => {
    await undoStepClosed(cues.page);
    chooseMenu(cues.label, "Undo");
    const back = await readUntil(async () => ({ cues: (await state(cues.page)).cues, pages: await viewerPageCount() }),
      (at) => places(at.cues) === places(before) && at.pages === 20);
    check(places(back.cues) === places(before) && back.pages === 20,
      `${what}: one Undo puts back the 20-page script and every cue (${back.pages} pages; ${back.cues.filter((c) => !before.some((b) => places([b]) === places([c]))).map((c) => `${c.cueNumber} at ${JSON.stringify([c.cuePosition, c.cueDestination])}`).join(", ") || "all in place"})`);
  };
  // Replaces the cues show's script with the 15 pages through the dialog.
  const shorten = async (migrate) => {
    chooseMenu(cues.label, "Import PDF");
    await dialog.waitFor({ timeout: kActionMs });
    await pick(dialog.getByRole("button", { name: /Drag and drop your PDF script here/ }), pdf("Pages15.pdf"));
    await newPages.filter({ hasText: /^Pages\s*20\s*15$/ }).waitFor({ timeout: kActionMs });
    await dialog.getByRole("row", { name: /^Words/ }).getByText("…").waitFor({ state: "detached", timeout: kActionMs });
    if ((await migrateSwitch.isChecked()) !== migrate) await migrateSwitch.click();
    await dialog.getByRole("button", { name: "Confirm Import" }).click();
    await (await importCompletes(cues.page, join(outDir, "import_not_complete.png"))).getByRole("button", { name: "Done" }).click();
    await readUntil(viewerPageCount, (n) => n === 15);
  };
  await undoneTo(cueCues, "without migration");
  // The last cue points at a spot of its page 20, and the migration runs.
  const pointer = cueCues[cueCues.length - 1];
  await cues.page.evaluate((id) => window.wrenfoldState.showActions.updateCueArrowPosition(id, { x: 300, y: 420, page: 20 }), pointer.id);
  await readUntil(() => state(cues.page), (at) => at.cues.find((c) => c.id === pointer.id)?.cueDestination?.pagePosition?.page === 20);
  await undoStepClosed(cues.page);
  const pointing = (await state(cues.page)).cues;
  await shorten(true);
  const migratedShort = (await state(cues.page)).cues.find((c) => c.id === pointer.id);
  check(migratedShort.cuePosition.page <= 15, `migrated onto 15 pages, the last cue is on the new script (${JSON.stringify([migratedShort.cuePosition, migratedShort.cueDestination])})`);
  await undoneTo(pointing, "with migration");
  // Back to the 15-page script without migration, for the exports below.
  await undoStepClosed(cues.page);
  chooseMenu(cues.label, "Undo");
  await readUntil(() => state(cues.page), (at) => places(at.cues) === places(cueCues));
  await shorten(false);

  // CSV export through its dialog: the standard table, then the ETC Eos layout.
  const csvPath = join(root, "Cues.csv");
  const etcPath = join(root, "Eos.csv");
  chooseMenu(cues.label, "Export Table of Cues (CSV)...");
  const csv = cues.page.getByRole("dialog", { name: "Export Table of Cues" });
  await csv.waitFor({ timeout: kActionMs });
  await bridge.answer(csvPath);
  await csv.getByRole("button", { name: "Export as CSV" }).click();
  const readCsv = (path) => JSON.parse(py("-c", "import csv, json, sys; print(json.dumps(list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))))", path));
  const waitFile = (path) => readUntil(() => { try { return readFileSync(path, "utf8"); } catch { return null; } }, (text) => text !== null);
  await waitFile(csvPath);
  const csvDialog = bridge.seen.findLast((r) => r.kind === "dialog" && r.dialog === "save");
  check(csvDialog?.defaultPath === "Cues.csv", `the CSV save dialog offers the show's name (${csvDialog?.defaultPath})`);
  const rows = readCsv(csvPath);
  const category = (c) => (c.cueCategory === SX ? "Sound" : "Lighting");
  const guarded = (text) => (/^[=+\-@\t\r]/.test(text) ? `'${text}` : text);
  const expectedRows = [["Cue Number", "Category", "Notes", "Description", "Page Number"],
    ...cueCues.map((c, i) => [c.cueNumber, category(c), guarded(c.cueNotes ?? ""), c.cueDescription, String(pagesNow[i])])];
  check(JSON.stringify(rows) === JSON.stringify(expectedRows), `the standard table reads back as the show's cues (${JSON.stringify(rows)})`);
  // A column unticked and ticked again is written last.
  const reorderedPath = join(root, "Reordered.csv");
  await csv.getByLabel("Cue Number").click();
  await csv.getByLabel("Cue Number").click();
  await bridge.answer(reorderedPath);
  await csv.getByRole("button", { name: "Export as CSV" }).click();
  await waitFile(reorderedPath);
  const reordered = readCsv(reorderedPath);
  const last = (row) => [...row.slice(1), row[0]];
  check(JSON.stringify(reordered) === JSON.stringify(expectedRows.map(last)), `a column ticked again is written last (${JSON.stringify(reordered.slice(0, 2))})`);
  await csv.getByRole("button", { name: "ETC Eos" }).click();
  const list = csv.getByLabel("Cue List");
  await list.fill("7");
  await bridge.answer(etcPath);
  await csv.getByRole("button", { name: "Export as CSV" }).click();
  const etc = await waitFile(etcPath);
  const quoted = (t) => (/[",\n\r]/.test(t) ? `"${t.replaceAll('"', '""')}"` : t);
  const expectedEtc = ["START_TARGETS,,,,,", "TARGET_TYPE,TARGET_TYPE_AS_TEXT,TARGET_LIST_NUMBER,TARGET_ID,LABEL,CUE_NOTES",
    ...cueCues.map((c) => `1,Cue,7,${c.cueNumber},${quoted(c.cueNotes ?? "")},${quoted(c.cueDescription)}`), "END_TARGETS,,,,,", ""].join("\n");
  check(etc === expectedEtc, `the ETC Eos file byte for byte (${JSON.stringify(etc)})`);
  await csv.getByRole("button", { name: "Cancel" }).click();

  // A QLab cue list on the clipboard, pasted with Ctrl+V.
  await cues.page.context().grantPermissions(["clipboard-read", "clipboard-write"], { origin: bridge.base });
  const qlab = [
    "1\tHouse lights\tfade to half\t00:00.000\t00:05.000\t00:00.000\t\t\tHouse.wav",
    "2\tShort row\tno\t00:00.000\t00:05.000\t00:00.000\t\t",
    "3\tBad time\tno\t00:00.000\t1:00.0\t00:00.000\t\t\tBad.wav",
    "4.5\tThunder\tbig\t00:00.000\t00:00.000\t00:00.000\tauto-follow\t\tThunder.wav",
  ].join("\n");
  await cues.page.evaluate((text) => navigator.clipboard.writeText(text), qlab);
  const before = new Set((await state(cues.page)).cues.map((c) => c.id));
  await cues.page.locator("#MyAppBar").click({ position: { x: 5, y: 5 } });
  await cues.page.keyboard.press("Control+V");
  const paste = cues.page.getByRole("dialog", { name: "QLab Cue Paste Options" });
  await paste.waitFor({ timeout: kActionMs });
  check(await paste.getByText("Paste 2 QLab cues as:").count() === 1, "two of the four lines are QLab cue rows");
  await paste.getByLabel("Sound").click();
  await paste.getByRole("button", { name: "Paste", exact: true }).click();
  await paste.waitFor({ state: "hidden", timeout: kActionMs });
  const pasted = (await state(cues.page)).cues.filter((c) => !before.has(c.id));
  const described = pasted.map((c) => [c.cueNumber, c.cueDescription, c.cueNotes, c.cueCategory, c.cuePosition.x]);
  check(JSON.stringify(described) === JSON.stringify([["1", "House lights: House.wav", "fade to half", SX, 10], ["4.5", "Thunder: Thunder.wav", "big", SX, 10]]),
    `the pasted cues (${JSON.stringify(described)})`);
  check(pasted.length === 2 && pasted[0].cuePosition.page === pasted[1].cuePosition.page && Math.abs(pasted[0].cuePosition.y - pasted[1].cuePosition.y - 65) < 0.01,
    `the second pasted cue 65 points under the first (${JSON.stringify(pasted.map((c) => c.cuePosition))})`);

  // Merging the second show: Lighting with "Favor Existing", Pyro new.
  const lxBefore = (await state(cues.page)).cueCategories.find((c) => c.id === LX);
  chooseMenu(cues.label, "Merge Show Files");
  const merge = cues.page.getByRole("dialog", { name: "Merge Show File" });
  await merge.waitFor({ timeout: kActionMs });
  await pick(merge.getByText("Drop a show file here or click to choose a file"), incomingShow);
  await merge.getByText("Merge Cue Categories:").waitFor({ timeout: kActionMs });
  await merge.getByRole("checkbox", { name: "Lighting" }).check();
  await merge.getByRole("checkbox", { name: "Pyro" }).check();
  await merge.getByRole("combobox", { name: "Merge option for Lighting" }).click();
  await cues.page.getByRole("option").filter({ hasText: "Favor Existing" }).click();
  await merge.getByRole("button", { name: "Merge", exact: true }).click();
  await merge.waitFor({ state: "hidden", timeout: kActionMs });
  const merged = await state(cues.page);
  const pyro = merged.cueCategories.find((c) => c.fullName === "Pyro");
  const lx = merged.cueCategories.find((c) => c.id === LX);
  check(Boolean(pyro) && pyro.id !== PYRO && pyro.color === "#ff5500", `Pyro arrives as a new category (${JSON.stringify(pyro)})`);
  check(lx.color === "#123456" && lx.shortHand === "IN" && lxBefore.color !== "#123456",
    `Favor Existing gives the open show's Lighting the incoming colour and short hand (${lx.color}, ${lx.shortHand})`);
  const numbersOf = (id) => merged.cues.filter((c) => c.cueCategory === id).map((c) => c.cueNumber).sort();
  check(JSON.stringify(numbersOf(LX)) === JSON.stringify(["1", "2", "3", "4", "5", "6", "9"]), `Lighting gains the incoming cues 2 and 9 (${numbersOf(LX)})`);
  const [p1, p2] = ["P1", "P2"].map((n) => merged.cues.find((c) => c.cueNumber === n));
  check(p1 && p2 && p2.cueDestination?.cueId === p1.id && p1.id !== "0190b000-0000-7000-8000-000000000003",
    `the merged Pyro cue links to the merged copy of its target (${JSON.stringify(p2?.cueDestination)})`);
  check(cues.problems.length === 0, `no page errors in the cue show's window (${cues.problems.join(" | ")})`);

  // "Match & Migrate" onto the script with lines inserted on page 3.
  const show = await openShow(migrateShow);
  chooseMenu(show.label, "Import PDF");
  const importDialog = show.page.getByRole("dialog", { name: "Import PDF" });
  await importDialog.waitFor({ timeout: kActionMs });
  await pick(importDialog.getByRole("button", { name: /Drag and drop your PDF script here/ }), pdf("Inserted.pdf"));
  await importDialog.getByRole("row", { name: /^Pages/ }).getByText(/^21$/).waitFor({ timeout: kActionMs });
  await importDialog.getByRole("row", { name: /^Words/ }).getByText("…").waitFor({ state: "detached", timeout: kActionMs });
  check(await importDialog.getByLabel("Match & Migrate cue positions to match the new PDF").isChecked(), "migration is on for a text script");
  await importDialog.getByRole("button", { name: "Confirm Import" }).click();
  // The steps as the run starts. The migration itself may be over within a frame or two, and the
  // steps gone before a wait for them looks: the picture is then of the dialog that followed.
  await show.page.getByTestId("pdf-import-steps").or(show.page.getByRole("dialog", { name: "Import Complete" })).first().waitFor({ timeout: kActionMs });
  await show.page.screenshot({ path: join(outDir, "replace_migration_progress.png") });
  const complete = await importCompletes(show.page, join(outDir, "import_not_complete.png"));
  const report = await complete.getByTestId("pdf-import-report").innerText();
  check(report.includes(`${anchors.length} of ${anchors.length} cue(s) were successfully mapped to the new PDF.`), `the migration report (${report})`);
  await show.page.screenshot({ path: join(outDir, "replace_migration_done.png") });
  await complete.getByRole("button", { name: "Done" }).click();
  const migrated = await state(show.page);
  let worst = 0;
  for (const [i, [page, line, word]] of anchors.entries()) {
    const c = migrated.cues.find((x) => x.id === uuid(i + 1));
    const to = movedLine(page, line);
    const box = newWords[to.page - 1][to.line][word];
    for (const point of [c.cuePosition, c.cueDestination?.pagePosition]) {
      const off = point && point.page === to.page ? distanceToBox(point, box) : Infinity;
      worst = Math.max(worst, off);
    }
  }
  check(worst <= 2, `every cue and arrow point follows its word to within 2 pt (worst ${worst.toFixed(2)} pt)`);

  // Saved: the new script, and the places the command-line migration gives on the same scripts.
  const inputs = migrateCues.map((c) => ({ id: c.id, cueNumber: c.cueNumber, cuePosition: c.cuePosition, pagePosition: c.cueDestination.pagePosition, pagePosition2: null }));
  writeFileSync(join(root, "cues.json"), JSON.stringify(inputs));
  const expected = JSON.parse(execFileSync(wftool, ["migrate-cues", pdf("Script.pdf"), pdf("Inserted.pdf"), join(root, "cues.json")], { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] }));
  const samePlace = (a, b) => a && b && a.page === b.page && Math.abs(a.x - b.x) < 0.01 && Math.abs(a.y - b.y) < 0.01;
  // Saves the show in `at` (the migrated one by default); `first` are menu items chosen right
  // before the save, with no wait between them.
  async function save(what, first = [], at = { label: show.label, path: migrateShow }) {
    const before = bridge.seen.length;
    // Each item reaches the page before the next is chosen (a save request takes a turn of the
    // core's own that an Undo does not); the page gets no more time than that.
    for (const item of first) {
      const sent = bridge.seen.length;
      chooseMenu(at.label, item);
      await bridge.coreSays((r) => bridge.seen.indexOf(r) >= sent && r.kind === "event" && r.event === item && r.target === at.label, `${item} sent to the window`);
    }
    chooseMenu(at.label, "Save");
    const since = (r) => bridge.seen.indexOf(r) >= before;
    await bridge.coreSays((r) => since(r) && r.kind === "event" && r.event === "SaveSuccess" && r.target === at.label, `${what} is saved`, 30000);
    return JSON.parse(readFileSync(at.path, "utf8"));
  }
  const savedFile = await save("the migrated show");
  const placesOf = (file) => migrateCues.map((c) => file.showFile.cues.find((x) => x.id === c.id));
  check(Buffer.from(savedFile.pdf, "base64").equals(readFileSync(pdf("Inserted.pdf"))), "the saved show holds the new script");
  const mismatched = placesOf(savedFile).filter((c, i) =>
    !samePlace(c.cuePosition, expected.cues[i].cuePosition) || !samePlace(c.cueDestination?.pagePosition, expected.cues[i].pagePosition));
  check(mismatched.length === 0, `the saved places are those of wftool migrate-cues (${mismatched.map((c) => c.cueNumber).join(", ") || "all equal"})`);

  // One Undo: the old script in the viewer and every cue back where it was.
  // Whether the viewer shows `pages` pages with every cue at its place before the first import
  // and cue 1 described as `description`.
  const showsOldPlaces = (pages, description) => show.page.waitForFunction(([old, pages, description]) => {
    const cues = window.wrenfoldState.getShowState().cues;
    const shown = document.getElementById("iframe")?.contentWindow?.PDFViewerApplication?.pagesCount;
    return shown === pages && cues.find((x) => x.id === old[0].id)?.cueDescription === description && old.every((o) => {
      const c = cues.find((x) => x.id === o.id);
      return c && c.cuePosition.page === o.cuePosition.page && Math.abs(c.cuePosition.y - o.cuePosition.y) < 0.01 &&
        c.cueDestination?.pagePosition?.page === o.cuePosition.page;
    });
  }, [migrateCues, pages, description], { timeout: kActionMs, polling: 100 }).then(() => true, () => false);
  chooseMenu(show.label, "Undo");
  const restored = await showsOldPlaces(20, migrateCues[0].cueDescription);
  check(restored, "one Undo puts back the old script (20 pages) and the old places");
  const undoneFile = await save("the show after Undo");
  check(Buffer.from(undoneFile.pdf, "base64").equals(readFileSync(pdf("Script.pdf"))), "saved after Undo, the show holds the old script again");
  const moved = placesOf(undoneFile).filter((c, i) => !samePlace(c.cuePosition, migrateCues[i].cuePosition) || !samePlace(c.cueDestination?.pagePosition, migrateCues[i].cueDestination.pagePosition));
  check(moved.length === 0, `saved after Undo, every cue is where it was before the import (${moved.map((c) => c.cueNumber).join(", ") || "all"})`);

  // A replacement that clears a destination: one Undo gives back every field it changed, the
  // cleared destination with its highlight point included. Cue 7 points at the edited line.
  const cueFields = (cues) => Object.fromEntries(cues.map((c) => [c.id, c]));
  // A value as text with the keys of its objects in order (a map put back may list them anew) and
  // its numbers as the 32-bit values the show file keeps.
  const canonical = (value) => JSON.stringify(value, (_, v) => {
    if (typeof v === "number") return Math.fround(v);
    if (!v || typeof v !== "object" || Array.isArray(v)) return v;
    return Object.fromEntries(Object.entries(v).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)));
  });
  const edited = uuid(7);
  await show.page.evaluate((id) => window.wrenfoldState.showActions.updateCueHighlightPosition(id, { x: 300, y: 650, page: 14 }), edited);
  await readUntil(() => state(show.page), (at) => at.cues.find((c) => c.id === edited)?.cueDestination?.highlightPosition?.x === 300);
  await undoStepClosed(show.page);
  const beforeEdited = cueFields((await state(show.page)).cues);
  chooseMenu(show.label, "Import PDF");
  const editDialog = show.page.getByRole("dialog", { name: "Import PDF" });
  await editDialog.waitFor({ timeout: kActionMs });
  await pick(editDialog.getByRole("button", { name: /Drag and drop your PDF script here/ }), pdf("Edited.pdf"));
  await editDialog.getByRole("row", { name: /^Words/ }).getByText("…").waitFor({ state: "detached", timeout: kActionMs });
  check(await editDialog.getByLabel("Match & Migrate cue positions to match the new PDF").isChecked(), "migration is on for the edited script");
  await editDialog.getByRole("button", { name: "Confirm Import" }).click();
  const editedComplete = await importCompletes(show.page, join(outDir, "import_not_complete.png"));
  const editedReport = await editedComplete.getByTestId("pdf-import-report").innerText();
  check(editedReport.includes("1 cue(s) had their arrow position / cue destination cleared"), `the report names the cleared destination (${editedReport})`);
  await show.page.screenshot({ path: join(outDir, "replace_cleared_destination.png") });
  await editedComplete.getByRole("button", { name: "Done" }).click();
  const cleared = (await state(show.page)).cues.find((c) => c.id === edited);
  check(cleared?.cueDestination === null, `the replacement cleared cue 7's destination (${JSON.stringify(cleared?.cueDestination)})`);
  chooseMenu(show.label, "Undo");
  // Every cue as it was, field by field, and the old script in the viewer.
  const differences = (cues, expectedCues = beforeEdited) => {
    const now = cueFields(cues);
    const out = [];
    for (const [id, was] of Object.entries(expectedCues))
      for (const key of new Set([...Object.keys(was), ...Object.keys(now[id] ?? {})]))
        if (canonical(was[key]) !== canonical(now[id]?.[key])) out.push(`${was.cueNumber}.${key}: ${canonical(now[id]?.[key])}`);
    if (Object.keys(now).length !== Object.keys(expectedCues).length) out.push(`${Object.keys(now).length} cues`);
    return out;
  };
  const undone = await readUntil(
    () => show.page.evaluate(() => ({
      cues: window.wrenfoldState.getShowState().cues,
      pages: document.getElementById("iframe")?.contentWindow?.PDFViewerApplication?.pagesCount,
    })),
    (at) => differences(at.cues).length === 0 && at.pages === 20,
  );
  check(differences(undone.cues).length === 0, `one Undo gives back every cue field by field (${differences(undone.cues).join(", ") || "all equal"})`);
  check(undone.pages === 20, `one Undo puts back the old script in the viewer (${undone.pages} pages)`);
  const undoneEdited = await save("the show after undoing the replacement that cleared a destination");
  check(Buffer.from(undoneEdited.pdf, "base64").equals(readFileSync(pdf("Script.pdf"))), "saved after that Undo, the show holds the old script");
  const savedDifferences = differences(undoneEdited.showFile.cues);
  check(savedDifferences.length === 0, `saved after that Undo, every cue equals the cue before the replacement (${savedDifferences.join(", ") || "all equal"})`);

  // Replaces the script through the dialog; `confirm` presses "Confirm Import".
  async function replaceScript(file, pages, migrate, confirm = (button) => button.click(), into = show) {
    chooseMenu(into.label, "Import PDF");
    const dialog = into.page.getByRole("dialog", { name: "Import PDF" });
    await dialog.waitFor({ timeout: kActionMs });
    await pick(dialog.getByRole("button", { name: /Drag and drop your PDF script here/ }), pdf(file));
    await dialog.getByRole("row", { name: /^Pages/ }).getByText(new RegExp(`^${pages}$`)).waitFor({ timeout: kActionMs });
    await dialog.getByRole("row", { name: /^Words/ }).getByText("…").waitFor({ state: "detached", timeout: kActionMs });
    check(await dialog.getByText("One Undo puts back the current PDF with every cue where it was before.").count() === 1, "the dialog says what Undo does");
    const toggle = dialog.getByLabel("Match & Migrate cue positions to match the new PDF");
    if ((await toggle.isChecked()) !== migrate) await toggle.click();
    await confirm(dialog.getByRole("button", { name: "Confirm Import" }));
    const complete = await importCompletes(into.page, join(outDir, "import_not_complete.png"));
    await complete.getByRole("button", { name: "Done" }).click();
  }

  // A replacement right after an edit is a step of its own: the first Undo keeps the edit, the
  // second takes it back.
  const first = migrateCues[0];
  await replaceScript("Inserted.pdf", 21, true, async (button) => {
    await show.page.evaluate((id) => window.wrenfoldState.showActions.updateCueDescription(id, "edited just before"), first.id);
    await button.click();
  });
  const onNewScript = (await state(show.page)).cues.find((c) => c.id === first.id);
  check(onNewScript.cueDescription === "edited just before" && onNewScript.cuePosition.page === expected.cues[0].cuePosition.page,
    `after the replacement the edit stands and the cue moved (${JSON.stringify(onNewScript.cuePosition)})`);
  chooseMenu(show.label, "Undo");
  check(await showsOldPlaces(20, "edited just before"), "one Undo puts back the old script and places and keeps the edit made just before");
  chooseMenu(show.label, "Undo");
  check(await showsOldPlaces(20, first.cueDescription), "a second Undo takes back the edit");

  // A replacement that moves no cue (the same places on a longer script) is one Undo step too.
  await replaceScript("Pages22.pdf", 22, false);
  check(await showsOldPlaces(22, first.cueDescription), "the 22-page script is shown and no cue moved");
  chooseMenu(show.label, "Undo");
  check(await showsOldPlaces(20, first.cueDescription), "one Undo puts back the old script when no cue moved");
  const unmovedFile = await save("the show after undoing a replacement that moved no cue");
  check(Buffer.from(unmovedFile.pdf, "base64").equals(readFileSync(pdf("Script.pdf"))), "saved then, the show holds the old script");

  // An edit right after a replacement is a step of its own: the first Undo takes back only the
  // edit, on the new script with the moved places; the second the replacement.
  await replaceScript("Inserted.pdf", 21, true);
  await show.page.evaluate((id) => window.wrenfoldState.showActions.updateCueDescription(id, "edited just after"), first.id);
  chooseMenu(show.label, "Undo");
  const onlyTheEdit = () => show.page.evaluate((id) => {
    const cue = window.wrenfoldState.getShowState().cues.find((c) => c.id === id);
    return { description: cue.cueDescription, page: cue.cuePosition.page, pages: document.getElementById("iframe")?.contentWindow?.PDFViewerApplication?.pagesCount };
  }, first.id);
  const afterEditUndo = await readUntil(onlyTheEdit, (at) => at.description === first.cueDescription);
  check(afterEditUndo.description === first.cueDescription && afterEditUndo.pages === 21 && afterEditUndo.page === expected.cues[0].cuePosition.page,
    `one Undo right after a replacement takes back only the edit made after it (${JSON.stringify(afterEditUndo)})`);
  chooseMenu(show.label, "Undo");
  check(await showsOldPlaces(20, first.cueDescription), "a second Undo then puts back the old script and places");

  // Saves asked for at once: after the replacement, after its Undo and after its Redo, each before
  // the viewer has opened the script the step puts back. Each writes the script and the cues of
  // the show at the moment it was asked for.
  const sha = (bytes) => createHash("sha256").update(bytes).digest("hex");
  const scriptHash = (file) => sha(readFileSync(pdf(file)));
  const savedHash = (file) => sha(Buffer.from(file.pdf, "base64"));
  const viewerPagesAre = (at, pages) => at.page.waitForFunction((pages) =>
    document.getElementById("iframe")?.contentWindow?.PDFViewerApplication?.pagesCount === pages, pages, { timeout: kActionMs, polling: 100 });
  async function savesAtOnce(at, cases) {
    for (const [step, script, cues, pages] of cases) {
      const file = await save(`the show right after ${step.join(" and ") || "the replacement"}`, step, at);
      const hash = script === null ? sha(Buffer.alloc(0)) : scriptHash(script);
      check(savedHash(file) === hash, `saved right after ${step.join(" and ") || "the replacement"}: the script of that moment (${script ?? "none"}; ${savedHash(file) === scriptHash("Inserted.pdf") ? "the new script" : savedHash(file).slice(0, 12)})`);
      const off = differences(file.showFile.cues, cues);
      check(off.length === 0, `saved right after ${step.join(" and ") || "the replacement"}: every cue of that moment (${off.join(", ") || "all equal"})`);
      await viewerPagesAre(at, pages);
    }
  }
  const onOldScript = cueFields((await state(show.page)).cues);
  await replaceScript("Inserted.pdf", 21, true);
  const onNewScriptCues = cueFields((await state(show.page)).cues);
  await savesAtOnce({ ...show, path: migrateShow }, [
    [[], "Inserted.pdf", onNewScriptCues, 21],
    [["Undo"], "Script.pdf", onOldScript, 20],
    [["Redo"], "Inserted.pdf", onNewScriptCues, 21],
    [["Undo"], "Script.pdf", onOldScript, 20],
  ]);

  // A show without a script shows the sample: the script that replaces it is saved with the
  // show, and one Undo gives back a show with none.
  const bare = await openShow(writeShow("NoScript.wfx", migrateCues.slice(0, 3), null));
  const onSample = cueFields((await state(bare.page)).cues);
  const samplePages = await bare.page.evaluate(() => document.getElementById("iframe").contentWindow.PDFViewerApplication.pagesCount);
  await replaceScript("Script.pdf", 20, false, undefined, bare);
  const onScript = cueFields((await state(bare.page)).cues);
  await savesAtOnce({ ...bare, path: join(root, "NoScript.wfx") }, [
    [[], "Script.pdf", onScript, 20],
    [["Undo"], null, onSample, samplePages],
  ]);
  check(bare.problems.length === 0, `no page errors in the window of the show without a script (${bare.problems.join(" | ")})`);
  check(show.problems.length === 0, `no page errors in the migrated show's window (${show.problems.join(" | ")})`);
} catch (error) {
  await reportFailedRun(error, browser, outDir);
} finally {
  await closeRun(browser, [bridge], root);
}
finishChecks();
