// Notes typed into a cue's editor in headless Chromium, the document window bridged into the real
// core: an added cue's notes take --chars characters, one key every --delay ms, sent as a
// keyboard sends them (each key leaves at its time, whether or not the page has handled the one
// before), and the time from the last key to the first frame whose notes field shows the whole
// text is taken. --slowdown slows the page's processor that many times (WebKitGTK runs the
// page's script several times slower than Chromium); --cues adds that many cues to the show.
// --field table types into the first row's notes in the table view instead (emptied before each
// run). Prints the figures as JSON; fails only when the text never arrives.
//
//   node typing_bench.mjs --bridge UI_TEST_BRIDGE --wrenfold WRENFOLD --template SHOW --pdf SCRIPT
//        [--chars 132] [--delay 10] [--runs 3] [--slowdown 1] [--cues 0] [--limit 60000]
//        [--field editor|table] [--profile PREFIX]
// --profile writes the page's CPU profile of the first run's typing to PREFIX-typing.cpuprofile.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { benchOptions, chromium, cueRecord, launchChromium, openBridgedPage, openShowWindow, quantile, sleep, startBridge } from "./bench_common.mjs";

const opt = benchOptions({ pdf: "", chars: 132, delay: 10, runs: 3, slowdown: 1, cues: 0, limit: 60000, field: "editor", profile: "" });
const TABLE = opt.field === "table";
const CHARS = Number(opt.chars), DELAY_MS = Number(opt.delay), RUNS = Number(opt.runs), LIMIT_MS = Number(opt.limit);
const WORDS = "Fade the house to half on the bell, then snap to the night state with the moon special up ";
const TEXT = WORDS.repeat(Math.ceil(CHARS / WORDS.length)).slice(0, CHARS).trimEnd() || "x";
const root = mkdtempSync(join(tmpdir(), "wrenfold-bench-typing-"));

function showFile() {
  const s = JSON.parse(readFileSync(opt.template, "utf8"));
  const file = s.showFile;
  const category = file.cueCategories[0].id;
  const more = Number(opt.cues);
  for (let i = 0; i < more; i += 1) {
    file.cues.push(cueRecord({
      id: `0190a1b2-0000-7000-8000-${String(i + 1).padStart(12, "0")}`,
      cueNumber: String(100 + i),
      cueCategory: category,
      cuePosition: { x: 20, y: 760 - (i % 20) * 35, page: 1 + Math.floor(i / 20) },
      cueDestination: { pagePosition: { x: 150, y: 760 - (i % 20) * 35, page: 1 + Math.floor(i / 20) }, highlightPosition: null },
    }));
  }
  const user = file.userSettingsByUsername[file.defaultUsername];
  user.viewSettings.showViewMode = "editMode";
  s.pdf = readFileSync(opt.pdf).toString("base64");
  return JSON.stringify(s);
}

const show = join(root, "Show.wfx");
writeFileSync(show, showFile());
const bridge = await startBridge(opt.bridge, {
  core: opt.wrenfold,
  env: { ...process.env, XDG_CONFIG_HOME: join(root, "config"), XDG_STATE_HOME: join(root, "state") },
});
const browser = await launchChromium(chromium);
const figures = { field: TABLE ? "table" : "editor", chars: TEXT.length, delayMs: DELAY_MS, slowdown: Number(opt.slowdown), cues: Number(opt.cues), runs: [] };
let failed = false;
try {
  await bridge.coreReady("ready");
  const label = await openShowWindow(bridge, show, new Set(), (ok, what) => {
    if (!ok) throw new Error(what);
  });
  const { page } = await openBridgedPage(browser, bridge, label, "/wrenfold.html", { width: 1280, height: 900 });
  await page.waitForFunction(() => document.querySelector("[data-testid=viewer-state]")?.dataset.ready === "true", null, { timeout: 120000 });
  await page.waitForFunction(() => performance.getEntriesByName("replicas-imported").length > 0, null, { timeout: 120000 });
  const cdp = await page.context().newCDPSession(page);
  // The document of the field typed into: the viewer's frame (the cue editor) or the window's own (the table).
  const frameDoc = TABLE ? () => document : () => document.getElementById("iframe").contentDocument;
  if (TABLE) {
    await page.locator("#ViewSwitchButton").click();
    await page.locator("[id^=TablecueNotes]").first().waitFor({ timeout: 60000 });
  }
  for (let run = 0; run < RUNS; run += 1) {
    if (TABLE) {
      await page.locator("[id^=TablecueNotes]").first().click();
      await page.keyboard.press("Control+A");
      await page.keyboard.press("Backspace");
      await page.waitForFunction(() => document.activeElement?.id?.startsWith("TablecueNotes") && document.activeElement.value === "", null, { timeout: 60000 });
    } else {
      await page.getByRole("button", { name: "Add Lighting Cue" }).click();
      await page.waitForFunction((doc) => {
        const field = (0, eval)(doc)().activeElement;
        return field?.id?.startsWith("CueNotesField") ? field.id : false;
      }, `(${frameDoc})`, { timeout: 60000 });
    }
    // The first frame whose notes field holds the whole text, heard from the page itself.
    await page.evaluate(({ doc, text }) => {
      const field = (0, eval)(doc)().activeElement;
      window.__typedShownAt = null;
      const look = () => {
        if (field.value === text) window.__typedShownAt = performance.timeOrigin + performance.now();
        else requestAnimationFrame(look);
      };
      requestAnimationFrame(look);
    }, { doc: `(${frameDoc})`, text: TEXT });
    const profiling = run === 0 && opt.profile;
    if (profiling) {
      await cdp.send("Profiler.enable");
      await cdp.send("Profiler.start");
    }
    await cdp.send("Emulation.setCPUThrottlingRate", { rate: Number(opt.slowdown) });
    // Each key leaves at its time: a key's dispatch is not awaited before the next one's.
    const sent = [];
    const started = performance.timeOrigin + performance.now();
    for (const [i, ch] of [...TEXT].entries()) {
      const code = /[a-z]/i.test(ch) ? ch.toUpperCase().charCodeAt(0) : ch === " " ? 32 : 0;
      const key = { key: ch, text: ch, unmodifiedText: ch, windowsVirtualKeyCode: code, nativeVirtualKeyCode: code };
      sent.push(cdp.send("Input.dispatchKeyEvent", { type: "keyDown", ...key }), cdp.send("Input.dispatchKeyEvent", { type: "keyUp", ...key, text: undefined }));
      if (i < TEXT.length - 1) await sleep(DELAY_MS);
    }
    const lastKey = performance.timeOrigin + performance.now();
    const shownAt = await page
      .waitForFunction(() => window.__typedShownAt, null, { timeout: LIMIT_MS, polling: 50 })
      .then((handle) => handle.jsonValue())
      .catch(() => null);
    await Promise.all(sent);
    await cdp.send("Emulation.setCPUThrottlingRate", { rate: 1 });
    if (profiling) writeFileSync(`${opt.profile}-typing.cpuprofile`, JSON.stringify((await cdp.send("Profiler.stop")).profile));
    figures.runs.push({ typingMs: Math.round(lastKey - started), shownAfterLastKeyMs: shownAt === null ? null : Math.round(shownAt - lastKey) });
    if (shownAt === null) failed = true;
    // Enter closes the editor (the next run adds a cue of its own) or leaves the table's field.
    await page.keyboard.press("Enter");
    if (TABLE) await page.waitForFunction(() => !document.activeElement?.id?.startsWith("TablecueNotes"), null, { timeout: 60000 });
    else await page.waitForFunction((doc) => !(0, eval)(doc)().querySelector("[id^=CueNotesField]"), `(${frameDoc})`, { timeout: 60000 });
  }
  await page.close();
} finally {
  await browser.close();
  await bridge.close();
  rmSync(root, { recursive: true, force: true });
}
const lags = figures.runs.map((r) => r.shownAfterLastKeyMs).filter((v) => v !== null);
figures.shownAfterLastKeyMedianMs = lags.length ? quantile(lags, 0.5) : null;
figures.shownAfterLastKeyMaxMs = lags.length ? Math.max(...lags) : null;
console.log(JSON.stringify(figures, null, 1));
process.exit(failed || lags.length !== RUNS ? 1 : 0);
