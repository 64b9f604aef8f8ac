// The welcome page in headless Chromium, its bridge carried into the real core: the test bridge
// serves the page from the packed asset table over loopback and runs `wrenfold --headless`
// (the real actors, dispatcher and grant table); the page's shell bridge is the bridge's
// loopback WebSocket, so every call it posts goes into the core as the window "Welcome" and the
// core's answers and events come back into the page. A test settings folder holds a dark theme
// and three recent shows (one missing, one a folder). The bridge serves loopback peers of its
// own pages only.
//
//   node e2e/welcome_real_core.mjs TEST_BRIDGE WRENFOLD SHOW_FILE SCREENSHOT_FOLDER
import { connect } from "node:net";
import { copyFileSync, mkdirSync, mkdtempSync, statSync, writeFileSync } from "node:fs";
import { networkInterfaces, tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { closeRun, invokeFromPage, launchBrowser, openBridgedPage, startCoreBridge } from "./test_bridge.mjs";
import { check, finishChecks } from "./checks.mjs";
import { kActionMs } from "./waits.mjs";

const [server, wrenfold, showFile, shots] = process.argv.slice(2);
mkdirSync(shots, { recursive: true });

const root = mkdtempSync(join(tmpdir(), "wrenfold-chromium-"));
const hamlet = join(root, "shows", "Hamlet.wfx"), tempest = join(root, "shows", "The Tempest.wfx"), lear = join(root, "usb", "Lear.wfx");
mkdirSync(tempest, { recursive: true });
copyFileSync(showFile, hamlet);
mkdirSync(join(root, "config", "org.wrenfold.desktop"), { recursive: true });
writeFileSync(join(root, "config", "org.wrenfold.desktop", "wrenfold-settings.json"),
  JSON.stringify({ "theme-preference": JSON.stringify("dark"), recent_files: [tempest, lear, hamlet] }));

const bridge = await startCoreBridge(server, wrenfold, root, {});
const { coreSays, coreReady, toCore, seen } = bridge;
const browser = await launchBrowser(chromium);

// The first line of the bridge's answer to a hand-made request, or the socket's error.
function rawRequest(host, port, text) {
  return new Promise((resolve) => {
    const socket = connect({ host, port }, () => socket.write(text));
    let answer = "";
    socket.on("data", (d) => (answer += d));
    socket.on("error", (e) => resolve(e.code));
    socket.on("close", () => resolve(answer.split("\r\n")[0]));
    setTimeout(() => socket.destroy(), 5000);
  });
}
const upgrade = (host, origin) => `GET /bridge?window=Welcome HTTP/1.1\r\nHost: ${host}\r\nOrigin: ${origin}\r\n` +
  "Connection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";

try {
  await coreReady();
  check(seen.some((r) => r.kind === "window" && r.op === "create" && r.label === "Welcome"), "the core opened its welcome window");
  const own = `127.0.0.1:${bridge.port}`;
  check(await rawRequest("127.0.0.1", bridge.port, upgrade(own, "http://evil.example")) === "HTTP/1.1 403 Forbidden",
    "a WebSocket from another site's page is refused");
  check(await rawRequest("127.0.0.1", bridge.port, upgrade(`rebound.example:${bridge.port}`, `http://rebound.example:${bridge.port}`)) === "HTTP/1.1 403 Forbidden",
    "a request naming another host is refused");
  const outside = Object.values(networkInterfaces()).flat().find((a) => a.family === "IPv4" && !a.internal);
  if (outside) check(await rawRequest(outside.address, bridge.port, upgrade(own, `http://${own}`)) === "ECONNREFUSED",
    `the bridge cannot be reached from ${outside.address}`);
  const { page, problems } = await openBridgedPage(browser, bridge, "Welcome", "/welcome.html");
  const rows = page.locator("[data-testid=recent-file-row]");
  await rows.nth(2).waitFor({ timeout: kActionMs });
  const paths = await rows.locator("[data-testid=recent-file-path]").evaluateAll((els) => els.map((e) => e.getAttribute("aria-label") ?? e.textContent));
  check(JSON.stringify(paths) === JSON.stringify([hamlet, lear, tempest]), `the core's recent files, newest first (${paths})`);
  check((await rows.nth(1).locator("[data-testid=missing-icon]").count()) === 1 && (await page.locator("[data-testid=missing-icon]").count()) === 1,
    "only the missing show is marked");
  const dark = await page.waitForFunction(() => getComputedStyle(document.getElementById("root").firstElementChild).backgroundColor === "rgb(0, 0, 0)",
    null, { timeout: kActionMs }).then(() => true, () => false);
  check(dark, "the page follows the dark theme of the settings");

  // The layout at the window's smallest inner size: the recent files' box 250 px high, the two
  // large buttons 16 px apart and 32 px under the card, the small buttons' row inside the window.
  await page.setViewportSize({ width: 850, height: 540 });
  const boxOf = (selector) => page.locator(selector).first().boundingBox();
  const [recentBox, card, fromPdf, openFile, documentation] = await Promise.all([
    boxOf("[data-testid=recent-files-box]"), boxOf(".MuiCard-root"),
    page.getByRole("button", { name: "New File from PDF" }).boundingBox(), page.getByRole("button", { name: "Open File" }).boundingBox(),
    page.getByRole("button", { name: "Documentation" }).boundingBox()]);
  const near = (a, b) => Math.abs(a - b) < 0.5;
  check(near(recentBox.height, 250), `the recent files' box is 250 px high (${recentBox.height})`);
  check(near(fromPdf.y - (card.y + card.height), 32) && near(openFile.y - (fromPdf.y + fromPdf.height), 16),
    `the large buttons stand 32 px under the card and 16 px apart (${fromPdf.y - (card.y + card.height)}, ${openFile.y - (fromPdf.y + fromPdf.height)})`);
  check(card.y >= 30 && documentation.y + documentation.height <= 540, `the page fits the smallest window (${card.y}, ${documentation.y + documentation.height})`);
  // Every control of the window lies inside it, the title bar's too.
  const strayControls = await page.evaluate(() => [...document.querySelectorAll("button, [role=button], input, img")].flatMap((e) => {
    const b = e.getBoundingClientRect();
    const name = e.getAttribute("aria-label") ?? e.textContent ?? e.tagName;
    return b.width > 0 && (b.left < 0 || b.top < 0 || b.right > innerWidth || b.bottom > innerHeight) ? [`${name} ${Math.round(b.left)},${Math.round(b.top)}..${Math.round(b.right)},${Math.round(b.bottom)}`] : [];
  }));
  check(strayControls.length === 0, `every control lies inside the smallest window (${strayControls.join("; ") || "all"})`);
  await page.screenshot({ path: join(shots, "welcome_smallest.png") });
  await page.setViewportSize({ width: 1000, height: 620 });
  check(await page.evaluate(() => typeof crypto.randomUUID === "function" && window.isSecureContext), "crypto.randomUUID is defined in a secure context");

  // "Delete File" on the folder: the page's confirmation (a granted shell call the core shows as
  // its native box, answered OK here), then the core's refusal in this window.
  await bridge.answer(true);
  await rows.nth(2).locator("button[aria-label='More actions']").click();
  await page.getByRole("menuitem", { name: "Delete File" }).click();
  const box = await coreSays((r) => r.kind === "dialog" && r.dialog === "message" && r.title === "Delete File", "the Delete File box");
  check(box.message === 'Delete "The Tempest.wfx" from disk? This cannot be undone.', `the confirmation names the file (${box.message})`);
  await page.getByText("Error: Only files can be deleted from the recent files list.").waitFor({ timeout: kActionMs });
  check(statSync(tempest).isDirectory(), "the refused deletion left the folder alone");

  // A shell operation outside the grants is refused by the core's shell, whatever the page asks.
  const refused = await invokeFromPage(bridge, page, "plugin:window|set_title", { title: "x" });
  check(refused.ok === false && refused.error === "Command plugin:window|set_title not allowed", `an ungranted shell call is refused (${JSON.stringify(refused)})`);

  // "New File from PDF" tells the page's own window to open the PDF import, through the core's
  // shell (a granted emit to one label).
  await page.getByRole("button", { name: "New File from PDF" }).click();
  const told = await coreSays((r) => r.kind === "event" && r.event === "OpenPdfImport", "the PDF import request");
  check(told.target === "Welcome" && (told.payload ?? null) === null, `New File from PDF asks the welcome window alone (${JSON.stringify(told)})`);
  // The core hands the event back to this window, whose import dialog opens; closed again here.
  const importDialog = page.getByRole("dialog", { name: "New Document" });
  check(await importDialog.waitFor({ timeout: kActionMs }).then(() => true, () => false), "the event opens the PDF import dialog");
  await importDialog.getByRole("button", { name: "Cancel", exact: true }).click();
  await importDialog.waitFor({ state: "hidden", timeout: kActionMs });

  // Choosing a show: the core opens its script window and closes the welcome window.
  await rows.nth(0).click();
  const opened = await coreSays((r) => r.kind === "window" && r.op === "create" && r.label === "Document:1-Pdf", "the script window");
  const closed = await coreSays((r) => r.kind === "window" && r.op === "destroy" && r.label === "Welcome", "the welcome window closing");
  check(seen.indexOf(opened) < seen.indexOf(closed), "choosing a show opens its script window, then closes the welcome window");

  // The newly opened window's page, bridged as that window: it reads its title from the core
  // (granted to every window); an ungranted operation stays refused.
  const script = await openBridgedPage(browser, bridge, "Document:1-Pdf", "/wrenfold.html");
  const titles = seen.filter((r) => r.kind === "window" && r.label === "Document:1-Pdf" && (r.op === "title" || r.op === "create"));
  const coreTitle = titles.at(-1).title;
  await script.page.getByText(coreTitle).first().waitFor({ timeout: kActionMs });
  check(coreTitle.startsWith("Hamlet"), `the script window's page shows the core's title of its window (${coreTitle})`);
  const scriptRefused = await invokeFromPage(bridge, script.page, "plugin:window|set_title", { title: "x" });
  check(scriptRefused.ok === false && scriptRefused.error === "Command plugin:window|set_title not allowed",
    `the new window is refused what is not granted (${JSON.stringify(scriptRefused)})`);
  check(script.problems.length === 0, `no errors on the script window's page (${script.problems.join(" | ")})`);
  check(problems.length === 0, `no errors on the page (${problems.join(" | ")})`);
} catch (error) {
  check(false, `browser run: ${error}`);
} finally {
  await closeRun(browser, [bridge], root);
}
finishChecks();
