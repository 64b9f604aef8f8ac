// A show opened in the document window's page against the real `wrenfold --headless`, with no
// edit: once the page has loaded its replicas and settled, the core still holds the show as it
// read it (but for the window's place, which the page stores as it opens) and the window title
// carries no edited mark.
//
//   node e2e/open_leaves_saved_real_core.mjs TEST_BRIDGE WRENFOLD SHOW_FILE SCREENSHOT_FOLDER
import { copyFileSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { check, finishChecks } from "./checks.mjs";
import { closeRun, coreCaller, launchBrowser, openBridgedPage, reportFailedRun, startCoreBridge } from "./test_bridge.mjs";

const [server, wrenfold, showFile, shots] = process.argv.slice(2);
const root = mkdtempSync(join(tmpdir(), "wrenfold-open-saved-"));
const show = join(root, "Show.wfx");
copyFileSync(showFile, show);

const bridge = await startCoreBridge(server, wrenfold, root, { coreArgs: [show] });
const browser = await launchBrowser(chromium);
const opened = [];
const call = coreCaller(bridge);
const edited = () => bridge.seen.filter((r) => r.kind === "window" && r.op === "title" && / - (edited|unsaved)$/.test(r.title));

try {
  await bridge.coreReady("ready");
  bridge.toCore({ answer: false }); // keep the show's OSC server stopped
  const asRead = (await call("Document:1-Pdf", "get_crdt_root_state_command", { docKind: "show" })).value;
  const pdf = await openBridgedPage(browser, bridge, "Document:1-Pdf", "/wrenfold.html");
  opened.push(pdf);
  await pdf.page.waitForFunction(() => (window.wrenfoldState?.getShowState().cues.length ?? 0) > 0, null,
    { timeout: 30000, polling: 100 });
  // Settled: the page's batched show updates (100 ms) and its first version-vector exchange have
  // had their time; polled, so that a slow start cannot end the wait early.
  const settleUntil = Date.now() + 3000;
  await pdf.page.waitForFunction((until) => Date.now() > until, settleUntil, { timeout: 20000, polling: 200 });
  const now = (await call("Document:1-Pdf", "get_crdt_root_state_command", { docKind: "show" })).value;
  // The page stores its own window's place in the user's settings as it opens; nothing else.
  const withoutPlaces = (show) => {
    const copy = structuredClone(show);
    for (const user of Object.values(copy.userSettingsByUsername)) delete user.viewSettings.documentWindowStates;
    return JSON.stringify(copy);
  };
  check(withoutPlaces(now) === withoutPlaces(asRead), `the core's show is as it was read:\n${JSON.stringify(asRead)}\n${JSON.stringify(now)}`);
  check(edited().length === 0, `no edited mark after an open without an edit: ${JSON.stringify(edited())}`);
  await pdf.page.screenshot({ path: join(shots, "open_leaves_saved.png") });
} catch (error) {
  await reportFailedRun(error, browser, shots, opened);
} finally {
  await closeRun(browser, [bridge], root);
}
finishChecks();
