// A show saved by the program and opened again under a user name the show holds no settings for,
// against the real `wrenfold --headless` and the document window's page: the page writes that
// user's settings (with its window's place) as it opens, and still the window title carries no
// edited mark and the core keeps the document saved, until an edit.
//
//   node e2e/open_new_user_leaves_saved_real_core.mjs TEST_BRIDGE WRENFOLD SHOW_FILE SCREENSHOT_FOLDER
import { copyFileSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { check, finishChecks } from "./checks.mjs";
import { closeRun, coreCaller, launchBrowser, openBridgedPage, reportFailedRun, startCoreBridge } from "./test_bridge.mjs";

const LABEL = "Document:1-Pdf";
const NEW_USER = "Ophelia Nobody";
const [server, wrenfold, showFile, shots] = process.argv.slice(2);
const root = mkdtempSync(join(tmpdir(), "wrenfold-open-new-user-"));
const show = join(root, "Show.wfx");
copyFileSync(showFile, show);

const browser = await launchBrowser(chromium);
const bridges = [];
const opened = [];
const editedTitles = (bridge) =>
  bridge.seen.filter((r) => r.kind === "window" && r.op === "title" && r.label === LABEL && / - (edited|unsaved)$/.test(r.title));

// One run of the core on the show under `root`'s settings: its page opened and settled (its
// batched show updates and first version-vector exchange had their time).
async function openShow() {
  const bridge = await startCoreBridge(server, wrenfold, root, { coreArgs: [show] });
  bridges.push(bridge);
  await bridge.coreReady("ready");
  bridge.toCore({ answer: false }); // keep the show's OSC server stopped
  const pdf = await openBridgedPage(browser, bridge, LABEL, "/wrenfold.html");
  opened.push(pdf);
  await pdf.page.waitForFunction(() => (window.wrenfoldState?.getShowState().cues.length ?? 0) > 0, null,
    { timeout: 30000, polling: 100 });
  const settleUntil = Date.now() + 3000;
  await pdf.page.waitForFunction((until) => Date.now() > until, settleUntil, { timeout: 20000, polling: 200 });
  return { bridge, pdf, call: coreCaller(bridge) };
}

async function closeShow({ bridge, pdf }) {
  await pdf.page.close();
  opened.splice(opened.indexOf(pdf), 1);
  await bridge.close();
  bridges.splice(bridges.indexOf(bridge), 1);
}

try {
  // First run: the program saves the show (the page's Save, as the menu asks), then a user
  // name the show does not know is set for this installation.
  const first = await openShow();
  const before = first.bridge.seen.length;
  first.bridge.toCore({ window: LABEL, menu: `Document:Save:${LABEL}` });
  await first.bridge.coreSays((r) => first.bridge.seen.indexOf(r) >= before && r.kind === "event" && r.event === "SaveSuccess" && r.target === LABEL,
    "the show is saved", 30000);
  const held = (await first.call(LABEL, "get_crdt_root_state_command", { docKind: "show" })).value;
  check(!Object.hasOwn(held.userSettingsByUsername, NEW_USER), `the show holds no settings of ${NEW_USER}`);
  check((await first.call(LABEL, "set_username_command", { username: NEW_USER })).ok, "the user name is set");
  await closeShow(first);

  // Second run: the same file and settings; opening writes the new user's settings.
  const second = await openShow();
  check((await second.call(LABEL, "get_username_command")).value === NEW_USER, "the user name is kept");
  const now = (await second.call(LABEL, "get_crdt_root_state_command", { docKind: "show" })).value;
  check(Object.hasOwn(now.userSettingsByUsername, NEW_USER), `the page wrote the settings of ${NEW_USER} as it opened`);
  check(editedTitles(second.bridge).length === 0, `no edited mark after the open: ${JSON.stringify(editedTitles(second.bridge))}`);
  // Asked to quit, a saved document asks nothing: no "unsaved changes" dialog comes.
  const asked = second.bridge.seen.length;
  second.bridge.toCore({ exit: 0 });
  const end = await second.bridge.coreSays((r) => second.bridge.seen.indexOf(r) >= asked && (r.kind === "exit" || r.kind === "dialog"),
    "the exit or a dialog", 20000);
  check(end.kind === "exit", `the saved show quits without a question: ${JSON.stringify(end)}`);
  await second.pdf.page.screenshot({ path: join(shots, "open_new_user_leaves_saved.png") }).catch(() => undefined);
} catch (error) {
  await reportFailedRun(error, browser, shots, opened);
} finally {
  await closeRun(browser, bridges, root);
}
finishChecks();
