// Files dragged from the desktop onto the document window, in headless Chromium with its bridge
// carried into the real core (`wrenfold --headless`). The core's driver plays the desktop shell's
// part: it reports the drag's enter, leave and drop with the files' paths to the window, as the
// GTK shell does for a real drag.
// - the import dialog's drop zone lights while a file is held over it; a dropped PDF is chosen
//   and imported; a drop while the dialog is closed opens nothing;
// - the merge dialog shows "Drop file to merge" while a file is held over it; a dropped file that
//   is not a show file is ignored; a dropped show file is read and merged;
// - a file dropped on the page itself (a DOM drop, as Chromium makes it) is refused, so that the
//   page is never replaced by the file.
// Screenshots of both dialogs' drop states go to OUT_DIR.
//
//   node e2e/file_drop_real_core.mjs TEST_BRIDGE WRENFOLD TEMPLATE_SHOW PDF OUT_DIR
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { check, finishChecks } from "./checks.mjs";
import { chooseMenuItem } from "./menus.mjs";
import { closeRun, importCompletes, launchBrowser, openBridgedPage, openShowWindow, reportFailedRun, startCoreBridge, viewerReady } from "./test_bridge.mjs";
import { kActionMs, staysFor, within } from "./waits.mjs";

const [server, wrenfold, templateShow, pdfFile, outDir] = process.argv.slice(2);
const root = mkdtempSync(join(tmpdir(), "wrenfold-file-drop-"));
mkdirSync(outDir, { recursive: true });

const template = JSON.parse(readFileSync(templateShow, "utf8"));
const user = template.showFile.userSettingsByUsername[template.showFile.defaultUsername];
user.viewSettings.showViewMode = "editMode";
const showPath = join(root, "Show.wfx");
const incomingPath = join(root, "Incoming.wfx");
const incoming = structuredClone(template);
const PYRO = "0190b000-0000-7000-8000-0000000001aa";
incoming.showFile.cueCategories = [{ ...incoming.showFile.cueCategories[0], id: PYRO, fullName: "Pyro", shortHand: "PY", color: "#ff5500" }];
incoming.showFile.cues = incoming.showFile.cues.slice(0, 2).map((c, i) => ({ ...c, id: `0190b000-0000-7000-8000-00000000000${i + 1}`, cueCategory: PYRO, cueDestination: null }));
writeFileSync(showPath, JSON.stringify(template));
writeFileSync(incomingPath, JSON.stringify(incoming));
const scriptPath = join(root, "New Script.pdf");
copyFileSync(pdfFile, scriptPath);

const bridge = await startCoreBridge(server, wrenfold, root, {});
const browser = await launchBrowser(chromium);
// The desktop's part: a file drag over the window, and its drop.
const drag = (label, phase, paths = []) => bridge.toCore({ window: label, drag: phase, paths });
const state = (page) => page.evaluate(() => window.wrenfoldState.getShowState());
// Whether the element is fully shown, its fade-in over.
const opaque = (locator) => locator.evaluate((e) => {
  let opacity = 1;
  for (let n = e; n; n = n.parentElement) opacity *= Number(getComputedStyle(n).opacity);
  return opacity === 1;
});
// Polled until it answers true or the time runs out.
const eventually = async (probe, ms = kActionMs) => (await within(probe, ms)) !== null;

try {
  await bridge.coreReady("ready");
  const label = await openShowWindow(bridge, showPath, new Set(), check);
  const { page, problems } = await openBridgedPage(browser, bridge, label, "/wrenfold.html", { width: 1100, height: 800 });
  await viewerReady(page);

  // A DOM file drop on the page is refused: the browser's default would show the file instead.
  const refused = await page.evaluate(() => {
    const data = new DataTransfer();
    data.items.add(new File(["%PDF-1.4"], "Dropped.pdf", { type: "application/pdf" }));
    return ["dragover", "drop"].map((type) => {
      const event = new DragEvent(type, { dataTransfer: data, bubbles: true, cancelable: true });
      document.body.dispatchEvent(event);
      return event.defaultPrevented;
    });
  });
  check(refused.every(Boolean), `a file dragged over and dropped on the page is refused (${refused})`);

  // With no dialog open, a dropped PDF opens nothing.
  drag(label, "drop", [scriptPath]);
  check(await staysFor(async () => (await page.getByRole("dialog").count()) === 0, 500), "a PDF dropped with no dialog open opens nothing");

  // The import dialog: the drop zone lights while held over it, and takes the dropped PDF.
  check(chooseMenuItem(bridge, label, "Import PDF"), "the document menu has Import PDF");
  const importer = page.getByRole("dialog", { name: "Import PDF" });
  await importer.waitFor({ timeout: kActionMs });
  const zone = importer.getByTestId("pdf-drop-zone");
  const border = () => zone.evaluate((e) => getComputedStyle(e).borderTopColor);
  const idle = await border();
  drag(label, "enter");
  check(await eventually(async () => (await border()) !== idle), "the drop zone's border changes while a file is held over it");
  check(await eventually(() => opaque(importer)), "the import dialog is shown");
  await page.screenshot({ path: join(outDir, "import_drop_state.png") });
  drag(label, "leave");
  check(await eventually(async () => (await border()) === idle), "the drop zone's border returns when the file leaves");
  drag(label, "enter");
  drag(label, "drop", [scriptPath]);
  await importer.getByTestId("pdf-import-file-name").filter({ hasText: "New Script.pdf" }).waitFor({ timeout: kActionMs });
  check(true, "a PDF dropped on the import dialog is chosen");
  await importer.getByRole("button", { name: "Confirm Import" }).click();
  const complete = await importCompletes(page, join(outDir, "import_not_complete.png"));
  check(await complete.getByText("The PDF was imported successfully.").count() === 1, "the dropped PDF is imported");
  await complete.getByRole("button", { name: "Done" }).click();
  await complete.waitFor({ state: "hidden", timeout: kActionMs });
  await importer.waitFor({ state: "hidden", timeout: kActionMs });

  // The merge dialog: "Drop file to merge" while held over it; only a show file is taken.
  check(chooseMenuItem(bridge, label, "Merge Show Files"), "the document menu has Merge Show Files");
  const merge = page.getByRole("dialog", { name: "Merge Show File" });
  await merge.waitFor({ timeout: kActionMs });
  drag(label, "enter");
  await merge.getByText("Drop file to merge").waitFor({ timeout: kActionMs });
  check(true, "a file held over the merge dialog shows \"Drop file to merge\"");
  check(await eventually(() => opaque(merge)), "the merge dialog is shown");
  await page.screenshot({ path: join(outDir, "merge_drop_state.png") });
  drag(label, "drop", [scriptPath]);
  await merge.getByText("Drop a show file here or click to choose a file").waitFor({ timeout: kActionMs });
  check(await staysFor(async () => (await merge.getByText("Merge Cue Categories:").count()) === 0, 500), "a dropped PDF is not taken as a show file to merge");
  drag(label, "enter");
  drag(label, "drop", [incomingPath]);
  await merge.getByText("Merge Cue Categories:").waitFor({ timeout: kActionMs });
  await merge.getByRole("checkbox", { name: "Pyro" }).check();
  await merge.getByRole("button", { name: "Merge", exact: true }).click();
  await merge.waitFor({ state: "hidden", timeout: kActionMs });
  const merged = await state(page);
  const pyro = merged.cueCategories.find((c) => c.fullName === "Pyro");
  check(pyro !== undefined && merged.cues.filter((c) => c.cueCategory === pyro.id).length === 2, "the dropped show file's Pyro category and its two cues are merged");
  check(problems.length === 0, `no page errors (${problems.join(" | ")})`);
} catch (error) {
  await reportFailedRun(error, browser, outDir);
} finally {
  await closeRun(browser, [bridge], root);
}
finishChecks();
