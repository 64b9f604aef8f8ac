// The widgets of a real show in headless Chromium, the document window and the widgets window
// bridged into one `wrenfold --headless`: every kind added from the add-widget menu to both
// layouts, moved (anchored by where it is dropped), resized (never below its minimum) and
// removed; a stopwatch and a timer list counting from the session's timer runtime in both
// windows; the go widget of the widgets window firing Go; screenshots of both windows and a
// picture of each widget kind the manual shows (widget-pictures/ in the screenshot folder).
//
//   node e2e/widgets_real_core.mjs TEST_BRIDGE WRENFOLD SHOW_FILE SCREENSHOT_FOLDER
import { copyFileSync, mkdirSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { check, finishChecks } from "./checks.mjs";
import { closeRun, launchBrowser, openBridgedPage, reportFailedRun, startCoreBridge } from "./test_bridge.mjs";
import { kActionMs, readUntil } from "./waits.mjs";

const [server, wrenfold, showFile, shots] = process.argv.slice(2);
// The manual's widget pictures: file name, widget kind and the size it is shot at.
const WIDGET_PICTURES = [
  ["clock-widget", "digitalClock", [119, 44]], ["flagged-cues-widget", "flaggedCuesList", [264, 184]],
  ["go-button-pair-widget", "goButtonPair", [189, 125]], ["last-complete-cue-widget", "lastCompleteCue", [139, 69]],
  ["last-complete-cues-list-widget", "lastCompleteCuesList", [166, 160]], ["next-upcoming-cue-widget", "nextUpcomingCue", [131, 92]],
  ["next-upcoming-cues-list-widget", "nextUpcomingCuesList", [442, 92]], ["osc-log-widget", "oscLog", [555, 358]],
  ["page-buttons-widget", "pageButtonPair", [164, 104]], ["stopwatch-widget", "stopwatch", [224, 100]], ["timer-list-widget", "timerList", [263, 283]],
];
mkdirSync(shots, { recursive: true });
const root = mkdtempSync(join(tmpdir(), "wrenfold-widgets-"));
const show = join(root, "Show.wfx");
copyFileSync(showFile, show);

const bridge = await startCoreBridge(server, wrenfold, root, { coreArgs: [show] });
const browser = await launchBrowser(chromium);
const opened = [];
let nextId = 1;
async function call(label, command, args = {}) {
  const id = `t${nextId++}`;
  bridge.toCore({ window: label, command, args, id });
  return bridge.coreSays((r) => r.kind === "result" && r.id === id, `the answer to ${command}`);
}
async function until(page, test, arg, what, ms = kActionMs) {
  const held = await page.waitForFunction(test, arg, { timeout: ms, polling: 50 }).then(() => true, () => false);
  check(held, what);
  return held;
}
const layoutOf = (page, target) =>
  page.evaluate((target) => {
    const s = window.wrenfoldState.getShowState();
    const user = s.userSettingsByUsername[s.root.defaultUsername ?? "__default__"] ?? Object.values(s.userSettingsByUsername)[0];
    return (target === "widgetsWindow" ? user.widgetsWindowLayout : user.performanceLayout).widgets;
  }, target);
const setMode = (page, mode) => page.evaluate((mode) => window.wrenfoldState.userSettingsActions.setShowViewMode(mode), mode);

const MENU = [
  ["Go Buttons", ["Back Button", "Go Button", "Go Button Pair"]],
  ["Page Buttons", ["Next Page", "Previous Page", "Page Navigation"]],
  ["Last Complete", ["Last Complete Cue", "Last Complete Cues List"]],
  ["Next Upcoming", ["Next Upcoming Cue", "Next Upcoming Cues List"]],
  ["Stopwatch", null],
  ["Timer List", null],
  ["Digital Clock", null],
  ["Flagged Cues List", null],
  ["OSC Log", null],
];

const inside = (box, view) => box.x >= 0 && box.y >= 0 && box.x + box.width <= view.width && box.y + box.height <= view.height;
const apart = (a, b) => a.x + a.width <= b.x || b.x + b.width <= a.x;

// The open list and a group's side panel: both inside the window, side by side, the entries
// one under another.
async function checkMenuGeometry(page, target) {
  const view = page.viewportSize();
  const list = await page.getByTestId("add-widget-list").boundingBox();
  const group = await page.getByTestId("add-widget-group").boundingBox();
  const [first, second] = await Promise.all(MENU.slice(0, 2).map(([entry]) => page.getByRole("menuitem", { name: entry, exact: true }).boundingBox()));
  check(inside(list, view) && inside(group, view), `${target}: the widget list and its group panel lie inside the window`);
  check(apart(list, group), `${target}: the group panel opens beside the list, not over it`);
  check(second.y >= first.y + first.height && second.x === first.x, `${target}: the list's entries stand one under another`);
}

// Adds every kind the menu offers, then collaboration users (not offered) through the action.
async function addEveryKind(page, target) {
  for (const [entry, items] of MENU) {
    for (const item of items ?? [null]) {
      await page.getByRole("button", { name: "Add Widget" }).click();
      await page.getByRole("menuitem", { name: entry, exact: true }).click();
      if (item === MENU[0][1][0]) await checkMenuGeometry(page, target);
      if (item) await page.getByTestId("add-widget-group").getByRole("menuitem", { name: item, exact: true }).click();
    }
  }
  await page.evaluate((target) =>
    window.wrenfoldState.userSettingsActions.addWidget("collaborationUsers", undefined, { x: 20, y: 20, horizontalAnchor: "left", verticalAnchor: "top" }, { width: 220, height: 160 }, target), target);
}

// Brings a widget to the front, as a press on it would, and waits until it is drawn there.
async function toFrontNow(page, target, areaTestId, id) {
  await page.evaluate(({ id, target }) => window.wrenfoldState.userSettingsActions.bringWidgetToFront(id, target), { id, target });
  await page.waitForFunction(({ areaTestId, id }) => {
    // The frame drawn over the others: the one of the highest z-index.
    const frames = [...document.querySelectorAll(`[data-testid="${areaTestId}"] [data-widget-id]`)];
    const top = frames.reduce((a, b) => (a && Number(getComputedStyle(a).zIndex) > Number(getComputedStyle(b).zIndex) ? a : b), null);
    return top?.getAttribute("data-widget-id") === id;
  }, { areaTestId, id }, { timeout: kActionMs });
}

// The names of the commands a page sends, in `window.__commandsSent`.
const recordCommands = (page) =>
  page.addInitScript(() => {
    if (window !== window.top) return;
    window.__commandsSent = [];
    const handler = window.webkit.messageHandlers.wrenfold;
    const post = handler.postMessage;
    handler.postMessage = (text) => {
      const message = JSON.parse(text);
      if (message.kind === "invoke") window.__commandsSent.push(message.command);
      return post(text);
    };
  });

const completeCount = (page) => page.evaluate(() => Object.values(window.wrenfoldState.getSessionState().cueStandbyStates ?? {}).filter((s) => s === "complete").length);

// While the widgets window's widgets are arranged (edit mode): a real click on a Go that is not
// the topmost widget runs Go and brings it to the front, and the click after it (the stopwatch's
// Start or Pause) takes at once.
async function goWhileArranging(pdfPage, page) {
  await setMode(pdfPage, "editMode");
  await until(page, () => !!document.querySelector('[aria-label="Add Widget"]'), null, "in edit mode the widgets window shows its menu again");
  await page.evaluate(() => {
    const actions = window.wrenfoldState.userSettingsActions;
    const s = window.wrenfoldState.getShowState();
    for (const user of Object.values(s.userSettingsByUsername)) for (const w of user.widgetsWindowLayout.widgets) actions.deleteWidget(w.id, "widgetsWindow");
    actions.addWidget("goButton", "00000000-0000-4000-8000-00000000a001", { x: 20, y: 40, horizontalAnchor: "left", verticalAnchor: "top" }, { width: 150, height: 60 }, "widgetsWindow");
    actions.addWidget({ stopwatch: { timerId: "00000000-0000-4000-8000-000000000001" } }, "00000000-0000-4000-8000-00000000a002",
      { x: 300, y: 40, horizontalAnchor: "left", verticalAnchor: "top" }, { width: 0, height: 0 }, "widgetsWindow");
  });
  const go = page.locator('[data-widget-id="00000000-0000-4000-8000-00000000a001"]').getByRole("button", { name: "Go", exact: true });
  await go.waitFor({ timeout: kActionMs });
  await page.evaluate(() => window.wrenfoldState.timerRuntimeActions.StopTimer());
  await until(page, () => window.wrenfoldState.getSessionState().root.timers["00000000-0000-4000-8000-000000000001"]?.running === false, null, "the show's timer is stopped");
  // Go fires the edit selection in edit mode: one cue, ready.
  await page.evaluate(() => {
    const { cues } = window.wrenfoldState.getShowState();
    window.wrenfoldState.standbyActions.deleteCueStandbyStates(cues.map((c) => c.id));
    window.wrenfoldState.editSelectionActions.setSelectedCues([cues[0].id]);
  });
  await until(pdfPage, () => (window.wrenfoldState.editSelectionActions.getSelectedCues().length === 1), null, "one cue is selected for Go");
  const before = await completeCount(pdfPage);
  await go.click();
  await until(pdfPage, (n) => Object.values(window.wrenfoldState.getSessionState().cueStandbyStates ?? {}).filter((s) => s === "complete").length > n,
    before, "in edit mode a click on a Go under another widget runs Go");
  const order = (await layoutOf(page, "widgetsWindow")).map((w) => w.id.slice(-4));
  check(JSON.stringify(order) === JSON.stringify(["a002", "a001"]), `and brings the Go to the front (${order})`);
  await page.screenshot({ path: join(shots, "widgets_window_go_arranging.png") });
  // The next click, on the stopwatch, takes at once: Pause when the Go started the show's timer.
  const running = () => page.evaluate(() => window.wrenfoldState.getSessionState().root.timers["00000000-0000-4000-8000-000000000001"]?.running === true);
  const wasRunning = await running();
  const button = wasRunning ? "Pause" : "Start";
  await page.locator('[data-widget-id="00000000-0000-4000-8000-00000000a002"]').getByRole("button", { name: button }).click();
  await until(page, (was) => (window.wrenfoldState.getSessionState().root.timers["00000000-0000-4000-8000-000000000001"]?.running === true) !== was, wasRunning,
    `the next click, on the stopwatch's ${button}, takes at once`);
}

async function dragBy(page, locator, dx, dy) {
  const box = await locator.boundingBox();
  const x = box.x + 10, y = box.y + box.height - 3;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + dx / 2, y + dy / 2, { steps: 4 });
  await page.mouse.move(x + dx, y + dy, { steps: 4 });
  await page.mouse.up();
}

// Every kind is drawn, one is moved past the middle, one resized below and above its minimum, one removed.
async function exerciseLayout(page, target, areaTestId) {
  const before = (await layoutOf(page, target)).length;
  await addEveryKind(page, target);
  const kinds = await until(page, ({ target, before }) => {
    const s = window.wrenfoldState.getShowState();
    const user = Object.values(s.userSettingsByUsername).find((u) => (target === "widgetsWindow" ? u.widgetsWindowLayout : u.performanceLayout).widgets.length >= before + 16);
    return !!user;
  }, { target, before }, `${target}: sixteen widgets are added`);
  const widgets = await layoutOf(page, target);
  const types = new Set(widgets.slice(before).map((w) => (typeof w.widgetType === "string" ? w.widgetType : Object.keys(w.widgetType)[0])));
  if (!kinds) console.log("problems:", (await page.evaluate(() => document.body.innerText.slice(0, 400))));
  check(kinds && types.size === 16, `${target}: all sixteen kinds are in the layout (${[...types].join(", ")})`);
  check(new Set(widgets.map((w) => w.id)).size === widgets.length, `${target}: every widget has its own id`);
  const area = page.getByTestId(areaTestId);
  await until(page, ({ areaTestId, n }) => document.querySelectorAll(`[data-testid="${areaTestId}"] [data-testid="widget-frame"]`).length === n,
    { areaTestId, n: widgets.length }, `${target}: every widget is drawn`) || console.log(await page.evaluate(() => document.body.innerText.slice(0, 600)));
  check((await area.getByText("Unknown Widget Type").count()) === 0, `${target}: no widget is drawn as unknown`);
  // Every widget added from the menu lies at 20, 20 of its area, the newer on top: the last in
  // the list, and the one drawn at the point they all cover.
  const added = widgets.slice(before, before + 15);
  const places = await Promise.all(added.map(async (w) => {
    const b = await area.locator(`[data-widget-id="${w.id}"]`).boundingBox();
    const a = await area.boundingBox();
    return [Math.round(b.x - a.x), Math.round(b.y - a.y)];
  }));
  check(places.every(([x, y]) => x === 20 && y === 20), `${target}: every widget added from the menu is at 20, 20 (${JSON.stringify(places)})`);
  check(added.every((w) => w.position.x === 20 && w.position.y === 20 && w.position.horizontalAnchor === "left" && w.position.verticalAnchor === "top"),
    `${target}: and is stored there, anchored top left`);
  const onTop = await page.evaluate(({ areaTestId }) => {
    const a = document.querySelector(`[data-testid="${areaTestId}"]`).getBoundingClientRect();
    return document.elementFromPoint(a.left + 25, a.top + 25)?.closest("[data-widget-id]")?.getAttribute("data-widget-id") ?? null;
  }, { areaTestId });
  check(onTop === widgets[widgets.length - 1].id, `${target}: the newest widget is drawn on top at 20, 20 (${onTop})`);
  // At its minimum size, editable, every widget keeps its buttons inside its frame, each one
  // the element under its own centre.
  const outside = [];
  for (const w of added) {
    await toFrontNow(page, target, areaTestId, w.id);
    outside.push(...await page.evaluate(({ areaTestId, id }) => {
      const frame = document.querySelector(`[data-testid="${areaTestId}"] [data-widget-id="${id}"]`);
      const f = frame.getBoundingClientRect();
      return [...frame.querySelectorAll("button")].flatMap((button) => {
        // The timer list's buttons are hidden while it is narrow.
        if (!button.checkVisibility({ opacityProperty: true, visibilityProperty: true })) return [];
        const b = button.getBoundingClientRect();
        const name = `${id.slice(-4)} ${button.getAttribute("aria-label") ?? button.textContent}`;
        if (b.left < f.left - 0.5 || b.top < f.top - 0.5 || b.right > f.right + 0.5 || b.bottom > f.bottom + 0.5) return [`${name} at ${Math.round(b.top - f.top)}..${Math.round(b.bottom - f.top)} of ${Math.round(f.height)}`];
        // A disabled button takes no pointer (the OSC log's Clear while the log is empty).
        if (button.disabled) return [];
        const hit = document.elementFromPoint(b.left + b.width / 2, b.top + b.height / 2);
        return hit && button.contains(hit) ? [] : [`${name} is covered by ${hit?.tagName}.${hit?.className} ${hit?.closest("[data-widget-id]")?.getAttribute("data-widget-id")?.slice(-4)}`];
      });
    }, { areaTestId, id: w.id }));
    if (w.widgetType?.stopwatch) await area.locator(`[data-widget-id="${w.id}"]`).screenshot({ path: join(shots, `stopwatch_editable_${target}.png`) });
  }
  check(outside.length === 0, `${target}: at their minimum size every widget's buttons lie inside its editable frame (${outside.join("; ") || "all"})`);
  // The newest widget back on top, as it was.
  await toFrontNow(page, target, areaTestId, widgets[widgets.length - 1].id);

  // The OSC log widget shows the log, and its settings switch it to the outgoing one.
  const logId = widgets.find((w) => w.widgetType?.oscLog).id;
  const log = area.locator(`[data-widget-id="${logId}"]`);
  // In front first, as a press on it would bring it (the press that moves it loses its click).
  await page.evaluate(({ id, target }) => window.wrenfoldState.userSettingsActions.bringWidgetToFront(id, target), { id: logId, target });
  await until(page, ({ areaTestId }) => document.querySelector(`[data-testid="${areaTestId}"]`)?.innerText.includes("No OSC messages received yet."), { areaTestId },
    `${target}: the OSC log widget shows the incoming log`);
  await log.getByRole("button", { name: "OSC log settings" }).click();
  await page.getByRole("button", { name: "Outgoing", exact: true }).click();
  await until(page, ({ target }) => {
    const s = window.wrenfoldState.getShowState();
    return Object.values(s.userSettingsByUsername).some((u) => (target === "widgetsWindow" ? u.widgetsWindowLayout : u.performanceLayout).widgets.some((w) => w.widgetType?.oscLog?.mode === "outgoing"));
  }, { target }, `${target}: the OSC log widget's settings switch it to the outgoing log`);
  await until(page, ({ areaTestId }) => document.querySelector(`[data-testid="${areaTestId}"]`)?.innerText.includes("No OSC messages sent yet."), { areaTestId },
    `${target}: which it then shows`);
  await until(page, () => !document.querySelector(".MuiPopover-root"), null, `${target}: and its settings close`);

  // The newest (topmost) widget, collaboration users: dragged to 70 % of the width.
  const areaBox = await area.boundingBox();
  const last = widgets[widgets.length - 1];
  const frame = area.locator(`[data-widget-id="${last.id}"]`);
  const handle = frame.getByTestId("widget-drag-handle");
  // On top again (the OSC log was brought over it), as a press on it would bring it.
  await toFrontNow(page, target, areaTestId, last.id);
  const frameBox = await frame.boundingBox();
  const targetLeft = Math.round(areaBox.width * 0.7);
  await dragBy(page, handle, targetLeft - (frameBox.x - areaBox.x), 30);
  await until(page, ({ target, id }) => {
    const s = window.wrenfoldState.getShowState();
    return Object.values(s.userSettingsByUsername).some((u) => (target === "widgetsWindow" ? u.widgetsWindowLayout : u.performanceLayout).widgets.some((w) => w.id === id && w.position.horizontalAnchor === "right"));
  }, { target, id: last.id }, `${target}: a widget dropped at 70 % of the width is right-anchored`);
  const moved = (await layoutOf(page, target)).find((w) => w.id === last.id);
  check(Math.abs(moved.position.x - (areaBox.width - targetLeft)) <= 2, `${target}: it is stored ${moved.position.x} px from the right edge (${areaBox.width - targetLeft} expected)`);

  // A go button pair: made smaller stays at 150 × 120, made larger keeps its size.
  const pair = widgets.find((w) => w.widgetType === "goButtonPair" && w.id !== "00000000-0000-4000-8000-000000000201");
  const pairFrame = area.locator(`[data-widget-id="${pair.id}"]`);
  // Covered by the widgets added after it: brought to the front as a press on it would.
  const toFront = (id) => toFrontNow(page, target, areaTestId, id);
  await toFront(pair.id);
  const corner = pairFrame.locator('[data-resize="corner"]');
  const resize = async (dx, dy) => {
    const b = await corner.boundingBox();
    await page.mouse.move(b.x + b.width / 2, b.y + b.height / 2);
    await page.mouse.down();
    await page.mouse.move(b.x + b.width / 2 + dx, b.y + b.height / 2 + dy, { steps: 6 });
    await page.mouse.up();
  };
  await resize(-80, -80);
  let size = await readUntil(async () => (await layoutOf(page, target)).find((w) => w.id === pair.id).size, (at) => at.width === 150 && at.height === 120);
  check(size.width === 150 && size.height === 120, `${target}: a go button pair resized small stays at 150 × 120 (${JSON.stringify(size)})`);
  await resize(100, 60);
  await until(page, ({ target, id }) => {
    const s = window.wrenfoldState.getShowState();
    return Object.values(s.userSettingsByUsername).some((u) => (target === "widgetsWindow" ? u.widgetsWindowLayout : u.performanceLayout).widgets.some((w) => w.id === id && w.size.width >= 240));
  }, { target, id: pair.id }, `${target}: a go button pair resized larger keeps its new size`);
  check((await pairFrame.boundingBox()).width >= 240, `${target}: and is drawn at it`);

  // Removing the digital clock.
  const clock = widgets.find((w) => w.widgetType === "digitalClock");
  await toFront(clock.id);
  await area.locator(`[data-widget-id="${clock.id}"]`).getByRole("button", { name: "Remove widget" }).click();
  await until(page, ({ areaTestId, id }) => !document.querySelector(`[data-testid="${areaTestId}"] [data-widget-id="${id}"]`), { areaTestId, id: clock.id }, `${target}: a removed widget is gone`);
  check(!(await layoutOf(page, target)).some((w) => w.id === clock.id), `${target}: and out of the layout`);
}

try {
  await bridge.coreReady("ready");
  bridge.toCore({ answer: false }); // keep the show's OSC server stopped
  check((await call("Document:1-Pdf", "open_widgets_window_command")).ok, "the widgets window opens");
  const pdf = await openBridgedPage(browser, bridge, "Document:1-Pdf", "/wrenfold.html", { width: 1280, height: 800 });
  const widgets = await openBridgedPage(browser, bridge, "Document:1-Widgets", "/widgets.html", { width: 1000, height: 700 }, { beforeLoad: recordCommands });
  opened.push(pdf, widgets);
  await widgets.page.getByTestId("widget-area-widgetsWindow").waitFor({ timeout: kActionMs });
  // The script window's first steps are its own: the widgets window does not fetch the script.
  const asked = await widgets.page.evaluate(() => window.__commandsSent);
  check(asked.includes("get_crdt_snapshot_command") && !asked.includes("get_document_pdf"),
    `the widgets window asks for its show and not for the script (${[...new Set(asked)].join(", ")})`);
  await pdf.page.locator("#MyAppBar").waitFor({ timeout: kActionMs });
  await setMode(pdf.page, "editMode");

  await exerciseLayout(widgets.page, "widgetsWindow", "widget-area-widgetsWindow");
  await widgets.page.screenshot({ path: join(shots, "widgets_window.png") });

  await setMode(pdf.page, "customizeViewMode");
  await pdf.page.getByTestId("widget-area-performance").waitFor({ timeout: kActionMs });
  await exerciseLayout(pdf.page, "performance", "widget-area-performance");
  await pdf.page.screenshot({ path: join(shots, "document_customize.png") });

  // Performance mode: the stopwatch of each window counts from the session's runtime.
  await setMode(pdf.page, "performanceMode");
  await until(widgets.page, () => !document.querySelector('[aria-label="Add Widget"]'), null, "in performance mode the widgets window hides its menu");
  const front = async (page, target, kind) => {
    const id = (await layoutOf(page, target)).findLast((w) => (typeof w.widgetType === "string" ? w.widgetType : Object.keys(w.widgetType)[0]) === kind).id;
    await page.evaluate(({ id, target }) => window.wrenfoldState.userSettingsActions.bringWidgetToFront(id, target), { id, target });
    return page.locator(`[data-widget-id="${id}"]`);
  };
  const stopwatch = await front(widgets.page, "widgetsWindow", "stopwatch");
  await front(pdf.page, "performance", "stopwatch");
  await stopwatch.getByRole("button", { name: "Start" }).click();
  await until(pdf.page, () => window.wrenfoldState.getSessionState().root.timers["00000000-0000-4000-8000-000000000001"]?.running === true, null, "the stopwatch's Start reaches the document window's session");
  const times = async (page) => page.getByTestId("timer-time").allInnerTexts();
  const first = { pdf: await times(pdf.page), widgets: await times(widgets.page) };
  const later = await readUntil(async () => ({ pdf: await times(pdf.page), widgets: await times(widgets.page) }),
    (now) => now.pdf.some((t, i) => t !== first.pdf[i]) && now.widgets.some((t, i) => t !== first.widgets[i]));
  check(first.pdf.length > 0 && first.widgets.length > 0, `both windows show time texts (${first.pdf.length}, ${first.widgets.length})`);
  check(later.pdf.some((t, i) => t !== first.pdf[i]) && later.widgets.some((t, i) => t !== first.widgets[i]),
    `the times count in both windows (${first.pdf[0]} → ${later.pdf[0]}; ${first.widgets[0]} → ${later.widgets[0]})`);
  await pdf.page.screenshot({ path: join(shots, "document_performance.png") });

  // The go widget of the widgets window fires Go: a cue becomes complete, in the core too.
  const completeBefore = await pdf.page.evaluate(() => Object.values(window.wrenfoldState.getSessionState().cueStandbyStates ?? {}).filter((s) => s === "complete").length);
  await (await front(widgets.page, "widgetsWindow", "goButton")).getByRole("button", { name: "Go", exact: true }).click();
  await until(pdf.page, (n) => Object.values(window.wrenfoldState.getSessionState().cueStandbyStates ?? {}).filter((s) => s === "complete").length > n,
    completeBefore, "the widgets window's Go completes a cue, seen in the document window");
  const coreSession = (await call("Document:1-Pdf", "get_crdt_root_state_command", { docKind: "session" })).value;
  check(Object.values(coreSession.cueStandbyStates ?? {}).filter((s) => s === "complete").length > completeBefore, "and in the core's session");
  await widgets.page.screenshot({ path: join(shots, "widgets_window_performance.png") });

  // The manual's pictures of the widgets (assets/widgets), each shot alone from the widgets
  // window as it runs the show.
  await widgets.page.evaluate(() => window.wrenfoldState.userSettingsActions.addWidget("digitalClock", undefined,
    { x: 20, y: 20, horizontalAnchor: "left", verticalAnchor: "top" }, { width: 0, height: 0 }, "widgetsWindow"));
  const pictures = join(shots, "widget-pictures");
  mkdirSync(pictures, { recursive: true });
  for (const [name, kind, [width, height]] of WIDGET_PICTURES) {
    const frame = await front(widgets.page, "widgetsWindow", kind);
    const id = await frame.getAttribute("data-widget-id");
    await widgets.page.evaluate(({ id, size }) => window.wrenfoldState.userSettingsActions.setWidgetSize(id, size, "widgetsWindow"), { id, size: { width, height } });
    const inFront = await until(widgets.page, (id) => {
      const box = document.querySelector(`[data-widget-id="${id}"]`)?.getBoundingClientRect();
      return !!box && document.elementFromPoint(box.left + box.width / 2, box.top + 4)?.closest("[data-widget-id]")?.getAttribute("data-widget-id") === id;
    }, id, `the ${kind} widget comes in front for its picture`);
    if (!inFront) continue;
    // One widget to a picture: the others, which may reach into its box, are hidden meanwhile.
    const othersHidden = (hide) => widgets.page.evaluate(({ id, hide }) => {
      for (const other of document.querySelectorAll("[data-widget-id]"))
        if (other.getAttribute("data-widget-id") !== id) other.style.visibility = hide ? "hidden" : "";
    }, { id, hide });
    await othersHidden(true);
    await frame.screenshot({ path: join(pictures, `${name}.png`) });
    await othersHidden(false);
  }

  await goWhileArranging(pdf.page, widgets.page);

  for (const [name, page] of [["document", pdf], ["widgets", widgets]]) {
    check(page.problems.length === 0, `no page errors in the ${name} page (${page.problems.join(" | ")})`);
  }
} catch (error) {
  await reportFailedRun(error, browser, shots, opened);
} finally {
  await closeRun(browser, [bridge], root);
}
finishChecks();
