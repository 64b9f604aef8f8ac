// Show calling in the document window, in headless Chromium bridged into the real core
// (`wrenfold --headless`), on a show of twelve cues in order, each with an OSC message of its own
// address sent to a real UDP socket here:
// - twelve presses of Space 150 ms apart, again 80 ms apart and again as fast as the browser takes
//   them, fire each cue exactly once, in cue order; so do twelve clicks of the window's Go button;
// - Back between presses undoes exactly the last Go;
// - following page by page, at three zooms, the script stays put while each Go's next cue is on
//   page 1 and turns to page 2's top with the Go that selects the first cue there;
// - in the table view, with another cue selected, each row's "Go cue N" fires that row's cue and
//   selects the next ready cue after it;
// - g in the table view scrolls the table (not the hidden script) to the selected row;
// - dragging an add-cue button over the table draws the insertion bar and drops there;
// - Ctrl+Space is a Go too;
// - f flags the selected cue and opens its note; inside the viewer the keys the window does not
//   use are swallowed, with Ctrl held or not (End scrolls it in edit mode only).
//
//   node e2e/show_calling_real_core.mjs TEST_BRIDGE WRENFOLD TEMPLATE_SHOW OUT_DIR
import { createSocket } from "node:dgram";
import { once } from "node:events";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { check, finishChecks } from "./checks.mjs";
import { coreCaller, cueRecord, launchBrowser, openBridgedPage, openShowWindow, reportFailedRun, startCoreBridge } from "./test_bridge.mjs";
import { scrollViewerTo, setViewerZoom, viewerScrollSettled } from "./script_viewer.mjs";
import { animationsDone, kActionMs, pageHolds, readUntil, sleep, staysFor, waitUntil } from "./waits.mjs";

const require = createRequire(import.meta.url);
const { PDFDocument, StandardFonts } = require("pdf-lib");
const [server, wrenfold, templateShow, outDir] = process.argv.slice(2);
const root = mkdtempSync(join(tmpdir(), "wrenfold-show-calling-"));
mkdirSync(outDir, { recursive: true });
const COUNT = 12;

async function scriptPdf(pages) {
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.Helvetica);
  for (let p = 1; p <= pages; p += 1) pdf.addPage([595.28, 841.89]).drawText(`Page ${p} of the test script.`, { x: 72, y: 780, size: 12, font });
  return Buffer.from(await pdf.save());
}

// Every datagram that arrives, by its address.
const socket = createSocket("udp4");
const received = [];
socket.on("message", (message) => {
  const text = message.toString("latin1");
  received.push(text.slice(0, text.indexOf("\0")));
});
socket.bind(0, "127.0.0.1");
await once(socket, "listening");

const template = JSON.parse(readFileSync(templateShow, "utf8"));
// The template's categories: LX and SX.
const CATEGORIES = [101, 102].map((n) => `00000000-0000-4000-8000-000000000${n}`);
const DESTINATION = "00000000-0000-4000-8000-000000000002";
const uuid = (n) => `0190a1b2-0000-7000-8000-${String(n).padStart(12, "0")}`;
const address = (n) => `/wrenfold/cue${n}`;
const cues = Array.from({ length: COUNT }, (_, i) =>
  cueRecord({
    id: uuid(i + 1),
    cueNumber: String(i + 1),
    cueCategory: CATEGORIES[i % CATEGORIES.length],
    cuePosition: { x: 20, y: 760 - 60 * (i % 6), page: 1 + Math.floor(i / 6) },
    cueExtensions: [{ osc: { sendString: `${address(i + 1)} ${i + 1}`, networkDestinationId: DESTINATION } }],
  }),
);
function show(pdf) {
  const s = structuredClone(template);
  const file = s.showFile;
  file.cues = cues;
  file.settings.networkDestinations = [{ id: DESTINATION, name: "Desk", ipAddress: "127.0.0.1", port: socket.address().port }];
  file.settings.cueScale = 1;
  const settings = structuredClone(Object.values(file.userSettingsByUsername)[0]);
  settings.viewSettings.cueCategoryVisibility = {};
  settings.viewSettings.zoomLevel = 1;
  settings.viewSettings.showViewMode = "editMode";
  settings.viewSettings.currentWindow = "pdf";
  settings.performanceCueFollowMode = "alwaysFollow";
  settings.performanceCueJumpPosition = 0;
  file.userSettingsByUsername = { __default__: settings };
  file.defaultUsername = null;
  s.pdf = pdf.toString("base64");
  return JSON.stringify(s);
}
const showPath = join(root, "Calling.wfx");
writeFileSync(showPath, show(await scriptPdf(2)));

const bridge = await startCoreBridge(server, wrenfold, root, {});
const browser = await launchBrowser(chromium);
const opened = new Set();

// Polls until `test` holds of what arrived, or `ms` passed; answers what arrived. Then the core
// sends a marker to the same socket, after the Gos' sends: a Go fired twice has shown its
// second datagram once the marker is in.
const BARRIER = "/wrenfold/barrier";
async function arrivals(test, ms = kActionMs) {
  await readUntil(() => received, test, ms);
  await call(windowLabel, "send_osc_command", { args: { oscString: `${BARRIER} 1`, ip: "127.0.0.1", port: socket.address().port } });
  await readUntil(() => received, (r) => r.includes(BARRIER), ms);
  received.splice(received.indexOf(BARRIER), 1);
  return [...received];
}
const call = coreCaller(bridge);
let windowLabel = null;
const inOrder = (from, to) => Array.from({ length: to - from + 1 }, (_, i) => address(from + i));

try {
  await bridge.coreReady("ready");
  const label = await openShowWindow(bridge, showPath, opened, check);
  windowLabel = label;
  const { page, problems } = await openBridgedPage(browser, bridge, label, "/wrenfold.html", { width: 1400, height: 900 });
  // A first open after a build, on a busy machine, compiles the page and the engine anew.
  await page.waitForFunction(() => document.querySelector("[data-testid=viewer-state]")?.dataset.ready === "true", null, { timeout: 150000 });
  await page.waitForFunction(() => performance.getEntriesByName("replicas-imported").length > 0, null, { timeout: 150000 });
  await page.getByRole("switch", { name: "Performance mode" }).check();
  const session = () => page.evaluate(() => wrenfoldState.getSessionState());
  const selection = async () => (await session()).selectedCuesPerformanceByUsername?.__default__ ?? [];
  const complete = async () => Object.entries((await session()).cueStandbyStates ?? {}).filter(([, s]) => s === "complete").map(([id]) => id).sort();
  const resetShow = async () => {
    await page.getByRole("button", { name: "Reset Show" }).click();
    const dialog = page.getByRole("dialog", { name: "Reset show" });
    await dialog.getByRole("button", { name: "Reset show" }).click();
    await dialog.waitFor({ state: "hidden", timeout: kActionMs });
    await page.waitForFunction(() => Object.values(wrenfoldState.getSessionState().cueStandbyStates ?? {}).every((s) => s === "ready"), null, { timeout: kActionMs });
    await page.locator("#MyAppBar").click({ position: { x: 5, y: 5 } });
    received.length = 0;
  };
  const allIds = cues.map((c) => c.id).sort();

  // Space, twelve times at each pace: every cue once, in order, all complete at the end. The last
  // pace is the browser's own (presses within one frame, before the window drew the one before).
  for (const gap of [150, 80, 0]) {
    await resetShow();
    for (let i = 0; i < COUNT; i += 1) {
      await page.keyboard.press(" ");
      if (gap > 0) await sleep(gap);
    }
    const got = await arrivals((r) => r.length >= COUNT);
    check(JSON.stringify(got) === JSON.stringify(inOrder(1, COUNT)), `Space pressed ${COUNT} times ${gap} ms apart fires each cue once, in order (${JSON.stringify(got)})`);
    // The Go sends first; the rest of its work follows.
    const done = await readUntil(complete, (ids) => JSON.stringify(ids) === JSON.stringify(allIds));
    check(JSON.stringify(done) === JSON.stringify(allIds), `and leaves every cue complete (${done.length})`);
  }

  // The window's Go button, clicked twelve times.
  await resetShow();
  const goButton = page.getByRole("button", { name: "Go", exact: true });
  for (let i = 0; i < COUNT; i += 1) {
    await goButton.click();
    await sleep(80);
  }
  const clicked = await arrivals((r) => r.length >= COUNT);
  check(JSON.stringify(clicked) === JSON.stringify(inOrder(1, COUNT)), `the Go button clicked ${COUNT} times fires each cue once, in order (${JSON.stringify(clicked)})`);
  // Space after a click on the button is one Go, not the key's and the focused button's.
  await resetShow();
  await goButton.click();
  await page.keyboard.press(" ");
  const afterClick = await arrivals((r) => r.length >= 2);
  check(JSON.stringify(afterClick) === JSON.stringify(inOrder(1, 2)), `a click of Go and then Space are two Gos (${JSON.stringify(afterClick)})`);

  // Space with Ctrl held is a Go as well.
  await resetShow();
  await page.keyboard.press("Control+Space");
  const withCtrl = await arrivals((r) => r.length >= 1);
  check(JSON.stringify(withCtrl) === JSON.stringify(inOrder(1, 1)), `Ctrl+Space is a Go (${JSON.stringify(withCtrl)})`);

  // Back between presses undoes exactly the last Go: Go 1, Go 2, Back, Go (2 again), Back, Back, Go (1 again).
  await resetShow();
  const steps = [" ", " ", "b", " ", "b", "b", " "];
  for (const key of steps) {
    await page.keyboard.press(key);
    await sleep(150);
  }
  const backAndForth = await arrivals((r) => r.length >= 4);
  check(JSON.stringify(backAndForth) === JSON.stringify([address(1), address(2), address(2), address(1)]), `Back undoes exactly the last Go (${JSON.stringify(backAndForth)})`);
  const afterBack = await readUntil(async () => JSON.stringify([await complete(), await selection()]), (t) => t === JSON.stringify([[uuid(1)], [uuid(2)]]));
  check(afterBack === JSON.stringify([[uuid(1)], [uuid(2)]]), `after it only cue 1 is complete and cue 2 selected (${afterBack})`);

  // b is Back with Ctrl or Alt held as well: Go 1, Go 2, Ctrl+B, Go (2 again), Alt+B, Go (2 again).
  await resetShow();
  for (const key of [" ", " ", "Control+b", " ", "Alt+b", " "]) {
    await page.keyboard.press(key);
    await sleep(150);
  }
  const modifiedBack = await arrivals((r) => r.length >= 4);
  check(JSON.stringify(modifiedBack) === JSON.stringify([address(1), address(2), address(2), address(2)]), `Ctrl+B and Alt+B each undo the last Go (${JSON.stringify(modifiedBack)})`);
  const afterModifiedBack = await readUntil(async () => JSON.stringify([await complete(), await selection()]), (t) => t === JSON.stringify([[uuid(1), uuid(2)], [uuid(3)]]));
  check(afterModifiedBack === JSON.stringify([[uuid(1), uuid(2)], [uuid(3)]]), `after them cues 1 and 2 are complete and cue 3 selected (${afterModifiedBack})`);

  // Page by page, at several zooms: each Go follows the cue it selects, not the one it fired.
  // The script stays put while the next cue is on page 1 (Gos 1 to 5), and the Go that fires
  // cue 6 and selects cue 7 brings page 2's top to the top of the view.
  await page.evaluate(() => wrenfoldState.userSettingsActions.setPerformanceCueFollowMode("pageByPage"));
  const pageTops = () => page.evaluate(() => {
    const doc = document.getElementById("iframe").contentDocument;
    const view = doc.getElementById("viewerContainer").getBoundingClientRect().top;
    return [...doc.querySelectorAll("#viewer .page")].map((p) => Math.round(p.getBoundingClientRect().top - view));
  });
  const selected = (n) => async () => JSON.stringify(await selection()) === JSON.stringify([uuid(n)]);
  for (const zoom of [0.75, 1, 1.5]) {
    await resetShow();
    await setViewerZoom(page, zoom);
    await scrollViewerTo(page, 0);
    await viewerScrollSettled(page);
    const atStart = await pageTops();
    for (let i = 0; i < 5; i += 1) await page.keyboard.press(" ");
    await waitUntil(selected(6), `zoom ${zoom}: five Gos select cue 6`);
    const stayed = await staysFor(async () => JSON.stringify(await pageTops()) === JSON.stringify(atStart), 600);
    check(stayed, `zoom ${zoom}: Gos whose next cue is on page 1 leave the script where it was (${JSON.stringify([atStart, await pageTops()])})`);
    await page.keyboard.press(" ");
    await readUntil(pageTops, (tops) => Math.abs(tops[1]) <= 3);
    await viewerScrollSettled(page);
    const turned = { tops: await pageTops(), cue7: await selected(7)() };
    check(Math.abs(turned.tops[1]) <= 3 && turned.cue7, `zoom ${zoom}: the Go that selects cue 7 puts page 2's top at the view's top (${JSON.stringify(turned)})`);
  }
  await setViewerZoom(page, 1);
  await page.evaluate(() => wrenfoldState.userSettingsActions.setPerformanceCueFollowMode("alwaysFollow"));

  // The table view: each row's Go fires that row's cue, whatever was selected, and selects the
  // next ready cue after it.
  await resetShow();
  await page.locator("#ViewSwitchButton").click();
  await page.locator("#TableView").waitFor({ timeout: kActionMs });
  await page.locator(`#TableViewRow${uuid(2)}`).click();
  const rowSelected = await readUntil(selection, (ids) => JSON.stringify(ids) === JSON.stringify([uuid(2)]));
  check(JSON.stringify(rowSelected) === JSON.stringify([uuid(2)]), `a click on a row selects its cue (${JSON.stringify(rowSelected)})`);
  for (const [n, expectedNext] of [[4, 5], [7, 8], [11, 12]]) {
    const before = received.length;
    await page.getByRole("button", { name: `Go cue ${n}`, exact: true }).click();
    const got = (await arrivals((r) => r.length > before)).slice(before);
    const now = await readUntil(selection, (ids) => JSON.stringify(ids) === JSON.stringify([uuid(expectedNext)]));
    check(JSON.stringify(got) === JSON.stringify([address(n)]) && JSON.stringify(now) === JSON.stringify([uuid(expectedNext)]),
      `"Go cue ${n}" fires cue ${n} and selects cue ${expectedNext} (${JSON.stringify([got, now])})`);
  }
  const rowsDone = await readUntil(complete, (ids) => JSON.stringify(ids) === JSON.stringify([uuid(4), uuid(7), uuid(11)]));
  check(JSON.stringify(rowsDone) === JSON.stringify([uuid(4), uuid(7), uuid(11)]), `only the rows' cues are complete (${JSON.stringify(rowsDone)})`);
  // A plain click on a linked cue selects that cue alone; Go still fires its whole group.
  await page.evaluate(([from, to]) => wrenfoldState.showActions.updateCueDestination(from, { cueId: to }), [uuid(9), uuid(10)]);
  await pageHolds(page, ([from, to]) => wrenfoldState.getShowState().cues.find((c) => c.id === from).cueDestination?.cueId === to, [uuid(9), uuid(10)], "cue 9 links to cue 10");
  await page.locator(`#TableViewRow${uuid(9)}`).click();
  const clickedAlone = await readUntil(selection, (ids) => JSON.stringify(ids) === JSON.stringify([uuid(9)]));
  const beforeGroup = received.length;
  await page.locator("#MyAppBar").click({ position: { x: 5, y: 5 } });
  await page.keyboard.press(" ");
  const group = (await arrivals((r) => r.length >= beforeGroup + 2)).slice(beforeGroup);
  check(JSON.stringify(clickedAlone) === JSON.stringify([uuid(9)]) && JSON.stringify(group) === JSON.stringify([address(9), address(10)]),
    `a plain click selects the linked cue alone, and Go fires its group (${JSON.stringify([clickedAlone, group])})`);
  await page.screenshot({ path: join(outDir, "show_calling_table.png") });

  // g in the table view, on a window low enough for the table to scroll: the selected row's
  // centre at 48 px below the view's top (follow position 0), the hidden script left alone.
  await page.setViewportSize({ width: 1400, height: 500 });
  await page.evaluate(() => wrenfoldState.userSettingsActions.setPerformanceCueFollowMode("manualScrolling"));
  await page.evaluate((id) => wrenfoldState.performanceSelectionActions.setSelectedCues([id]), uuid(5));
  const scrolls = () => page.evaluate(() => [
    document.getElementById("TableViewScrollView").scrollTop,
    document.getElementById("iframe").contentDocument.getElementById("viewerContainer").scrollTop,
  ]);
  await page.evaluate(() => (document.getElementById("TableViewScrollView").scrollTop = 0));
  const scriptBefore = (await scrolls())[1];
  await page.locator("#MyAppBar").click({ position: { x: 5, y: 5 } });
  // Shift+G is no g: only the key without modifiers goes to the selection.
  await page.keyboard.press("Shift+G");
  check(await staysFor(async () => (await scrolls())[0] === 0, 600), `Shift+G leaves the table where it was (${(await scrolls())[0]})`);
  await page.keyboard.press("g");
  const wanted = 4 * 48 + 24 - 48;
  const now = await readUntil(scrolls, ([table]) => Math.abs(table - wanted) <= 1);
  check(Math.abs(now[0] - wanted) <= 1 && now[1] === scriptBefore, `g scrolls the table to the selected row, not the script (table ${now[0]}, wanted ${wanted}; script ${now[1]})`);

  // Back in the script: f flags the selected cue and opens its note, which Enter stores.
  await page.setViewportSize({ width: 1400, height: 900 });
  await page.locator("#ViewSwitchButton").click();
  await page.waitForFunction(() => !document.getElementById("TableView"), null, { timeout: kActionMs });
  await page.evaluate((id) => wrenfoldState.performanceSelectionActions.setSelectedCues([id]), uuid(3));
  await page.locator("#MyAppBar").click({ position: { x: 5, y: 5 } });
  await page.keyboard.press("f");
  const noteField = () => page.evaluate(() => {
    const inPage = document.querySelector('[aria-label="Flag note"]');
    const inFrame = document.getElementById("iframe").contentDocument.querySelector('[aria-label="Flag note"]');
    return inPage ? "page" : inFrame ? "frame" : null;
  });
  const noteOpen = await readUntil(noteField, (where) => where !== null);
  check(noteOpen !== null, `f opens the flag note (${noteOpen})`);
  await page.keyboard.type("Watch the door");
  await page.keyboard.press("Enter");
  const flag = await readUntil(() => page.evaluate((id) => wrenfoldState.getShowState().cues.find((c) => c.id === id).cueExtensions.find((e) => "flag" in e)?.flag ?? null, uuid(3)),
    (f) => f?.note === "Watch the door");
  check(JSON.stringify(flag) === JSON.stringify({ flagged: true, note: "Watch the door" }), `f flags the cue and its note is stored (${JSON.stringify(flag)})`);

  // Inside the viewer the keys the window does not use are swallowed: End, which scrolls the
  // viewer to its end, does nothing in performance mode, and does its own in edit mode.
  const viewerTop = () => page.evaluate(() => document.getElementById("iframe").contentDocument.getElementById("viewerContainer").scrollTop);
  // The viewer scrolled to its top with the focus in it, then End pressed there.
  const pressEndInViewer = async (key = "End") => {
    await page.evaluate(() => {
      const container = document.getElementById("iframe").contentDocument.getElementById("viewerContainer");
      container.scrollTop = 0;
      container.tabIndex = -1;
      container.focus();
    });
    await pageHolds(page, () => {
      const doc = document.getElementById("iframe").contentDocument;
      return doc.activeElement === doc.getElementById("viewerContainer") && doc.getElementById("viewerContainer").scrollTop === 0;
    }, null, "the viewer holds the focus, at its top");
    await page.keyboard.press(key);
  };
  await pressEndInViewer();
  // Swallowed: the viewer has not moved 600 ms after the key.
  const stayedTop = await staysFor(async () => (await viewerTop()) === 0, 600);
  const performingTop = await viewerTop();
  check(stayedTop && performingTop === 0, `End inside the viewer is swallowed in performance mode (scrolled to ${performingTop})`);
  // So is Ctrl+End, held Ctrl or not.
  await pressEndInViewer("Control+End");
  const ctrlStayed = await staysFor(async () => (await viewerTop()) === 0, 600);
  check(ctrlStayed, `Ctrl+End inside the viewer is swallowed in performance mode too (scrolled to ${await viewerTop()})`);
  await page.getByRole("switch", { name: "Performance mode" }).uncheck();
  await pageHolds(page, () => JSON.stringify(wrenfoldState.getShowState()).includes('"showViewMode":"editMode"'), null, "the window is back in edit mode");
  await pressEndInViewer();
  const editingTop = await readUntil(viewerTop, (top) => top > 0);
  check(editingTop > 0, `in edit mode End inside the viewer scrolls it (to ${editingTop})`);

  // Dragging an add-cue button over the table (edit mode) draws the insertion bar below the row
  // in whose lower half the pointer is; dropped there, the new cue's row comes right after it.
  await page.locator("#ViewSwitchButton").click();
  await page.locator(`#TableViewRow${uuid(3)}`).waitFor({ timeout: kActionMs });
  const button = await page.getByRole("button", { name: "Add Lighting Cue" }).boundingBox();
  const row = await page.locator(`#TableViewRow${uuid(3)}`).boundingBox();
  await page.mouse.move(button.x + button.width / 2, button.y + button.height / 2);
  await page.mouse.down();
  await page.mouse.move(button.x - 40, button.y + 20, { steps: 4 });
  await page.mouse.move(row.x + 300, row.y + row.height * 0.75, { steps: 6 });
  const marker = await page.locator("#TableInsertionMarker").evaluate((e) => e.style.top).catch(() => null);
  check(marker === `${3 * 48 - 2}px`, `the insertion bar is drawn 2 px below the row under the pointer (${marker})`);
  await page.mouse.up();
  await page.waitForFunction(() => wrenfoldState.getShowState().cues.length === 13, null, { timeout: kActionMs }).catch(() => null);
  const order = await page.evaluate(() => [...document.querySelectorAll(".TableViewRow")].sort((a, b) => a.dataset.index - b.dataset.index).map((r) => r.id.replace("TableViewRow", "")));
  const added = await page.evaluate((known) => wrenfoldState.getShowState().cues.map((c) => c.id).find((id) => !known.includes(id)) ?? null, cues.map((c) => c.id));
  check(added !== null && order[3] === added && (await page.locator("#TableInsertionMarker").count()) === 0,
    `the dropped cue's row follows the row it was dropped on, and the bar is gone (${JSON.stringify(order.slice(0, 5))})`);
  await page.locator("#ViewSwitchButton").click();
  await page.waitForFunction(() => !document.getElementById("TableView"), null, { timeout: kActionMs });

  // At the window's minimum size every category's short hand and every extension icon of the
  // table is whole, in both column sets (each cue carries one extension of every kind).
  await page.setViewportSize({ width: 800, height: 500 });
  await page.evaluate(() => {
    const ids = wrenfoldState.getShowState().cues.map((c) => c.id);
    for (const kind of ["flag", "timer", "clock"]) wrenfoldState.showActions.addCueExtensionData(ids, kind);
  });
  await page.locator("#ViewSwitchButton").click();
  const cutParts = () => page.evaluate(() => {
    const cut = [];
    for (const row of document.querySelectorAll(".TableViewRow")) {
      for (const text of row.querySelectorAll(".TableCategoryTint, .TableCategoryShortHand")) {
        if (text.scrollWidth > text.clientWidth) cut.push(`${text.textContent}: ${text.scrollWidth} > ${text.clientWidth}`);
      }
      for (const pill of row.querySelectorAll(".wf-pill")) {
        const p = pill.getBoundingClientRect();
        for (const icon of pill.querySelectorAll("svg")) {
          const r = icon.getBoundingClientRect();
          if (r.left < p.left - 0.5 || r.right > p.right + 0.5 || r.top < p.top - 0.5 || r.bottom > p.bottom + 0.5) cut.push(`an icon of ${row.id} outside its pill`);
        }
        const rowBox = row.getBoundingClientRect();
        if (p.top < rowBox.top || p.bottom > rowBox.bottom) cut.push(`a pill of ${row.id} taller than its row`);
        // A pill beyond the strip's edge must be one its scrolling reaches.
        const strip = pill.closest(".TablePillStrip");
        const s = strip.getBoundingClientRect();
        const start = s.left - strip.scrollLeft;
        if (p.left < start - 0.5 || p.right > start + strip.scrollWidth + 0.5) cut.push(`a pill of ${row.id} out of its strip's reach`);
      }
    }
    return { rows: document.querySelectorAll(".TableViewRow").length, cut };
  });
  for (const mode of ["editMode", "performanceMode"]) {
    if (mode === "performanceMode") await page.getByRole("switch", { name: "Performance mode" }).check();
    await page.locator(".TableViewRow").first().waitFor({ timeout: kActionMs });
    await animationsDone(page);
    const seen = await readUntil(cutParts, (parts) => parts.rows > 0 && parts.cut.length === 0);
    check(seen.rows > 0 && seen.cut.length === 0, `${mode}: at 800 × 500 no short hand or extension icon of the table is cut (${seen.rows} rows; ${seen.cut.join("; ")})`);
    await page.screenshot({ path: join(outDir, `show_calling_table_${mode}_minimum.png`) });
  }
  check(problems.length === 0, `no page errors (${problems.join("; ")})`);
  await page.close();
} catch (error) {
  await reportFailedRun(error, browser, outDir);
} finally {
  await browser.close();
  await bridge.close();
  socket.close();
  rmSync(root, { recursive: true, force: true });
}
finishChecks();
