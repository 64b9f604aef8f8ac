// The settings dialog of a real show in headless Chromium, the document window and the widgets
// window bridged into one `wrenfold --headless`: a category's colour, a timer, a network
// destination and the OSC server's interface and port edited in the dialog, each reaching the
// core and seen in the widgets window; a port held by another program named as the reason the
// server is offline; the warning toggles changing the page's warnings;
// screenshots of two sections and of the widgets window with several widgets.
//
//   node e2e/settings_real_core.mjs TEST_BRIDGE WRENFOLD SHOW_FILE SCREENSHOT_FOLDER
import { createSocket } from "node:dgram";
import { copyFileSync, mkdirSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { check, finishChecks } from "./checks.mjs";
import { closeRun, freeUdpPort, launchBrowser, openBridgedPage, reportFailedRun, startCoreBridge } from "./test_bridge.mjs";
import { animationsDone, kActionMs, readUntil, staysFor, until as holdsWithin } from "./waits.mjs";

const [server, wrenfold, showFile, shots] = process.argv.slice(2);
mkdirSync(shots, { recursive: true });
const root = mkdtempSync(join(tmpdir(), "wrenfold-settings-"));
const show = join(root, "Show.wfx");
copyFileSync(showFile, show);

const LX = "00000000-0000-4000-8000-000000000101";
const SHOW_TIMER = "00000000-0000-4000-8000-000000000001";
const PDF = "Document:1-Pdf";
const WIDGETS = "Document:1-Widgets";

const bridge = await startCoreBridge(server, wrenfold, root, { coreArgs: [show] });
const browser = await launchBrowser(chromium);
const opened = [];
let nextId = 1;
async function call(label, command, args = {}) {
  const id = `t${nextId++}`;
  bridge.toCore({ window: label, command, args, id });
  return bridge.coreSays((r) => r.kind === "result" && r.id === id, `the answer to ${command}`, 30000);
}
async function until(page, test, arg, what, ms = kActionMs) {
  const failure = await page.waitForFunction(test, arg, { timeout: ms, polling: 50 }).then(() => null, (e) => String(e).split("\n")[0]);
  check(failure === null, failure === null ? what : `${what} (${failure})`);
  return failure === null;
}
async function coreUntil(test, what, ms = kActionMs) {
  if (await holdsWithin(test, what, ms)) check(true, what);
}
const coreShow = async () => (await call(PDF, "get_crdt_root_state_command", { docKind: "show" })).value;
// Holds in a page's show state (the page's replica of the show).
async function stateHolds(page, test, arg, what, ms = kActionMs) {
  const state = await readUntil(() => page.evaluate(() => window.wrenfoldState.getShowState()), (read) => test(read, arg), ms);
  const held = test(state, arg);
  check(held, held ? what : `timed out: ${what} (settings: ${JSON.stringify(state?.settings)})`);
  return held;
}

// An OSC message without arguments: its address and an empty type tag, each padded to 4 bytes.
function sendOsc(port, address) {
  const pad = (text) => {
    const bytes = Buffer.from(text + "\0");
    return Buffer.concat([bytes, Buffer.alloc((4 - (bytes.length % 4)) % 4)]);
  };
  const socket = createSocket("udp4");
  return new Promise((resolve) => socket.send(Buffer.concat([pad(address), pad(",")]), port, "127.0.0.1", () => socket.close(resolve)));
}

try {
  await bridge.coreReady("ready");
  // No answer is given to the question whether to start the show's OSC server: it stays
  // stopped (the shell's default) until the dialog starts it, and no answer is left over for
  // the confirmations below.
  check((await call(PDF, "open_widgets_window_command")).ok, "the widgets window opens");
  // Both pages load at once.
  const [pdf, widgets] = await Promise.all([
    openBridgedPage(browser, bridge, PDF, "/wrenfold.html", { width: 1280, height: 860 }),
    openBridgedPage(browser, bridge, WIDGETS, "/widgets.html", { width: 1000, height: 700 }),
  ]);
  opened.push(pdf, widgets);
  await Promise.all([
    pdf.page.locator("#MyAppBar").waitFor({ timeout: 30000 }),
    widgets.page.getByTestId("widget-area-widgetsWindow").waitFor({ timeout: 30000 }),
  ]);
  await pdf.page.evaluate(() => window.wrenfoldState.userSettingsActions.setShowViewMode("editMode"));

  // The widgets window shows the show's timers and cues.
  await widgets.page.evaluate((timerId) => {
    const add = (type, x, y, width, height, horizontalAnchor = "left") =>
      window.wrenfoldState.userSettingsActions.addWidget(type, undefined, { x, y, horizontalAnchor, verticalAnchor: "top" }, { width, height }, "widgetsWindow");
    add("timerList", 20, 20, 300, 330);
    add({ stopwatch: { timerId } }, 20, 20, 260, 160, "right");
    add("nextUpcomingCuesList", 340, 20, 280, 220);
    add("digitalClock", 20, 200, 170, 80, "right");
    add("goButtonPair", 340, 260, 200, 140);
  }, SHOW_TIMER);
  const d = pdf.page.getByRole("dialog", { name: "Settings" });
  await pdf.page.evaluate(() => window.wrenfoldSettings.open("cueCategories"));
  await d.waitFor({ timeout: kActionMs });
  check(await d.getByRole("tab", { name: "Networking" }).count() === 1 && await d.getByRole("tab", { name: "Global" }).count() === 1,
    "inside the shell all six sections are offered");

  // A category's colour: picked in the dialog, in the core's show and in the widgets window.
  await d.getByLabel("Colour of Lighting").fill("#12ab34");
  await stateHolds(pdf.page, (s, id) => s.cueCategories.find((c) => c.id === id)?.color === "#12ab34", LX, "the picked colour is the category's");
  await stateHolds(widgets.page, (s, id) => s.cueCategories.find((c) => c.id === id)?.color === "#12ab34", LX, "the widgets window sees the category's new colour");
  await coreUntil(async () => (await coreShow()).cueCategories.find((c) => c.id === LX)?.color === "#12ab34", "the core's show holds the new colour");
  await animationsDone(pdf.page);
  await pdf.page.screenshot({ path: join(shots, "settings_cue_categories.png") });

  // A timer: added, renamed and given a starting time typed as MM:SS.
  await d.getByRole("tab", { name: "Timers" }).click();
  await d.getByRole("button", { name: "Add Timer" }).click();
  const names = d.getByLabel("Timer name");
  await until(pdf.page, () => document.querySelectorAll('[aria-label="Timer name"]').length === 2, null, "Add Timer adds a row");
  await names.nth(1).fill("Interval");
  const startingAt = d.getByLabel("Starting At").nth(1);
  await startingAt.fill("1:75");
  await startingAt.press("Enter");
  check(await startingAt.inputValue() === "00:00:00", `an invalid starting time reverts (${await startingAt.inputValue()})`);
  await startingAt.fill("1:30");
  await startingAt.press("Enter");
  await stateHolds(widgets.page, (s) => s.settings.timers.some((t) => t.name === "Interval" && t.startingAt === 90000 && t.color === "#FF6D6A"), null,
    "the widgets window sees the new timer, starting at 90 s, in the palette's second colour");
  await coreUntil(async () => (await coreShow()).settings.timers.some((t) => t.name === "Interval" && t.startingAt === 90000), "the core's show holds the new timer");
  await until(widgets.page, () => document.body.innerText.includes("Interval"), null, "the widgets window's timer list shows it");
  check(await startingAt.inputValue() === "00:01:30", "the field shows it as hours, minutes and seconds");

  // Dragging the new timer's handle above the show timer reorders the list, in the core too.
  const handle = await d.getByRole("button", { name: "Drag to reorder" }).nth(1).boundingBox();
  await pdf.page.mouse.move(handle.x + handle.width / 2, handle.y + handle.height / 2);
  await pdf.page.mouse.down();
  await pdf.page.mouse.move(handle.x + handle.width / 2, handle.y - 50, { steps: 8 });
  await pdf.page.mouse.up();
  await coreUntil(async () => (await coreShow()).settings.timers.map((t) => t.name).join() === "Interval,Show", "a dragged timer row moves above the other");

  // Deleting a category asks first: refused, it stays; confirmed, it goes.
  await d.getByRole("tab", { name: "Cue Categories" }).click();
  await d.getByRole("button", { name: "Add Item" }).click();
  await stateHolds(pdf.page, (s) => s.cueCategories.some((c) => c.fullName === "New Cue Type" && c.shortHand === "X"), null, "Add Item adds a category");
  // The window sends its edits to the core in batches: the refusal below is judged on the core's
  // show, which must hold the new category first.
  await coreUntil(async () => (await coreShow()).cueCategories.length === 3, "the core's show holds the new category");
  await bridge.answer(false);
  await d.getByRole("button", { name: "Delete New Cue Type" }).click();
  await bridge.coreSays((r) => r.kind === "dialog" && r.dialog === "message" && JSON.stringify(r).includes("Delete Cue Category"), "the deletion's confirmation");
  check(await staysFor(async () => (await coreShow()).cueCategories.length === 3, 300), "a refused deletion keeps the category");
  await bridge.answer(true);
  await d.getByRole("button", { name: "Delete New Cue Type" }).click();
  await coreUntil(async () => (await coreShow()).cueCategories.length === 2, "a confirmed deletion removes it from the core's show");
  await d.getByRole("tab", { name: "Networking" }).click();

  // A network destination: address and port stored on leaving the fields.
  const address = d.getByRole("textbox", { name: "IP Address", exact: true });
  await address.fill("127.0.0.300");
  await address.press("Tab");
  check(await d.getByLabel("Invalid IP Address").count() === 1, "a bad address is marked");
  await address.fill("127.0.0.1");
  await address.press("Tab");
  const port = d.getByRole("textbox", { name: "Port", exact: true });
  await port.fill("9123");
  await port.press("Tab");
  await stateHolds(widgets.page, (s) => s.settings.networkDestinations[0]?.ipAddress === "127.0.0.1" && s.settings.networkDestinations[0]?.port === 9123, null,
    "the widgets window sees the destination's new address and port");
  await coreUntil(async () => {
    const [dest] = (await coreShow()).settings.networkDestinations;
    return dest?.ipAddress === "127.0.0.1" && dest?.port === 9123;
  }, "the core's show holds them");

  // The OSC server: started from its switch, moved to loopback on a free port by Apply.
  await d.getByLabel("OSC Server", { exact: true }).check();
  await coreUntil(async () => (await call(WIDGETS, "get_osc_server_enabled")).value === true, "the switch starts the document's OSC server");
  const serverPort = await freeUdpPort();
  await d.getByLabel("Select Network Interface").click();
  await pdf.page.getByRole("option", { name: /^Interface lo, Address 127\.0\.0\.1/ }).click();
  await d.getByRole("textbox", { name: "OSC server port" }).fill("99999");
  check(await d.getByLabel("Invalid Port Number").count() === 1, "a port beyond 65535 is marked invalid");
  await d.getByRole("textbox", { name: "OSC server port" }).fill(String(serverPort));
  await d.getByRole("button", { name: "Apply" }).click();
  await coreUntil(async () => (await call(WIDGETS, "get_osc_network_settings")).value === `127.0.0.1:${serverPort}`,
    `the second window's document reports the server at 127.0.0.1:${serverPort}`);
  await coreUntil(async () => (await call(WIDGETS, "get_server_status")).value === true, "the server is online there");
  await until(pdf.page, () => document.querySelector('[data-testid="osc-server-status"]')?.getAttribute("data-online") === "true", null, "the dialog's status dot turns online");
  await sendOsc(serverPort, "/wrenfold/settings-test");
  await coreUntil(async () => JSON.stringify((await call(PDF, "get_osc_message_log_command")).value ?? []).includes("/wrenfold/settings-test"),
    "a message sent to the new port reaches the server's log");
  await animationsDone(pdf.page);
  await pdf.page.screenshot({ path: join(shots, "settings_networking.png") });

  // A port another program holds (a real UDP socket): the server cannot listen, and the dialog
  // says why beside its red dot. Freed and applied again, the server comes online.
  const holder = createSocket("udp4");
  const takenPort = await new Promise((resolve) => holder.bind(0, "127.0.0.1", () => resolve(holder.address().port)));
  await d.getByRole("textbox", { name: "OSC server port" }).fill(String(takenPort));
  await d.getByRole("button", { name: "Apply" }).click();
  await until(pdf.page, () => document.querySelector('[data-testid="osc-server-failure"]')?.textContent === "Address already in use",
    null, "the dialog says why, from the core's failure message");
  await until(pdf.page, () => document.querySelector('[data-testid="osc-server-status"]')?.getAttribute("data-online") !== "true", null, "its dot is not online");
  await animationsDone(pdf.page);
  await pdf.page.screenshot({ path: join(shots, "settings_networking_port_taken.png") });
  await new Promise((resolve) => holder.close(resolve));
  await d.getByRole("textbox", { name: "OSC server port" }).fill(String(serverPort));
  await d.getByRole("button", { name: "Apply" }).click();
  await coreUntil(async () => (await call(PDF, "get_server_status")).value === true, "back on its own port the server is online");
  await until(pdf.page, () => document.querySelector('[data-testid="osc-server-failure"]') === null, null, "and the reason is gone");

  // Warnings: two Lighting cues numbered 1; the toggle takes duplicates out of the page's warnings.
  await pdf.page.evaluate((lx) => {
    const { showActions, getShowState } = window.wrenfoldState;
    for (const cue of getShowState().cues) {
      showActions.updateCueCategory(cue.id, lx);
      showActions.updateCueNumber(cue.id, "7");
    }
  }, LX);
  await d.getByRole("tab", { name: "Warnings" }).click();
  const duplicates = d.locator('[data-warning-type="duplicateCueNumber"]');
  await until(pdf.page, () => document.querySelector('[data-warning-type="duplicateCueNumber"] [data-testid="warning-cue-count"]')?.textContent === "2", null,
    "the warnings section counts two cues with duplicate numbers");
  const toggle = duplicates.getByLabel("Duplicate Cue Number enabled");
  // A function, not a string: a string predicate that is false at first is polled again by
  // evaluating its text, which the page's content security policy refuses.
  const listedDuplicates = (n) => Object.values(window.wrenfoldSettings.uiState().file.warnings).filter((w) => w.warningType === "duplicateCueNumber").length === n;
  await toggle.uncheck();
  await stateHolds(widgets.page, (s) => s.settings.disabledWarningTypes.includes("duplicateCueNumber"), null, "the widgets window sees the type disabled");
  await toggle.check();
  await until(pdf.page, listedDuplicates, 2, "enabled again, both cues' duplicate warnings are listed at once");
  await toggle.uncheck();
  await until(pdf.page, listedDuplicates, 0, "disabled, the page lists no duplicate warnings");
  check(await duplicates.getByTestId("warning-cue-count").textContent() === "2", "while the section still counts the two cues");
  await toggle.check();
  await until(pdf.page, listedDuplicates, 2, "and enabled, lists them again");
  await coreUntil(async () => (await coreShow()).settings.disabledWarningTypes.join() === "cueNumberOutOfOrder", "the core's show keeps only the other disabled type");

  // Display, and on a narrow window the section list as a rail that opens under the pointer.
  await d.getByRole("tab", { name: "Display" }).click();
  await d.getByRole("button", { name: "Always follow" }).click();
  await d.getByLabel("Cue follow position").waitFor({ timeout: kActionMs });
  await pdf.page.screenshot({ path: join(shots, "settings_display.png") });
  await pdf.page.setViewportSize({ width: 860, height: 860 });
  await until(pdf.page, () => !!document.querySelector('[data-testid="settings-section-rail"]'), null, "a narrow window shows the sections as a rail");
  check(await d.getByPlaceholder("Search settings…").count() === 0, "the closed rail has no search field");
  await d.getByTestId("settings-section-rail").hover();
  check(await d.getByPlaceholder("Search settings…").waitFor({ timeout: kActionMs }).then(() => true, () => false), "resting the pointer on it opens the panel with the search");
  await animationsDone(pdf.page, "the rail's panel has opened");
  await pdf.page.screenshot({ path: join(shots, "settings_narrow.png") });
  await pdf.page.mouse.move(700, 500);
  await pdf.page.setViewportSize({ width: 1280, height: 860 });

  // Global: the appearance and update preferences are the core's.
  await d.getByRole("tab", { name: "Global" }).click();
  await d.getByRole("button", { name: "Dark theme" }).click();
  await coreUntil(async () => (await call(PDF, "get_theme_value")).value === "dark", "Dark is stored as the application's theme");
  await until(pdf.page, () => document.querySelector('[aria-label="Dark theme"]')?.getAttribute("aria-pressed") === "true", null, "and shown as chosen");
  await d.getByRole("button", { name: "Follow system theme" }).click();
  const autoUpdate = d.getByLabel("Check for updates on application start");
  const wasOn = await autoUpdate.isChecked();
  await autoUpdate.click();
  await coreUntil(async () => (await call(PDF, "get_autoupdate")).value === !wasOn, "the update switch stores its new value");
  await pdf.page.screenshot({ path: join(shots, "settings_global.png") });

  // Escape closes the dialog.
  await pdf.page.keyboard.press("Escape");
  await until(pdf.page, () => !document.querySelector('[role="dialog"][aria-label="Settings"]'), null, "Escape closes the dialog");
  await animationsDone(widgets.page);
  await widgets.page.screenshot({ path: join(shots, "widgets_window_settings.png") });

  for (const [name, page] of [["document", pdf], ["widgets", widgets]]) {
    check(page.problems.length === 0, `no page errors in the ${name} page (${page.problems.join(" | ")})`);
  }
} catch (error) {
  await reportFailedRun(error, browser, shots, opened);
} finally {
  await closeRun(browser, [bridge], root);
}
finishChecks();
