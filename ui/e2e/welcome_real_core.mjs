// The welcome page in headless Chromium, its bridge carried into the real core: the page is
// served from the packed asset table by the test bridge over loopback, and every call it posts
// goes, as the window "Welcome", into `wrenfold --headless` (the real actors, dispatcher and
// grant table); the core's answers and events come back into the page. (The shell's own bridge
// posts to a script message handler; here the page's poster is a binding into this script.) A test settings folder
// holds a dark theme and three recent shows (one missing, one a folder).
//
//   node e2e/welcome_real_core.mjs ASSET_SERVER WRENFOLD SHOW_FILE
import { spawn } from "node:child_process";
import { once } from "node:events";
import { copyFileSync, mkdirSync, mkdtempSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { chromium } from "playwright-core";

const [server, wrenfold, showFile] = process.argv.slice(2);
const failures = [];
let passed = 0;
const check = (ok, what) => {
  console.log(`${ok ? "ok" : "FAILED"}: ${what}`);
  if (ok) passed++;
  else failures.push(what);
};

const root = mkdtempSync(join(tmpdir(), "wrenfold-chromium-"));
const hamlet = join(root, "shows", "Hamlet.wfx"), tempest = join(root, "shows", "The Tempest.wfx"), lear = join(root, "usb", "Lear.wfx");
mkdirSync(tempest, { recursive: true });
copyFileSync(showFile, hamlet);
mkdirSync(join(root, "config", "org.wrenfold.desktop"), { recursive: true });
writeFileSync(join(root, "config", "org.wrenfold.desktop", "wrenfold-settings.json"),
  JSON.stringify({ "theme-preference": JSON.stringify("dark"), recent_files: [tempest, lear, hamlet] }));

// The core, and what it says, line by line.
const core = spawn(wrenfold, ["--headless"], {
  stdio: ["pipe", "pipe", "inherit"],
  env: { ...process.env, XDG_CONFIG_HOME: join(root, "config"), XDG_STATE_HOME: join(root, "state") },
});
const seen = [];
const waiting = [];
createInterface({ input: core.stdout }).on("line", (line) => {
  const record = JSON.parse(line);
  seen.push(record);
  for (const w of [...waiting]) if (w.match(record)) {
    waiting.splice(waiting.indexOf(w), 1);
    w.resolve(record);
  }
  toPage(record);
});
const coreSays = (match, what, ms = 15000) => {
  const earlier = seen.find(match);
  if (earlier) return Promise.resolve(earlier);
  return new Promise((resolve, reject) => {
    waiting.push({ match, resolve });
    setTimeout(() => reject(new Error(`the core never said: ${what}`)), ms);
  });
};
const toCore = (record) => core.stdin.write(JSON.stringify(record) + "\n");

let page = null;
function toPage(record) {
  if (!page) return;
  let message = null;
  if (record.kind === "result" && record.window === "Welcome" && typeof record.id === "number")
    message = record.ok ? { kind: "result", id: record.id, ok: true, value: record.value ?? null } : { kind: "result", id: record.id, ok: false, error: record.error };
  else if (record.kind === "event" && (record.target === null || record.target === "Welcome"))
    message = { kind: "event", event: record.event, payload: record.payload ?? null, target: record.target };
  if (message) page.evaluate((m) => window.__wrenfoldBridge?.receive(m), message).catch(() => undefined);
}

const bridge = spawn(server, ["120"], { stdio: ["pipe", "pipe", "inherit"] });
const [portLine] = await once(createInterface({ input: bridge.stdout }), "line");
const browser = await chromium.launch({ executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium", args: ["--no-sandbox"], timeout: 30000 });

try {
  await coreSays((r) => r.kind === "ready", "ready");
  check(seen.some((r) => r.kind === "window" && r.op === "create" && r.label === "Welcome"), "the core opened its welcome window");
  page = await browser.newPage({ viewport: { width: 1000, height: 620 } });
  const problems = [];
  page.on("pageerror", (e) => problems.push(String(e)));
  // The page's side of the shell's bridge, posting into the core as the window "Welcome".
  await page.exposeBinding("__wrenfoldPost", (_, text) => {
    const message = JSON.parse(text);
    if (message.kind === "invoke") toCore({ window: "Welcome", command: message.command, args: message.args, id: message.id });
  });
  await page.addInitScript(() => {
    window.__wrenfoldWindow = { label: "Welcome", platform: "linux" };
    window.webkit = { messageHandlers: { wrenfold: { postMessage: (text) => window.__wrenfoldPost(text) } } };
  });
  await page.goto(`http://127.0.0.1:${Number(portLine)}/welcome.html`, { timeout: 20000 });

  const rows = page.locator("[data-testid=recent-file-row]");
  await rows.nth(2).waitFor({ timeout: 15000 });
  const paths = await rows.locator("[data-testid=recent-file-path]").evaluateAll((els) => els.map((e) => e.getAttribute("aria-label") ?? e.textContent));
  check(JSON.stringify(paths) === JSON.stringify([hamlet, lear, tempest]), `the core's recent files, newest first (${paths})`);
  check((await rows.nth(1).locator("[data-testid=missing-icon]").count()) === 1 && (await page.locator("[data-testid=missing-icon]").count()) === 1,
    "only the missing show is marked");
  const dark = await page.waitForFunction(() => getComputedStyle(document.getElementById("root").firstElementChild).backgroundColor === "rgb(0, 0, 0)",
    null, { timeout: 10000 }).then(() => true, () => false);
  check(dark, "the page follows the dark theme of the settings");
  check(await page.evaluate(() => typeof crypto.randomUUID === "function" && window.isSecureContext), "crypto.randomUUID is defined in a secure context");

  // "Delete File" on the folder: the page's confirmation (a granted shell call the core shows as
  // its native box, answered OK here), then the core's refusal in this window.
  toCore({ answer: true });
  await rows.nth(2).locator("button[aria-label='More actions']").click();
  await page.getByRole("menuitem", { name: "Delete File" }).click();
  const box = await coreSays((r) => r.kind === "dialog" && r.dialog === "message" && r.title === "Delete File", "the Delete File box");
  check(box.message === 'Delete "The Tempest.wfx" from disk? This cannot be undone.', `the confirmation names the file (${box.message})`);
  await page.getByText("Error: Only files can be deleted from the recent files list.").waitFor({ timeout: 15000 });
  check(statSync(tempest).isDirectory(), "the refused deletion left the folder alone");

  // A shell operation outside the grants is refused by the core's shell, whatever the page asks.
  const refused = await page.evaluate(() => new Promise((resolve) => {
    const id = 777001;
    const receive = window.__wrenfoldBridge.receive;
    window.__wrenfoldBridge.receive = (m) => (m.kind === "result" && m.id === id ? resolve(m) : receive(m));
    window.webkit.messageHandlers.wrenfold.postMessage(JSON.stringify({ kind: "invoke", id, command: "plugin:window|set_title", args: { title: "x" } }));
  }));
  check(refused.ok === false && refused.error === "Command plugin:window|set_title not allowed", `an ungranted shell call is refused (${JSON.stringify(refused)})`);

  // "New File from PDF" tells the page's own window to open the PDF import, through the core's
  // shell (a granted emit to one label).
  await page.getByRole("button", { name: "New File from PDF" }).click();
  const told = await coreSays((r) => r.kind === "event" && r.event === "OpenPdfImport", "the PDF import request");
  check(told.target === "Welcome" && (told.payload ?? null) === null, `New File from PDF asks the welcome window alone (${JSON.stringify(told)})`);

  // Choosing a show: the core opens its script window and closes the welcome window.
  await rows.nth(0).click();
  const opened = await coreSays((r) => r.kind === "window" && r.op === "create" && r.label === "Document:1-Pdf", "the script window");
  const closed = await coreSays((r) => r.kind === "window" && r.op === "destroy" && r.label === "Welcome", "the welcome window closing");
  check(seen.indexOf(opened) < seen.indexOf(closed), "choosing a show opens its script window, then closes the welcome window");
  check(problems.length === 0, `no errors on the page (${problems.join(" | ")})`);
} catch (error) {
  check(false, `browser run: ${error}`);
} finally {
  await browser.close();
  bridge.stdin.end();
  core.stdin.end();
  await Promise.race([once(core, "exit"), new Promise((r) => setTimeout(r, 5000))]);
  core.kill();
  rmSync(root, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failures.length} failed`);
process.exit(failures.length === 0 ? 0 : 1);
