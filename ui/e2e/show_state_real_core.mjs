// The document window's page and the widgets window's page of one document in headless Chromium,
// both bridged into one `wrenfold --headless` holding a real show: each page's state stores
// load the show from the core and stay in step. Named actions in one page (a new cue, a notes
// edit, a category colour, a standby state) reach the other page's stores and the core's
// document, and saving writes them to the file; undo in a page takes back that page's last
// show action alone, and redo brings it back; two pages moving the same cue past different neighbours at once, while a
// third edits its notes, leave that cue once, at one place everywhere, with the notes; and
// again with the notes edit coming from a second core that collaborates over the WebSocket.
//
//   node e2e/show_state_real_core.mjs TEST_BRIDGE WRENFOLD WFTOOL SHOW_FILE SCREENSHOT_FOLDER
import { execFileSync } from "node:child_process";
import { copyFileSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { check, finishChecks } from "./checks.mjs";
import { agreedViews, launchBrowser, openBridgedPage, startBridge, startCoreBridge, undoStepClosed } from "./test_bridge.mjs";
import { kActionMs, readUntil } from "./waits.mjs";

const [server, wrenfold, wftool, showFile, shots] = process.argv.slice(2);
const root = mkdtempSync(join(tmpdir(), "wrenfold-show-state-"));
const show = join(root, "Show.wfx");
copyFileSync(showFile, show);

const bridge = await startCoreBridge(server, wrenfold, root, { coreArgs: [show] });
// Further bridges (a collaborating second core), closed with the first.
const bridges = [];
const browser = await launchBrowser(chromium);
let nextId = 1;
async function call(label, command, args = {}) {
  const id = `t${nextId++}`;
  bridge.toCore({ window: label, command, args, id });
  return bridge.coreSays((r) => r.kind === "result" && r.id === id, `the answer to ${command}`);
}
// Waits until `test` holds in the page (polled there).
async function until(page, test, arg, what, ms = kActionMs) {
  const held = await page.waitForFunction(test, arg, { timeout: ms, polling: 50 }).then(() => true, () => false);
  check(held, what);
  return held;
}
const state = (page) => page.evaluate(() => window.wrenfoldState.getShowState());
// A page has loaded its replicas once its store holds the show's cues.
const loaded = (page) =>
  page.waitForFunction(() => (window.wrenfoldState?.getShowState().cues.length ?? 0) > 0, null, { timeout: kActionMs });
const cueOf = (s, id) => s.cues.filter((c) => c.id === id);
const savedShow = () => JSON.parse(execFileSync(wftool, ["read", show], { encoding: "utf8" }));

try {
  await bridge.coreReady("ready");
  bridge.toCore({ answer: false }); // the show's OSC server would listen on the network: keep it stopped
  check((await call("Document:1-Pdf", "open_widgets_window_command")).ok, "the widgets window opens");
  const pdf = await openBridgedPage(browser, bridge, "Document:1-Pdf", "/wrenfold.html");
  const widgets = await openBridgedPage(browser, bridge, "Document:1-Widgets", "/widgets.html");
  for (const [name, { page }] of [["document", pdf], ["widgets", widgets]]) {
    await loaded(page);
  }
  const core = (await call("Document:1-Pdf", "get_crdt_root_state_command", { docKind: "show" })).value;
  const first = await state(pdf.page);
  check(first.cues.length === core.cues.length && first.cues.length > 0, `the document page holds the core's ${core.cues.length} cues`);
  check((await widgets.page.getByTestId("show-cue-count").innerText()) === String(core.cues.length), "the widgets page shows the same cue count");
  await pdf.page.screenshot({ path: join(shots, "show_state_document.png") });

  // Actions in the document page reach the widgets page and the core.
  const category = first.cueCategories[0].id;
  const target = first.cues[0].id;
  const added = await pdf.page.evaluate(({ category }) => {
    const { showActions, standbyActions, getShowState } = window.wrenfoldState;
    const before = new Set(getShowState().cues.map((c) => c.id));
    showActions.addNewCues([{ cueCategory: category, cueNumber: "42", cuePosition: { x: 200, y: 400, page: 1 } }]);
    return getShowState().cues.find((c) => !before.has(c.id)).id;
  }, { category });
  await pdf.page.evaluate(({ target }) => {
    const { showActions, standbyActions } = window.wrenfoldState;
    showActions.updateCueNote(target, "Wait for the bell");
    standbyActions.setCueStandbyState([target], "standby");
  }, { target });
  // Past the show undo manager's merge interval: the colour change is an undo step of its own.
  await undoStepClosed(pdf.page);
  await pdf.page.evaluate(({ category }) => window.wrenfoldState.showActions.updateCueCategoryColor(category, "#12ab34"), { category });
  await until(widgets.page, ({ added, target, category }) => {
    const s = window.wrenfoldState.getShowState();
    return s.cues.some((c) => c.id === added) && s.cues.find((c) => c.id === target)?.cueNotes === "Wait for the bell" &&
      s.cueCategories.find((c) => c.id === category)?.color === "#12ab34" &&
      window.wrenfoldState.getSessionState().cueStandbyStates[target] === "standby";
  }, { added, target, category }, "the new cue, the notes, the colour and the standby state reach the widgets page");
  await widgets.page.getByTestId("show-cue-count").filter({ hasText: String(core.cues.length + 1) }).waitFor({ timeout: kActionMs })
    .then(() => check(true, "the widgets page re-renders with the new cue"), () => check(false, "the widgets page re-renders with the new cue"));
  const coreShow = await readUntil(async () => (await call("Document:1-Pdf", "get_crdt_root_state_command", { docKind: "show" })).value,
    (s) => s.cues.some((c) => c.id === added) && s.cues.find((c) => c.id === target).cueNotes === "Wait for the bell" && s.cueCategories.find((c) => c.id === category)?.color === "#12ab34");
  check(coreShow.cues.filter((c) => c.id === added).length === 1 && coreShow.cues.find((c) => c.id === target).cueNotes === "Wait for the bell",
    "the core's show holds the new cue once and the notes");
  check(coreShow.cueCategories.find((c) => c.id === category)?.color === "#12ab34", "the core's show holds the category colour");
  const coreSession = await readUntil(async () => (await call("Document:1-Pdf", "get_crdt_root_state_command", { docKind: "session" })).value,
    (session) => session.cueStandbyStates?.[target] === "standby");
  check(coreSession.cueStandbyStates?.[target] === "standby", "the core's session holds the standby state");

  // Undo in the widgets page takes back its own last show action only.
  await widgets.page.evaluate(({ target }) => window.wrenfoldState.showActions.updateCueDescription(target, "from widgets"), { target });
  await undoStepClosed(widgets.page); // past the undo manager's merge interval
  await pdf.page.evaluate(() => window.wrenfoldState.userSettingsActions.setPdfZoomLevel(1.5));
  await until(pdf.page, ({ target }) => window.wrenfoldState.getShowState().cues.find((c) => c.id === target)?.cueDescription === "from widgets",
    { target }, "the widgets page's edit reaches the document page");
  await undoStepClosed(pdf.page);
  const undone = await pdf.page.evaluate(() => window.wrenfoldState.undo());
  check(undone === true, "the document page has a step to undo");
  await until(widgets.page, ({ category }) => window.wrenfoldState.getShowState().cueCategories.find((c) => c.id === category)?.color !== "#12ab34",
    { category }, "undo in the document page takes its colour change back everywhere");
  const afterUndo = await state(pdf.page);
  check(afterUndo.cues.find((c) => c.id === target).cueDescription === "from widgets", "the widgets page's edit stays");
  check(afterUndo.cues.find((c) => c.id === target).cueNotes === "Wait for the bell", "the document page's earlier notes edit stays (one step)");
  check(Object.values(afterUndo.userSettingsByUsername).some((u) => u.viewSettings.zoomLevel === 1.5), "the per-user setting stays");
  // Redo brings the colour back, so that the saved file shows it.
  check(await pdf.page.evaluate(() => window.wrenfoldState.redo()) === true, "the document page has a step to redo");
  await until(widgets.page, ({ category }) => window.wrenfoldState.getShowState().cueCategories.find((c) => c.id === category)?.color === "#12ab34",
    { category }, "redo in the document page brings the colour change back everywhere");

  // Two pages move one cue past different neighbours at the same moment; a third edits its notes.
  check((await call("Document:1-Pdf", "open_osc_log_window_command")).ok, "the OSC log window opens");
  const third = await openBridgedPage(browser, bridge, "Document:1-OscLog", "/wrenfold.html");
  await loaded(third.page);
  const move = ({ id, y }) => window.wrenfoldState.showActions.updateCuePosition(id, y, 10000);
  await Promise.all([
    pdf.page.evaluate(move, { id: added, y: 900 }),
    widgets.page.evaluate(move, { id: added, y: 20 }),
    third.page.evaluate(({ id }) => window.wrenfoldState.showActions.updateCueNote(id, "moved twice"), { id: added }),
  ]);
  // Positions are compared field by field: a page that wrote the winning move keeps its own
  // object, the others read the engine's, and the two may list the fields in another order.
  const settled = ({ id }) => {
    const cues = window.wrenfoldState.getShowState().cues.filter((c) => c.id === id);
    return cues.length === 1 && cues[0].cueNotes === "moved twice" ? JSON.stringify([{ page: cues[0].cuePosition.page, x: cues[0].cuePosition.x, y: cues[0].cuePosition.y }, window.wrenfoldState.getShowState().cues.map((c) => c.id)]) : null;
  };
  for (const page of [pdf.page, widgets.page, third.page]) await until(page, settled, { id: added }, "the moved cue settles with the notes");
  const views = await agreedViews([pdf.page, widgets.page, third.page], settled, { id: added });
  check(views.every((v) => v !== null && v === views[0]), `every page holds the cue once, at one position, in one order (${views.map((v) => v?.slice(0, 60))})`);
  const position = JSON.parse(views[0])[0];
  // The document window fits a cue beyond its page back onto the page, so the settled position is
  // one of the two moves as that window fits it; that every page agrees is checked above.
  check(Number.isFinite(position.y) && position.page === 1, `the moved cue has one settled position (${JSON.stringify(position)})`);

  // Saving writes what the pages did.
  const { pdfData } = (await call("Document:1-Pdf", "get_document_pdf")).value;
  const showFileNow = await pdf.page.evaluate(() => window.wrenfoldState.showFile());
  const saved = await call("Document:1-Pdf", "save_showfile_command", { showFile: showFileNow, pdfData });
  check(saved.ok, `the show saves (${JSON.stringify(saved.error ?? null)})`);
  const file = savedShow();
  const inFile = file.cues.filter((c) => c.id === added);
  check(inFile.length === 1 && inFile[0].cueNotes === "moved twice" && Math.abs(inFile[0].cuePosition.y - position.y) < 1e-3,
    `the saved file holds the moved cue once with its notes (${JSON.stringify(inFile)})`);
  const order = file.cues.map((c) => c.id);
  check(JSON.stringify(order) === JSON.stringify(JSON.parse(views[0])[1]), "the saved file lists the cues in the pages' cue order");
  check(file.cues.find((c) => c.id === target)?.cueDescription === "from widgets", "the saved file holds the widgets page's edit");
  check(file.cues.find((c) => c.id === target)?.cueNotes === "Wait for the bell", "the saved file holds the document page's notes edit");
  check(file.cueCategories.find((c) => c.id === category)?.color === "#12ab34", "the saved file holds the category colour");
  await pdf.page.screenshot({ path: join(shots, "show_state_document_after.png") });

  // The same race with the notes edit coming from a collaborator: a second core joins this one
  // over the real WebSocket, and its document page edits the cue while two pages here move it.
  await call("Document:1-Pdf", "set_username_command", { username: "Mina" });
  const hosting = await call("Document:1-Pdf", "start_collaboration_server_command");
  check(hosting.ok, `the core starts hosting (${JSON.stringify(hosting.error ?? null)})`);
  const socket = await bridge.coreSays((r) => r.kind === "event" && r.event === "CollabServerSocketChange" && r.payload, "the hosting address");
  const collaborator = await startBridge(server, {
    core: wrenfold,
    env: { ...process.env, XDG_CONFIG_HOME: join(root, "collab-config"), XDG_STATE_HOME: join(root, "collab-state") },
  });
  bridges.push(collaborator);
  await collaborator.coreReady("the collaborator is ready");
  const ask = (command, args) => {
    const id = `c${nextId++}`;
    collaborator.toCore({ window: "Welcome", command, args, id });
    return collaborator.coreSays((r) => r.kind === "result" && r.id === id, `the collaborator's answer to ${command}`);
  };
  await ask("set_username_command", { username: "Ana" });
  const joined = await ask("join_collaboration_server_command", { address: "127.0.0.1", port: Number(socket.payload.split(":").at(-1)) });
  check(joined.ok, `the collaborator joins (${JSON.stringify(joined.error ?? null)})`);
  const remote = await openBridgedPage(browser, collaborator, "Document:1-Pdf", "/wrenfold.html");
  await loaded(remote.page);
  const raced = first.cues.find((c) => c.id !== added && c.id !== target).id;
  await Promise.all([
    pdf.page.evaluate(move, { id: raced, y: 700 }),
    widgets.page.evaluate(move, { id: raced, y: 60 }),
    remote.page.evaluate(({ id }) => window.wrenfoldState.showActions.updateCueNote(id, "from the collaborator"), { id: raced }),
  ]);
  const settledRemote = ({ id }) => {
    const cues = window.wrenfoldState.getShowState().cues.filter((c) => c.id === id);
    return cues.length === 1 && cues[0].cueNotes === "from the collaborator"
      ? JSON.stringify([{ page: cues[0].cuePosition.page, x: cues[0].cuePosition.x, y: cues[0].cuePosition.y }, window.wrenfoldState.getShowState().cues.map((c) => c.id)]) : null;
  };
  const everyPage = [pdf.page, widgets.page, third.page, remote.page];
  for (const page of everyPage) await until(page, settledRemote, { id: raced }, "the raced cue settles with the collaborator's notes");
  const remoteViews = await agreedViews(everyPage, settledRemote, { id: raced });
  check(remoteViews.every((v) => v !== null && v === remoteViews[0]),
    `every page of both cores holds the raced cue once, at one position, in one order (${remoteViews.map((v) => v?.slice(0, 60))})`);
  const resaved = await call("Document:1-Pdf", "save_showfile_command", {
    showFile: await pdf.page.evaluate(() => window.wrenfoldState.showFile()), pdfData,
  });
  check(resaved.ok, `the show saves again (${JSON.stringify(resaved.error ?? null)})`);
  const racedInFile = savedShow().cues.filter((c) => c.id === raced);
  check(racedInFile.length === 1 && racedInFile[0].cueNotes === "from the collaborator" &&
    Math.abs(racedInFile[0].cuePosition.y - JSON.parse(remoteViews[0])[0].y) < 1e-3,
  `the saved file holds the raced cue once, with the collaborator's notes, where the pages have it (${JSON.stringify(racedInFile)})`);
  for (const [name, page] of [["document", pdf], ["widgets", widgets], ["third", third], ["collaborator's", remote]]) {
    check(page.problems.length === 0, `no page errors in the ${name} page (${page.problems.join(" | ")})`);
  }
} catch (error) {
  check(false, `browser run: ${error?.stack ?? error}`);
} finally {
  await browser.close();
  // The collaborator's show was never saved there: its quit question is answered "Close without
  // saving" ahead, as the question waits for an answer that a closed input cannot give.
  for (const other of bridges) {
    other.toCore({ answer: true });
    await other.close();
  }
  await bridge.close();
  rmSync(root, { recursive: true, force: true });
}
finishChecks();
