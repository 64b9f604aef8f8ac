// The PDF export of the document window in headless Chromium, its bridge carried into the real
// core (`wrenfold --headless`), one browser and one core for every case. Scripts are made with
// pdf-lib (page 2 turned a quarter, with a square annotation) and encrypted with qpdf:
// - the core's "Export PDF..." menu item opens the dialog with its live preview;
// - each layout is exported through the core's save dialog; every output passes `qpdf --check`,
//   `pdfinfo` gives 1 + 2N pages for separate pages with the title page, 2N − 1 without, and N
//   pages of twice the width for landscape pages (the turned page upright);
//   "No Cues" (exported with Enter) writes the script byte for byte;
// - a landscape page is pictured with `pdftoppm` (kept in OUT_DIR with screenshots of the dialog)
//   and its cue labels and the "Fires with" tab of a linked cue read back with `pdftotext`;
// - a longer export shows its progress and stops on "Cancel Export" without writing anything;
// - an encrypted script gets a clear error and nothing is written;
// - a show noted in Cyrillic, Greek, Hebrew, Arabic, Chinese, Japanese and Korean, with arrows and
//   check marks, saved as hamlet.wfx, exports every character as written (read back with
//   `pdftotext`; the Arabic letters printed joined, in their contextual forms; its cue sheet
//   pictured) under the title "hamlet"; saved as Гамлет.wfx, its next export's title page
//   reads "Гамлет".
//
//   node e2e/pdf_export_real_core.mjs TEST_BRIDGE WRENFOLD TEMPLATE_SHOW OUT_DIR
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { check, finishChecks } from "./checks.mjs";
import { editingShow } from "./editing_shows.mjs";
import { closeRun, cueRecord, launchBrowser, openBridgedPage, openShowWindow, reportFailedRun, startCoreBridge, viewerReady } from "./test_bridge.mjs";
import { animationsDone, kActionMs, readUntil, staysFor, within } from "./waits.mjs";

const require = createRequire(import.meta.url);
const { PDFDocument, StandardFonts, degrees } = require("pdf-lib");
const [server, wrenfold, templateShow, outDir] = process.argv.slice(2);
const root = mkdtempSync(join(tmpdir(), "wrenfold-pdf-export-"));
mkdirSync(outDir, { recursive: true });
const PAGES = 6;
const LETTER = [612, 792];
const LX = "00000000-0000-4000-8000-000000000101";
const SX = "00000000-0000-4000-8000-000000000102";
const uuid = (n) => `0190a1b2-0000-7000-8000-${String(n).padStart(12, "0")}`;

async function scriptPdf(pages) {
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.Helvetica);
  for (let p = 1; p <= pages; p += 1) {
    const page = pdf.addPage(LETTER);
    page.drawText(`Script page ${p}`, { x: 72, y: 720, size: 18, font });
    if (p === 2) {
      page.setRotation(degrees(90));
      page.node.addAnnot(pdf.context.register(pdf.context.obj({ Type: "Annot", Subtype: "Square", Rect: [100, 200, 160, 260], C: [1, 0, 0] })));
    }
  }
  return Buffer.from(await pdf.save());
}

const cue = (n, page, category, number) => cueRecord({
  id: uuid(n), cueNumber: number, cueCategory: category, cueNotes: `Notes ${n}`,
  cuePosition: { x: 30, y: 560 - 7 * (n % 70), page },
  cueDestination: { pagePosition: { x: 150, y: 520 - 7 * (n % 70), page }, highlightPosition: null },
});

const template = JSON.parse(readFileSync(templateShow, "utf8"));
const show = (pdf, cues) => editingShow(template, pdf, cues);

const script = await scriptPdf(PAGES);
// One cue per page, and on page 2 a second one that fires with the first.
const scriptCues = [
  ...Array.from({ length: PAGES }, (_, i) => cue(i + 1, i + 1, i % 2 ? SX : LX, `Q${i + 1}`)),
  { ...cue(PAGES + 1, 2, LX, `Q${PAGES + 1}`), cueDestination: { cueId: uuid(2) } },
];
const showPath = join(root, "Hamlet.wfx");
writeFileSync(showPath, show(script, scriptCues));
// A script long enough to be still writing when the stop is pressed on a busy machine (a 60-page
// one was done before the confirmation had shown); it is stopped early, never written whole.
const LONG = 300;
const longCues = Array.from({ length: 2000 }, (_, i) => cue(i + 1, 1 + (i % LONG), LX, String(i + 1)));
const longPath = join(root, "Long.wfx");
writeFileSync(longPath, show(await scriptPdf(LONG), longCues));
// An encrypted script: readable without a password, but its pages cannot be copied as they are.
const plain = join(root, "plain.pdf");
writeFileSync(plain, script);
const encrypted = join(root, "encrypted.pdf");
execFileSync("qpdf", ["--encrypt", "", "owner", "256", "--", plain, encrypted]);
const lockedPath = join(root, "Locked.wfx");
writeFileSync(lockedPath, show(readFileSync(encrypted), scriptCues));
// Notes in other scripts, one cue each, well apart on page 1.
const WORLD_NOTES = ["Свет на сцене", "Φως στη σκηνή", "אור על הבמה", "مرحبا بكم", "舞台の照明", "무대 조명 켜기", "灯光 → 亮 ✓ ✔"];
const worldCues = WORLD_NOTES.map((notes, i) => ({
  ...cue(i + 1, 1, LX, `Ж${i + 1}`), cueNotes: notes,
  cuePosition: { x: 30, y: 700 - 100 * i, page: 1 }, cueDestination: { pagePosition: { x: 150, y: 690 - 100 * i, page: 1 }, highlightPosition: null },
}));
const worldPath = join(root, "hamlet.wfx");
writeFileSync(worldPath, show(await scriptPdf(2), worldCues));

const bridge = await startCoreBridge(server, wrenfold, root, {});
const browser = await launchBrowser(chromium);
const started = Date.now();
const elapsed = (what) => console.log(`${what} after ${((Date.now() - started) / 1000).toFixed(1)} s`);
const opened = new Set();
async function openShow(path) {
  const label = await openShowWindow(bridge, path, opened, check);
  const { page, problems } = await openBridgedPage(browser, bridge, label, "/wrenfold.html", { width: 1400, height: 1000 });
  await viewerReady(page);
  return { label, page, problems };
}

// The dialog through the core's menu item.
async function openDialog({ label, page }) {
  const dialog = page.getByRole("dialog", { name: "PDF Export Options" });
  // The page may still be subscribing to the core's events when it first reports ready: the
  // item is chosen again until the dialog shows (a second open of the same modal changes nothing).
  for (let attempt = 1; ; attempt += 1) {
    bridge.toCore({ window: label, menu: `Document:ExportPDF:${label}` });
    try {
      await dialog.waitFor({ timeout: kActionMs });
      break;
    } catch (error) {
      if (attempt === 4) throw error;
    }
  }
  await dialog.getByTestId("pdf-export-script-page").or(dialog.getByTestId("pdf-export-title-page")).first().waitFor({ timeout: 45000 });
  return dialog;
}
// The open list is placed again whenever the dialog's height changes (its preview is drawn in
// the background), so on a busy machine a click aimed at an option can land beside it, on the
// list's own padding, and the list stays open: the option is then clicked again where it now is.
async function choose(page, dialog, label, option) {
  const combobox = dialog.getByRole("combobox", { name: label });
  await combobox.click();
  const listbox = page.getByRole("listbox");
  for (let attempt = 1; ; attempt += 1) {
    await page.getByRole("option", { name: option, exact: true }).click();
    try {
      await listbox.waitFor({ state: "hidden", timeout: kActionMs });
      break;
    } catch (error) {
      if (attempt === 3) throw error;
    }
  }
  check((await combobox.textContent())?.includes(option), `${label}: ${option} is chosen`);
}
const pdfPages = (file) => Number(/Pages:\s+(\d+)/.exec(execFileSync("pdfinfo", [file], { encoding: "utf8" }))[1]);
const pageSizes = (file, count) =>
  [...execFileSync("pdfinfo", ["-f", "1", "-l", String(count), file], { encoding: "utf8" }).matchAll(/Page\s+\d+ size:\s+([\d.]+) x ([\d.]+)/g)].map((m) => [Number(m[1]), Number(m[2])]);
const qpdfCheck = (file) => {
  try {
    execFileSync("qpdf", ["--check", file], { encoding: "utf8" });
    return true;
  } catch {
    return false;
  }
};
// The Export button starts the export in the page at once, and a starved page stays busy with it:
// the click does not wait for the page to settle after it (Playwright's wait for navigations the
// click might start timed out there), the test waits for what the export does instead.
const clickExport = (dialog) => dialog.getByRole("button", { name: "Export", exact: true }).click({ noWaitAfter: true });
// Exports with the dialog's current settings into `file` through the core's save dialog.
async function exportTo(dialog, file, viaEnter = false) {
  const mark = bridge.seen.length;
  await bridge.answer(file);
  if (viaEnter) {
    await dialog.page().evaluate(() => document.activeElement?.blur?.());
    await dialog.page().keyboard.press("Enter");
  } else await clickExport(dialog);
  await bridge.coreSays((r) => bridge.seen.indexOf(r) >= mark && r.kind === "dialog" && r.dialog === "save", "the save dialog", 60000);
  await dialog.waitFor({ state: "hidden", timeout: 60000 });
  // Whole once its trailer is in.
  await within(() => existsSync(file) && readFileSync(file).subarray(-32).includes("%%EOF"), 30000);
}

try {
  await bridge.coreReady("ready");
  const doc = await openShow(showPath);
  const N = PAGES;
  const cases = [
    ["seperatePageEven", "Include Cues (Separate Page, Even)", "Generate Title Page", 1 + 2 * N],
    ["seperatePageEven", "Include Cues (Separate Page, Even)", "Skip adding Title Page", 2 * N - 1],
    ["landscapePages", "Include Cues (Landscape Pages)", null, N],
    ["none", "No Cues", null, N],
  ];
  const outputs = {};
  for (const [layout, option, titleChoice, expected] of cases) {
    const dialog = await openDialog(doc);
    await choose(doc.page, dialog, "Include Cues", option);
    if (titleChoice) await choose(doc.page, dialog, "Title Page", titleChoice);
    const name = `${layout}${titleChoice?.startsWith("Skip") ? "_untitled" : ""}`;
    if (layout === "landscapePages") {
      // The second page, turned in the script, upright beside its cue sheet.
      await dialog.getByRole("button", { name: "Next page" }).click();
      await dialog.locator("#PdfCuesRender2\\.5").waitFor({ timeout: kActionMs });
      const bodies = await readUntil(() => dialog.locator("#PdfCuesRender2\\.5 [data-cue-id]").count(), (n) => n === 2);
      await animationsDone(doc.page);
      await doc.page.screenshot({ path: join(outDir, "pdf_export_landscape_preview.png") });
      check(bodies === 2, `the preview's cue sheet of page 2 holds its two cues (${bodies})`);
      const tabs = await dialog.locator("#PdfCuesRender2\\.5").getByRole("img", { name: `Fires with SX-Q2` }).count();
      check(tabs === 1, `the linked cue's body carries its "Fires with" tab in the preview (${tabs})`);
    }
    if (layout === "seperatePageEven" && !titleChoice?.startsWith("Skip")) {
      await dialog.getByRole("button", { name: "Previous page" }).click();
      check((await dialog.getByTestId("pdf-export-position").textContent()) === "Title Page", "the preview opens on the title page");
      await doc.page.screenshot({ path: join(outDir, "pdf_export_title_preview.png") });
    }
    const file = join(root, `${name}.pdf`);
    await exportTo(dialog, file, layout === "none");
    elapsed(name);
    outputs[name] = file;
    const count = existsSync(file) ? pdfPages(file) : -1;
    check(count === expected, `${name}: ${expected} pages (${count})`);
    check(existsSync(file) && qpdfCheck(file), `${name}: qpdf --check passes`);
  }
  check(readFileSync(outputs.none).equals(script), '"No Cues" writes the script byte for byte');
  const sizes = pageSizes(outputs.landscapePages, N);
  check(sizes.length === N && sizes.every(([w, h], i) => (i === 1 ? w === 2 * 792 && h === 612 : w === 2 * 612 && h === 792)),
    `landscape pages are twice as wide, the turned page upright (${JSON.stringify(sizes)})`);
  const rotations = execFileSync("qpdf", ["--json", "--json-key=pages", outputs.landscapePages], { encoding: "utf8" });
  check(!/"\/Rotate":\s*(90|180|270)/.test(rotations), "no landscape page is left turned");
  const evenSizes = pageSizes(outputs.seperatePageEven, 1 + 2 * N);
  // pdfinfo gives a page's unturned size: the turned page 2 is copied as it is, its cue sheet upright.
  check(JSON.stringify(evenSizes.slice(0, 5)) === JSON.stringify([[612, 792], [612, 792], [612, 792], [612, 792], [792, 612]]), `separate pages keep the script's sizes (${JSON.stringify(evenSizes.slice(0, 5))})`);

  // A picture of the turned page and its cue sheet, and its words read back.
  execFileSync("pdftoppm", ["-f", "2", "-l", "2", "-r", "60", "-png", "-singlefile", outputs.landscapePages, join(outDir, "pdf_export_landscape_page2")]);
  check(existsSync(join(outDir, "pdf_export_landscape_page2.png")), "pdftoppm pictures the landscape page");
  const text = execFileSync("pdftotext", ["-f", "2", "-l", "2", "-layout", outputs.landscapePages, "-"], { encoding: "utf8" });
  check(text.includes("SX-Q2") && text.includes("Notes 2") && text.includes("Script page 2"), `the landscape page holds its script, cue body and label (${text.replace(/\s+/g, " ").trim()})`);
  check(text.includes("Fires with SX-Q2"), `the linked cue's tab is named in the written PDF (${text.replace(/\s+/g, " ").trim()})`);
  // The label alone on the script page of the separate-page layout (title, page 1, its sheet, page 2).
  const labels = execFileSync("pdftotext", ["-f", "4", "-l", "4", outputs.seperatePageEven, "-"], { encoding: "utf8" });
  check(labels.includes("SX-Q2") && !labels.includes("Notes 2"), `a script page holds the label, its cue sheet the body (${labels.replace(/\s+/g, " ").trim()})`);
  execFileSync("pdftoppm", ["-f", "3", "-l", "3", "-r", "60", "-png", "-singlefile", outputs.seperatePageEven, join(outDir, "pdf_export_cue_sheet")]);
  check(doc.problems.length === 0, `no page errors (${doc.problems.join("; ")})`);
  await doc.page.close();

  // A longer export shows its progress and stops without writing.
  const long = await openShow(longPath);
  elapsed("the long script open");
  let dialog = await openDialog(long);
  await choose(long.page, dialog, "Include Cues", "Include Cues (Landscape Pages)");
  // Closing while it runs asks first; "Cancel Export" stops it and nothing is asked or written.
  const savesBefore = bridge.seen.filter((r) => r.kind === "dialog" && r.dialog === "save").length;
  // The page itself watches for the first progress, closes the window and presses the stop as
  // soon as each shows (a DOM observer runs right after each render): a 300-page export takes a
  // few seconds, less than the browser's own waits for settled buttons take on a loaded machine.
  const stopping = long.page.evaluate(() => new Promise((resolve) => {
    const confirmSelector = '[role="dialog"][aria-label="Cancel PDF Export?"]';
    const buttonIn = (selector, name) => [...(document.querySelector(selector)?.querySelectorAll("button") ?? [])].find((b) => b.textContent === name || b.getAttribute("aria-label") === name);
    let progress = null;
    const finish = (pressed) => {
      observer.disconnect();
      resolve({ progress, pressed });
    };
    const step = () => {
      progress ??= document.querySelector('[data-testid="pdf-export-progress"]')?.textContent ?? null;
      if (progress === null) return;
      const stop = buttonIn(confirmSelector, "Cancel Export");
      if (stop) {
        stop.click();
        return finish(true);
      }
      if (!document.querySelector(confirmSelector)) buttonIn('[role="dialog"]', "Close PDF Export Options")?.click();
    };
    const observer = new MutationObserver(step);
    observer.observe(document.body, { childList: true, subtree: true, characterData: true });
    setTimeout(() => finish(false), 20000);
  }));
  await clickExport(dialog);
  const { progress, pressed } = await stopping;
  check(new RegExp(`^Rendering Page \\d+ of ${LONG}$`).test(progress ?? ""), `the export shows its progress (${progress})`);
  check(pressed, "closing while it runs asks first, and offers \"Cancel Export\"");
  await dialog.waitFor({ state: "hidden", timeout: kActionMs });
  const saves = () => bridge.seen.filter((r) => r.kind === "dialog" && r.dialog === "save").length;
  check(await staysFor(() => saves() === savesBefore, 1500), `a stopped export asks for no file (${JSON.stringify(bridge.seen.filter((r) => r.kind === "dialog" && r.dialog === "save").slice(savesBefore))})`);
  check(long.problems.length === 0, `no page errors on the long script (${long.problems.join("; ")})`);
  await long.page.close();

  elapsed("the long export stopped");
  // Every script as written, under the file's name without its extension, before and after a
  // Save As under another name.
  const world = await openShow(worldPath);
  const pageText = (file, n) => execFileSync("pdftotext", ["-f", String(n), "-l", String(n), file, "-"], { encoding: "utf8" });
  dialog = await openDialog(world);
  await choose(world.page, dialog, "Include Cues", "Include Cues (Separate Page, Even)");
  await choose(world.page, dialog, "Title Page", "Generate Title Page");
  for (let i = 0; i < 3 && (await dialog.getByTestId("pdf-export-position").textContent()) !== "Title Page"; i += 1) await dialog.getByRole("button", { name: "Previous page" }).click();
  const previewTitle = await dialog.getByTestId("pdf-export-title-page").locator("h3").textContent({ timeout: kActionMs });
  check(previewTitle === "hamlet", `the preview's title page names the show's file without ".wfx" (${previewTitle})`);
  const worldFile = join(root, "world.pdf");
  await exportTo(dialog, worldFile);
  const worldTitle = pageText(worldFile, 1).trim();
  check(worldTitle === "hamlet\n\nCues Generated by Wrenfold", `the title page names the show's file without ".wfx" (${JSON.stringify(worldTitle)})`);
  const sheet = pageText(worldFile, 3);
  const lost = [...WORLD_NOTES, ...WORLD_NOTES.map((_, i) => `LX-Ж${i + 1}`)].filter((text) => !sheet.includes(text));
  check(lost.length === 0, `the cue sheet holds every note and title as written (missing ${JSON.stringify(lost)} in ${JSON.stringify(sheet)})`);
  check(pageText(worldFile, 2).includes("LX-Ж1"), "the script page's labels are written as typed");
  execFileSync("pdftoppm", ["-f", "3", "-l", "3", "-r", "80", "-png", "-singlefile", worldFile, join(outDir, "pdf_export_world_notes")]);
  const renamed = join(root, "Гамлет.wfx");
  await bridge.answer(renamed);
  bridge.toCore({ window: world.label, menu: `Document:SaveAs:${world.label}` });
  await world.page.waitForFunction((p) => document.getElementById("DocumentSnackbar")?.textContent === "Saved file to " + p, renamed, { timeout: 60000 });
  dialog = await openDialog(world);
  const renamedFile = join(root, "renamed.pdf");
  await exportTo(dialog, renamedFile);
  const renamedTitle = pageText(renamedFile, 1).trim();
  check(renamedTitle === "Гамлет\n\nCues Generated by Wrenfold", `after Save As the title page names the new file (${JSON.stringify(renamedTitle)})`);
  check(world.problems.length === 0, `no page errors on the show in other scripts (${world.problems.join("; ")})`);
  await world.page.close();

  // An encrypted script: a clear error, nothing written.
  const locked = await openShow(lockedPath);
  dialog = await openDialog(locked);
  await choose(locked.page, dialog, "Include Cues", "Include Cues (Landscape Pages)");
  const before = bridge.seen.filter((r) => r.kind === "dialog" && r.dialog === "save").length;
  await clickExport(dialog);
  const error = await dialog.getByTestId("pdf-export-error").textContent({ timeout: kActionMs });
  check(/encrypted/.test(error ?? ""), `an encrypted script is refused clearly (${error})`);
  check(bridge.seen.filter((r) => r.kind === "dialog" && r.dialog === "save").length === before, "and nothing is written");
  await locked.page.screenshot({ path: join(outDir, "pdf_export_encrypted.png") });
  await locked.page.close();
} catch (error) {
  await reportFailedRun(error, browser, outDir);
} finally {
  await closeRun(browser, [bridge], root);
}
finishChecks();
