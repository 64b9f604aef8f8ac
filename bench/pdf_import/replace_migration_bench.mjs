// Replacing a show's script in the document window's import dialog with "Match & Migrate", end
// to end: from "Confirm Import" to "Import Complete" (the migration in the core, the new PDF in
// the viewer, the cues moved), in headless Chromium bridged into the real core. The new script
// is the old one with lines inserted on page 3, so every later cue has to move.
//
//   node replace_migration_bench.mjs --bridge UI_TEST_BRIDGE --wrenfold WRENFOLD --template SHOW
//        --make-script MAKE_SCRIPT_PDF [--pages 300] [--cues 600] [--runs 3] [--profile FILE]
//
// --profile keeps a DevTools CPU profile of the first run's timed part in FILE and prints where
// the page spent its time.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";

const here = dirname(fileURLToPath(import.meta.url));
const ui = join(here, "..", "..", "ui");
const require = createRequire(join(ui, "package.json"));
const { chromium } = require("playwright-core");
const { openBridgedPage, startBridge } = await import(join(ui, "e2e", "test_bridge.mjs"));
const { kActionMs } = await import(join(ui, "e2e", "waits.mjs"));
const { launchChromium } = await import(join(ui, "e2e", "chromium_launch.mjs"));
const { chooseMenuItem } = await import(join(ui, "e2e", "menus.mjs"));
const { startCpuProfile } = await import(join(here, "cpu_profile.mjs"));

const { values: opt } = parseArgs({
  options: {
    bridge: { type: "string" },
    wrenfold: { type: "string" },
    template: { type: "string" },
    "make-script": { type: "string" },
    pages: { type: "string", default: "300" },
    cues: { type: "string", default: "600" },
    runs: { type: "string", default: "3" },
    profile: { type: "string" },
  },
});
const PAGES = Number(opt.pages), CUES = Number(opt.cues), RUNS = Number(opt.runs);
const root = mkdtempSync(join(tmpdir(), "wrenfold-bench-replace-"));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const oldPdf = join(root, "Script.pdf");
const newPdf = join(root, "Revised.pdf");
execFileSync("/usr/bin/python3", [opt["make-script"], oldPdf, String(PAGES)]);
execFileSync("/usr/bin/python3", [opt["make-script"], newPdf, String(PAGES), "--insert-lines", "3:6"]);

// Cues spread over the script, each on the first word of a line (the generator draws its 30 lines
// at x 72, one every 20 pt from y 720 down) with an arrow to the same word.
const template = JSON.parse(readFileSync(opt.template, "utf8"));
const LX = "00000000-0000-4000-8000-000000000101";
const uuid = (n) => `0190a1b2-0000-7000-8000-${String(n).padStart(12, "0")}`;
const cues = Array.from({ length: CUES }, (_, i) => {
  const page = 1 + Math.floor((i * PAGES) / CUES);
  const at = { x: 80, y: 724 - 20 * ((i * 7) % 30), page };
  return {
    id: uuid(i + 1), cueNumber: String(i + 1), cueCategory: LX, cueNotes: null, cueDescription: "", cuePosition: at,
    cueDestination: { pagePosition: at, highlightPosition: null }, cueDestinationShape: "none", cueDestinationStrikethrough: false,
    cueExtensions: [], ignoredWarningTypes: [],
  };
});
function writeShow(name) {
  const s = structuredClone(template);
  s.showFile.cues = cues;
  const settings = structuredClone(Object.values(s.showFile.userSettingsByUsername)[0]);
  settings.viewSettings.showViewMode = "editMode";
  s.showFile.userSettingsByUsername = { __default__: settings };
  s.showFile.defaultUsername = null;
  s.pdf = readFileSync(oldPdf).toString("base64");
  writeFileSync(join(root, name), JSON.stringify(s));
  return join(root, name);
}

const bridge = await startBridge(opt.bridge, {
  core: opt.wrenfold,
  env: { ...process.env, XDG_CONFIG_HOME: join(root, "config"), XDG_STATE_HOME: join(root, "state") },
});
const browser = await launchChromium(chromium);
let failed = false;
let lastPage = null;
try {
  await bridge.coreReady("ready");
  const times = [];
  for (let run = 1; run <= RUNS; run += 1) {
    const id = `open${run}`;
    bridge.toCore({ window: "Welcome", command: "new_window_with_file", args: { file: writeShow(`Show${run}.wfx`) }, id });
    await bridge.coreSays((r) => r.kind === "result" && r.id === id, "the show opens");
    const label = `Document:${run}-Pdf`;
    await bridge.coreSays((r) => r.kind === "window" && r.op === "create" && r.label === label, "its window");
    const { page } = await openBridgedPage(browser, bridge, label, "/wrenfold.html", { width: 1100, height: 800 });
    lastPage = page;
    await page.waitForFunction(() => document.querySelector("[data-testid=viewer-state]")?.dataset.ready === "true", null, { timeout: 60000 });
    if (!chooseMenuItem(bridge, label, "Import PDF")) throw new Error("no Import PDF menu item");
    const dialog = page.getByRole("dialog", { name: "Import PDF" });
    await dialog.waitFor({ timeout: kActionMs });
    bridge.toCore({ answer: [newPdf] });
    await dialog.getByRole("button", { name: /Drag and drop your PDF script here/ }).click();
    // Both scans answered, the new script's count beside the old one's.
    await dialog.getByRole("row", { name: /^Pages/ }).filter({ hasText: new RegExp(`^Pages\\s*${PAGES}\\s*\\d+$`) }).waitFor({ timeout: 120000 });
    await dialog.getByRole("row", { name: /^Words/ }).filter({ hasNotText: "…" }).waitFor({ timeout: 120000 });
    const profiler = run === 1 && opt.profile ? await startCpuProfile(page) : null;
    const started = performance.now();
    await dialog.getByRole("button", { name: "Confirm Import" }).click();
    // When each working step became active, to tell the stages' shares apart.
    const timeline = [];
    const watch = setInterval(() => {
      void page.evaluate(() => [...document.querySelectorAll("[data-step][data-status=active]")].map((e) => e.dataset.step).join("+"))
        .then((active) => {
          if (active && timeline.at(-1)?.active !== active) timeline.push({ active, at: performance.now() - started });
        }, () => undefined);
    }, 50);
    const complete = page.getByRole("dialog", { name: "Import Complete" });
    await complete.waitFor({ timeout: 120000 });
    const elapsed = performance.now() - started;
    clearInterval(watch);
    // The page's own marks of the run's steps (page times from the last "confirmed" on).
    const marks = await page.evaluate(() => {
      const all = performance.getEntriesByType("mark").filter((m) => m.name.startsWith("pdf-import:"));
      const from = all.findLastIndex((m) => m.name === "pdf-import:confirmed");
      return all.slice(Math.max(0, from)).map((m) => ({ name: m.name.slice("pdf-import:".length), at: m.startTime }));
    });
    if (profiler) console.log((await profiler.stop(opt.profile, { marks })).join("\n"));
    console.log(`  marks: ${marks.map((m) => `${m.name} ${((m.at - marks[0].at) / 1000).toFixed(2)} s`).join(", ")}`);
    console.log(`  steps: ${timeline.map((t) => `${t.active} from ${(t.at / 1000).toFixed(2)} s`).join(", ")}`);
    const report = await complete.getByTestId("pdf-import-report").innerText();
    if (!report.includes(`of ${CUES} cue(s) were successfully mapped`)) throw new Error(`unexpected report: ${report}`);
    times.push(elapsed);
    console.log(`run ${run}: ${(elapsed / 1000).toFixed(2)} s (${report.split("\n")[0]})`);
    await page.close();
  }
  console.log(`replace-mode migration, ${PAGES} pages, ${CUES} cues: median ${(median(times) / 1000).toFixed(2)} s over ${RUNS} run(s) (target under 5 s)`);
} catch (error) {
  console.error(`benchmark failed: ${error}`);
  // What the dialog showed when it stopped, to tell a slow core from a changed screen.
  const shown = await lastPage?.getByRole("dialog").first().innerText({ timeout: 2000 }).catch(() => null);
  if (shown) console.error(`the dialog showed:\n${shown}`);
  failed = true;
} finally {
  await browser.close();
  await bridge.close();
  rmSync(root, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
