// The PDF import dialog of the welcome window in headless Chromium, its bridge carried into the
// real core (`wrenfold --headless`): "New File from PDF" opens the dialog; a scanned script
// (two large page images, made with ImageMagick and img2pdf) is offered optimisation and its
// new document holds a smaller PDF; a 20-page script (made with ReportLab) shows its page and
// word counts and becomes a show whose document window the core opens, holding the script
// byte for byte. Screenshots of the dialog go to OUT_DIR.
//
//   node e2e/pdf_import_real_core.mjs TEST_BRIDGE WRENFOLD MAKE_SCRIPT_PDF OUT_DIR
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { closeRun, invokeFromPage, launchBrowser, openBridgedPage, reportFailedRun, startBridge } from "./test_bridge.mjs";
import { check, finishChecks } from "./checks.mjs";
import { kActionMs, readUntil } from "./waits.mjs";

const [server, wrenfold, makeScript, outDir] = process.argv.slice(2);
mkdirSync(outDir, { recursive: true });

const root = mkdtempSync(join(tmpdir(), "wrenfold-pdf-import-"));
const script = join(root, "Hamlet.pdf");
const scan = join(root, "Scanned Tempest.pdf");
execFileSync("/usr/bin/python3", [makeScript, script, "20", "--words-file", `${script}.words`]);
const scriptWords = Number(readFileSync(`${script}.words`, "utf8"));
execFileSync("convert", ["-size", "3000x4000", "gradient:white-navy", "-seed", "3", "-attenuate", "2", "+noise", "Uniform",
  "-quality", "92", join(root, "page1.jpg")]);
execFileSync("convert", ["-size", "3000x4000", "gradient:white-black", "-colorspace", "Gray", "-quality", "92", join(root, "page2.jpg")]);
execFileSync("img2pdf", ["-o", scan, join(root, "page1.jpg"), join(root, "page2.jpg")]);

const browser = await launchBrowser(chromium);

// A core of its own (the welcome window closes once its import has become a show) with its
// welcome page bridged in.
// The title bar of each new show's page: its base title and its suffix.
const shownTitles = [];
async function startCore(name) {
  mkdirSync(join(root, name, "config", "org.wrenfold.desktop"), { recursive: true });
  const bridge = await startBridge(server, {
    core: wrenfold,
    env: { ...process.env, XDG_CONFIG_HOME: join(root, name, "config"), XDG_STATE_HOME: join(root, name, "state") },
  });
  await bridge.coreReady("ready");
  const { page, problems } = await openBridgedPage(browser, bridge, "Welcome", "/welcome.html", { width: 1000, height: 720 });
  let mark = -1;
  // "New File from PDF", then `path` chosen in the core's open dialog.
  async function choose(path) {
    const dialog = page.getByRole("dialog", { name: "New Document" });
    // The button asks the core to tell the page to open the dialog. On a starved machine the
    // first click can come before the page hears that event, so the click is repeated (opening
    // an open dialog again changes nothing).
    for (let attempt = 1; ; attempt += 1) {
      await page.getByRole("button", { name: "New File from PDF" }).click();
      try {
        await dialog.waitFor({ timeout: 5000 });
        break;
      } catch (error) {
        if (attempt === 3) throw error;
      }
    }
    await bridge.answer([path]);
    await dialog.getByRole("button", { name: /Drag and drop your PDF script here/ }).click();
    const picked = await bridge.coreSays((r) => r.kind === "dialog" && r.dialog === "open" && bridge.seen.indexOf(r) > mark, "the open dialog");
    mark = bridge.seen.indexOf(picked);
    check(picked.title === "Pick a PDF or WFX file for your show's script", `the core's open dialog (${picked.title})`);
    return dialog;
  }
  // "Create Document": the core opens the show's window and closes the welcome window; the
  // show's PDF as the new window's page reads it.
  async function create(dialog) {
    await dialog.getByRole("button", { name: "Create Document" }).click();
    const opened = await bridge.coreSays((r) => r.kind === "window" && r.op === "create" && r.label === "Document:1-Pdf", "the show's window", 60000);
    const closed = await bridge.coreSays((r) => r.kind === "window" && r.op === "destroy" && r.label === "Welcome", "the welcome window closing");
    check(bridge.seen.indexOf(opened) < bridge.seen.indexOf(closed), "the show's document window opens, then the welcome window closes");
    const show = await openBridgedPage(browser, bridge, "Document:1-Pdf", "/wrenfold.html");
    const pdf = await invokeFromPage(bridge, show.page, "get_document_pdf");
    // The page draws the core's title of a show never saved (once the page has it in place of
    // its own) as the show's name with the suffix apart.
    const titleText = (id) => show.page.getByTestId(id).first().textContent();
    shownTitles.push(await readUntil(async () => [await titleText("title-base"), await titleText("title-suffix")], ([base]) => Boolean(base) && base !== "Wrenfold"));
    await show.page.close();
    return pdf.ok ? pdf.value : null;
  }
  return { bridge, page, problems, choose, create };
}

const cores = [];
try {
  // The scanned script, after a choice that is cancelled.
  const first = await startCore("first");
  cores.push(first);
  let dialog = await first.choose(script);
  await dialog.getByTestId("pdf-import-stats").getByText(/20 pages/).waitFor({ timeout: kActionMs });
  await dialog.getByRole("button", { name: "Cancel", exact: true }).click();
  await dialog.waitFor({ state: "hidden", timeout: kActionMs });
  dialog = await first.choose(scan);
  await dialog.getByText("Wrenfold has detected that this PDF contains many large images").waitFor({ timeout: kActionMs });
  await dialog.getByTestId("pdf-import-stats").getByText("2 pages · 0 words").waitFor({ timeout: kActionMs });
  check(await dialog.getByTestId("pdf-import-file-name").textContent() === "Scanned Tempest.pdf", "the chosen file's name");
  check(await dialog.getByLabel("Optimization pass - Reduces PDF file size for performance").count() === 1, "the plan shows the optimisation pass");
  await first.page.screenshot({ path: join(outDir, "pdf_import_scanned.png") });
  const scanned = await first.create(dialog);
  check(first.bridge.seen.filter((r) => r.kind === "window" && r.op === "create" && r.label.startsWith("Document:")).length === 1,
    "the cancelled choice opened no document");
  const phases = first.bridge.seen.filter((r) => r.kind === "event" && r.event === "PdfOptimizationProgress").map((r) => r.payload.phase);
  check(phases.includes("Optimizing") && phases.at(-1) === "Finished", `the optimisation ran to the end (${phases.join(", ")})`);
  const size = scanned ? scanned.pdfData.length : -1;
  check(size > 0 && size < statSync(scan).size / 2, `the scanned script becomes a show holding a smaller PDF (${size} of ${statSync(scan).size} bytes)`);
  check(first.problems.length === 0, `no errors on the first welcome page (${first.problems.join(" | ")})`);

  // The 20-page text script, which needs no optimisation.
  const second = await startCore("second");
  cores.push(second);
  dialog = await second.choose(script);
  await dialog.getByTestId("pdf-import-stats").getByText(`20 pages · ${scriptWords.toLocaleString("en-US")} words`).waitFor({ timeout: kActionMs });
  check(await dialog.getByTestId("pdf-optimisation-notice").count() === 0, "a text script gets no optimisation notice");
  await second.page.screenshot({ path: join(outDir, "pdf_import_script.png") });
  const show = await second.create(dialog);
  check(show !== null && Buffer.from(show.pdfData).equals(readFileSync(script)), "the 20-page script becomes a show holding the script byte for byte");
  const titles = second.bridge.seen.filter((r) => r.kind === "window" && r.label === "Document:1-Pdf" && (r.op === "title" || r.op === "create"));
  check(titles.at(-1)?.title === "Hamlet - unsaved", `the show's window is named after the script (${titles.at(-1)?.title})`);
  check(JSON.stringify(shownTitles.at(-1)) === JSON.stringify(["Hamlet", " - unsaved"]),
    `the page's title bar shows "Hamlet" with the suffix " - unsaved" apart (${JSON.stringify(shownTitles.at(-1))})`);
  check(second.problems.length === 0, `no errors on the second welcome page (${second.problems.join(" | ")})`);
} catch (error) {
  await reportFailedRun(error, browser, outDir);
} finally {
  await closeRun(browser, cores.map((core) => core.bridge), root);
}
finishChecks();
