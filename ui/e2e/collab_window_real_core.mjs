// The collaboration window in headless Chromium, bridged into two real cores (`wrenfold
// --headless`) on loopback, opened from the document menu item "Connect to Collaboration
// Server". One core hosts its show on the loopback interface chosen in the window, and listens
// there alone (refused first without a name); the other, with no show open, joins from its
// welcome window (refused first what the core refuses: nobody listening at the address) by the
// typed address and port; both collaboration windows show the role and the people in the
// session; the client leaves, joins again from its collaboration window, and the host stops.
//
//   node e2e/collab_window_real_core.mjs TEST_BRIDGE WRENFOLD SHOW_FILE ARTEFACT_DIR
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { check, finishChecks } from "./checks.mjs";
import { until } from "./headless_core.mjs";
import { closeRun, launchBrowser, openBridgedPage, openShowWindow, reportFailedRun, startCoreBridge } from "./test_bridge.mjs";
import { kActionMs } from "./waits.mjs";

const [server, wrenfold, showFile, artefacts] = process.argv.slice(2);
mkdirSync(artefacts, { recursive: true });
const root = mkdtempSync(join(tmpdir(), "wrenfold-collab-window-"));

// A TCP port on loopback that nothing listens on.
function closedTcpPort() {
  return new Promise((resolve) => {
    const probe = createServer().listen(0, "127.0.0.1", () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// The show in edit mode, where the menu item is enabled.
const editable = JSON.parse(readFileSync(showFile, "utf8"));
for (const settings of Object.values(editable.showFile.userSettingsByUsername)) settings.viewSettings.showViewMode = "editMode";

// A core with its own settings and only its welcome window.
async function bareCore(name) {
  const folder = join(root, name);
  mkdirSync(join(folder, "config"), { recursive: true });
  const bridge = await startCoreBridge(server, wrenfold, folder, {});
  await bridge.coreReady(`${name}'s core is ready`);
  return { bridge, folder };
}

// A core with its copy of the show open in a document window.
async function coreWithShow(name) {
  const core = await bareCore(name);
  const show = join(core.folder, "Hamlet.wfx");
  writeFileSync(show, JSON.stringify(editable));
  const label = await openShowWindow(core.bridge, show, new Set(), check);
  return { ...core, label };
}

// Joins by `click`; the joined show's new window, after the window `from` closed.
async function joinAndWait(core, click, from) {
  const before = core.bridge.seen.length;
  await click();
  const since = (r) => core.bridge.seen.indexOf(r) >= before;
  const created = await core.bridge.coreSays((r) => since(r) && r.kind === "window" && r.op === "create" && /^Document:\d+-Pdf$/.test(r.label),
    "the joined show's window", 30000);
  await core.bridge.coreSays((r) => since(r) && r.kind === "window" && r.op === "destroy" && r.label === from, `${from} closes after joining`);
  return created;
}

// Chooses "Connect to Collaboration Server" in the menu of `label`; the page of the window it opens.
async function openCollaborationWindow(browser, core, label, opened) {
  const before = core.bridge.seen.length;
  core.bridge.toCore({ window: label, menu: `Document:ConnectColab:${label}` });
  const window = label.replace(/^Document:(\d+)-Pdf$/, "Collaboration:$1");
  const created = await core.bridge.coreSays(
    (r) => core.bridge.seen.indexOf(r) >= before && r.kind === "window" && r.op === "create" && r.label === window,
    `the menu item opens ${window}`).catch((e) => { console.log(JSON.stringify(core.bridge.seen.slice(before))); throw e; });
  check(created.page === "collaboration.html", `the menu item opens the collaboration page (${created.page})`);
  const page = await openBridgedPage(browser, core.bridge, window, "/collaboration.html", { width: 520, height: 640 });
  opened.push(page);
  await page.page.getByTestId(/collab-(host|leave)/).first().waitFor({ timeout: kActionMs });
  return page.page;
}

const text = async (page, id) => (await page.getByTestId(id).textContent()) ?? "";
const users = (page) => page.getByTestId("collab-user").allTextContents();

const browser = await launchBrowser(chromium);
const bridges = [];
const opened = [];
try {
  const host = await coreWithShow("host");
  bridges.push(host.bridge);

  // Hosting: without a name the core's refusal shows in the window; with one the show is hosted.
  const hostPage = await openCollaborationWindow(browser, host, host.label, opened);
  await hostPage.getByTestId("collab-host").click();
  await hostPage.getByTestId("collab-error").waitFor({ timeout: kActionMs });
  check((await text(hostPage, "collab-error")) === "Enter a username before using collaboration.",
    `hosting without a name is refused in the window (${await text(hostPage, "collab-error")})`);
  // The name typed and the interface list clicked at once: a busy WebKit page gets the keys one
  // at a time and the press beside them, so the press can come in before the last keys. Those
  // keys, older than the press, still go to the name, and not to the list that opened.
  const name = hostPage.getByTestId("collab-username");
  await name.click();
  await hostPage.keyboard.type("Mi");
  const list = await hostPage.getByTestId("collab-interface").getByRole("combobox").boundingBox();
  const cdp = await hostPage.context().newCDPSession(hostPage);
  // Times of a moment ago (after the page's start: earlier ones count as its start): the keys,
  // then the press.
  const ago = Date.now() / 1000 - 0.3;
  const pressedAt = ago + 0.1;
  for (const type of ["mousePressed", "mouseReleased"])
    await cdp.send("Input.dispatchMouseEvent", { type, x: list.x + list.width / 2, y: list.y + list.height / 2, button: "left", clickCount: 1, timestamp: pressedAt + (type === "mouseReleased" ? 0.05 : 0) });
  for (const [i, ch] of [..."na"].entries()) {
    const key = { key: ch, text: ch, unmodifiedText: ch, windowsVirtualKeyCode: ch.toUpperCase().charCodeAt(0), nativeVirtualKeyCode: ch.toUpperCase().charCodeAt(0), timestamp: ago + 0.01 * (i + 1) };
    await cdp.send("Input.dispatchKeyEvent", { type: "keyDown", ...key });
    await cdp.send("Input.dispatchKeyEvent", { type: "keyUp", ...key, text: undefined });
  }
  await cdp.detach();
  await until(async () => (await name.inputValue()) === "Mina", "the keys typed before the press reach the name");
  check((await name.inputValue()) === "Mina", `keys typed into the name before a click on the interface list that came in ahead of them stay in the name (${await name.inputValue()})`);
  // Hosted on loopback alone, where the other core joins: the window sends the chosen interface.
  await hostPage.getByRole("option", { name: /^lo \(127\.0\.0\.1/ }).click();
  await hostPage.getByTestId("collab-host").click();
  await hostPage.getByTestId("collab-session").waitFor({ timeout: kActionMs });
  check((await text(hostPage, "collab-role")) === "Hosting this show", "the host's window shows its role");
  const joinAt = await text(hostPage, "collab-join-address");
  const port = Number(/:(\d+)$/.exec(joinAt)?.[1]);
  check(joinAt === `Others join at 127.0.0.1:${port}` && port > 0, `the host's window shows where to join (${joinAt})`);
  await until(async () => (await users(hostPage)).includes("Mina"), "the host is in its own session's list");
  const role = await host.bridge.coreSays((r) => r.kind === "event" && r.event === "CollabServerSocketChange" && r.payload, "hosting");
  check(role.payload === `127.0.0.1:${port}`, `the core listens on the chosen interface alone, at the shown port (${role.payload})`);

  // Joining from the welcome window, with no show open: a bad address stays in the dialog;
  // nobody listening is the core's refusal; then the host's typed address and port.
  const guest = await bareCore("guest");
  bridges.push(guest.bridge);
  const welcome = await openBridgedPage(browser, guest.bridge, "Welcome", "/welcome.html");
  opened.push(welcome);
  await welcome.page.getByTestId("welcome-join-session").click();
  const dialog = welcome.page.getByTestId("join-session-dialog");
  await dialog.getByTestId("collab-username").fill("Ana");
  await dialog.getByTestId("collab-address").fill("stage-pc.local");
  await dialog.getByTestId("collab-port").fill(String(port));
  await dialog.getByTestId("collab-join").click();
  await dialog.getByTestId("collab-error").waitFor({ timeout: kActionMs });
  check((await text(dialog, "collab-error")).startsWith("Enter an IPv4 address"), "a host name is refused before joining");
  await dialog.getByTestId("collab-address").fill("127.0.0.1");
  await dialog.getByTestId("collab-port").fill(String(await closedTcpPort()));
  await dialog.getByTestId("collab-join").click();
  await until(async () => (await text(dialog, "collab-error")).startsWith("Failed to connect"),
    "a port nobody listens on gives the core's refusal");
  check(!guest.bridge.seen.some((r) => r.kind === "window" && r.op === "destroy" && r.label === "Welcome"),
    "a failed join leaves the welcome window open");
  await dialog.getByTestId("collab-port").fill(String(port));
  const joined = await joinAndWait(guest, () => dialog.getByTestId("collab-join").click(), "Welcome");

  // The session as both windows show it.
  await until(async () => (await text(hostPage, "collab-client-count")) === "Connected clients: 1", "the host counts the client");
  await until(async () => JSON.stringify((await users(hostPage)).sort()) === JSON.stringify(["Ana", "Mina"]), "the host lists both people");
  const clientPage = await openCollaborationWindow(browser, guest, joined.label, opened);
  const clientWindow = joined.label.replace(/^Document:(\d+)-Pdf$/, "Collaboration:$1");
  check((await text(clientPage, "collab-role")) === "Joined a host", "the joined show's window shows the client role");
  await until(async () => JSON.stringify((await users(clientPage)).sort()) === JSON.stringify(["Ana", "Mina"]), "the client lists both people");
  await hostPage.screenshot({ path: join(artefacts, "collaboration_host.png") });
  await clientPage.screenshot({ path: join(artefacts, "collaboration_client.png") });

  // Leaving, then stopping.
  check((await text(clientPage, "collab-leave")) === "Leave session", "the client's window offers to leave");
  await clientPage.getByTestId("collab-leave").click();
  await clientPage.getByTestId("collab-host").waitFor({ timeout: kActionMs });
  await until(async () => (await text(hostPage, "collab-client-count")) === "Connected clients: 0", "the host sees the client leave");
  await until(async () => !(await users(hostPage)).includes("Ana"), "the host's list drops the client");

  // The left show's collaboration window joins again, by the typed address, and closes.
  await clientPage.getByTestId("collab-address").fill("127.0.0.1");
  await clientPage.getByTestId("collab-port").fill(String(port));
  const rejoined = await joinAndWait(guest, () => clientPage.getByTestId("collab-join").click(), clientWindow);
  check(rejoined.label !== joined.label, `joining again opens another window (${rejoined.label})`);
  await until(async () => (await text(hostPage, "collab-client-count")) === "Connected clients: 1", "the host counts the client again");
  await hostPage.getByTestId("collab-leave").click();
  await hostPage.getByTestId("collab-host").waitFor({ timeout: kActionMs });
  const stopped = await host.bridge.coreSays((r) => r.kind === "event" && r.event === "CollabServerSocketChange" && r.payload === null,
    "hosting stops");
  check(stopped.target === "Collaboration:1", `stopping is the collaboration window's (${stopped.target})`);
  for (const { problems } of opened) check(problems.length === 0, `no page error (${problems.join(" | ")})`);
} catch (error) {
  await reportFailedRun(error, browser, artefacts, opened);
} finally {
  await closeRun(browser, bridges, root);
}
finishChecks();
