// Headless Chromium outlives a D-Bus daemon that goes away under it. Chromium aborts its browser
// process when a bus it is connected to disconnects ("D-Bus connection was disconnected.
// Aborting."), and the mDNS test starts a system bus when none runs and stops it again: a
// browser test that ran beside it lost its browser mid-run ("Target page, context or browser
// has been closed"). Here a bus of this test's own stands for it, named to the browser as both
// its system and its session bus, and ends while a page is open: the page must still answer.
//
//   node e2e/browser_outlives_bus.mjs
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { once } from "node:events";
import { chromium } from "playwright-core";
import { check, finishChecks } from "./checks.mjs";
import { launchBrowser } from "./test_bridge.mjs";
import { staysFor } from "./waits.mjs";

// How long the page must go on answering once the bus has gone: a browser that aborts does so as
// soon as its bus thread sees the disconnect.
const kOutliveMs = 10000;

const root = mkdtempSync(join(tmpdir(), "wrenfold-browser-bus-"));
const bus = spawn("dbus-daemon", ["--session", "--nofork", "--print-address", `--address=unix:path=${join(root, "bus")}`],
  { stdio: ["ignore", "pipe", "inherit"] });
const [address] = await once(createInterface({ input: bus.stdout }), "line");
process.env.DBUS_SYSTEM_BUS_ADDRESS = address;
process.env.DBUS_SESSION_BUS_ADDRESS = address;

const browser = await launchBrowser(chromium);
try {
  const page = await browser.newPage();
  await page.setContent("<p id=alive>alive</p>");
  check(await page.textContent("#alive") === "alive", "the page answers while the bus runs");
  bus.kill("SIGTERM");
  await once(bus, "exit");
  const answers = () => page.evaluate(() => document.getElementById("alive")?.textContent === "alive").catch(() => false);
  check(await staysFor(answers, kOutliveMs), `the page still answers ${kOutliveMs / 1000} s after the bus ended (${browser.story?.()})`);
} catch (error) {
  check(false, `browser run: ${error?.stack ?? error}; the browser: ${browser.story?.()}`);
} finally {
  bus.kill("SIGKILL");
  await browser.close();
  rmSync(root, { recursive: true, force: true });
}
finishChecks();
