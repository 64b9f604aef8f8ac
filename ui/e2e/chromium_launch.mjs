// Headless Chromium started in the caller's own session, and Playwright connected to it.
//
// Playwright's own launch makes the browser a session leader. With the kernel's automatic
// process groups (`sched_autogroup_enabled`), that gives the browser a scheduling group of its
// own, apart from the test, the core and whatever else the run started. On a machine whose
// cores a CPU-bound process keeps busy, a runnable task of that group was seen to wait eight
// minutes without running once: a renderer's fork, so the page never came. Started here, the
// browser shares the run's group, where the scheduler weighs its tasks against the others one
// by one.
import { spawn } from "node:child_process";
import { once } from "node:events";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { kBrowserStartMs, sleep } from "./waits.mjs";

// The switches Playwright gives a headless Chromium it launches, so that pages behave here as
// they would there: no throttled timers or backgrounded renderers, no extensions, updates or
// first-run work, sRGB colours and a touch-free pointer.
const kPlaywrightSwitches = [
  "--disable-field-trial-config",
  "--disable-background-networking",
  "--disable-background-timer-throttling",
  "--disable-backgrounding-occluded-windows",
  "--disable-back-forward-cache",
  "--disable-breakpad",
  "--disable-component-extensions-with-background-pages",
  "--disable-component-update",
  "--no-default-browser-check",
  "--disable-default-apps",
  "--disable-dev-shm-usage",
  "--disable-extensions",
  "--disable-features=AvoidUnnecessaryBeforeUnloadCheckSync,DestroyProfileOnBrowserClose,HttpsUpgrades,HttpsFirstBalancedModeAutoEnable,LensOverlay,MediaRouter,PaintHolding,SuppressFullscreenFromUnfocusedView,ThirdPartyStoragePartitioning,AvoidCorsURLLoaderRestartOnRedirect,OptimizationHints,NetworkTimeServiceQuerying",
  "--enable-features=CDPScreenshotNewSurface",
  "--allow-pre-commit-input",
  "--disable-hang-monitor",
  "--disable-ipc-flooding-protection",
  "--disable-popup-blocking",
  "--disable-prompt-on-repost",
  "--disable-renderer-backgrounding",
  "--force-color-profile=srgb",
  "--metrics-recording-only",
  "--no-first-run",
  "--password-store=basic",
  "--use-mock-keychain",
  "--no-service-autorun",
  "--disable-search-engine-choice-screen",
  "--enable-unsafe-swiftshader",
  "--disable-infobars",
  "--disable-sync",
  "--headless",
  "--hide-scrollbars",
  "--mute-audio",
  "--blink-settings=primaryHoverType=2,availableHoverTypes=2,primaryPointerType=4,availablePointerTypes=4",
  "--no-sandbox",
];

// The DevTools address Chromium prints once it listens, or a rejection naming what it printed
// instead when it exits or takes longer than `ms`.
function devToolsAddress(browserProcess, ms) {
  return new Promise((resolve, reject) => {
    const said = [];
    const lines = createInterface({ input: browserProcess.stderr });
    const timer = setTimeout(() => fail(`Chromium did not listen for DevTools within ${ms} ms`), ms);
    const onExit = (code, signal) => fail(`Chromium exited (${signal ?? code}) before it listened for DevTools`);
    function fail(why) {
      clearTimeout(timer);
      browserProcess.off("exit", onExit);
      reject(new Error(`${why}; it said: ${said.slice(-20).join(" | ")}`));
    }
    browserProcess.once("exit", onExit);
    lines.on("line", (line) => {
      const address = /^DevTools listening on (ws:\/\/\S+)/.exec(line)?.[1];
      if (!address) return said.push(line);
      clearTimeout(timer);
      browserProcess.off("exit", onExit);
      // What the browser says from here on is read and dropped, so that its pipe never fills.
      lines.close();
      browserProcess.stderr.resume();
      resolve(address);
    });
  });
}

// The processes of the browser whose profile is `profile`: the browser and each of its helpers
// carry the profile on their command lines.
function processesOf(profile) {
  const mark = `--user-data-dir=${profile}`;
  return readdirSync("/proc").filter((name) => /^\d+$/.test(name)).filter((pid) => {
    try {
      return readFileSync(`/proc/${pid}/cmdline`, "utf8").includes(mark);
    } catch {
      return false;
    }
  }).map(Number);
}

// A Playwright browser on a headless Chromium child of this process (`extraArgs` beside the
// usual switches). Its `close()` also ends the child and removes its profile.
export async function launchChromium(chromium, extraArgs = []) {
  const profile = mkdtempSync(join(tmpdir(), "wrenfold-chromium-"));
  const executable = process.env.CHROMIUM ?? "/usr/bin/chromium";
  const browserProcess = spawn(executable, [...kPlaywrightSwitches, ...extraArgs, `--user-data-dir=${profile}`, "--remote-debugging-port=0", "about:blank"],
    { stdio: ["ignore", "ignore", "pipe"] });
  const exited = once(browserProcess, "exit").catch(() => undefined);
  // A test that ends without closing its browser (a throw, a time-out) takes the browser along.
  const killOnExit = () => browserProcess.kill("SIGKILL");
  process.once("exit", killOnExit);
  const end = async () => {
    process.off("exit", killOnExit);
    if (browserProcess.exitCode === null && browserProcess.signalCode === null) browserProcess.kill("SIGTERM");
    // The browser's helpers (renderers, the storage service) leave after it and write to the
    // profile as they go: it can be removed once none is left.
    const start = Date.now();
    while (processesOf(profile).length > 0 && Date.now() - start < 10000) await sleep(100);
    for (const pid of processesOf(profile)) {
      try {
        process.kill(pid, "SIGKILL");
      } catch {
        // gone meanwhile
      }
    }
    await exited;
    rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  };
  let browser;
  try {
    browser = await chromium.connectOverCDP(await devToolsAddress(browserProcess, kBrowserStartMs), { timeout: kBrowserStartMs });
  } catch (error) {
    await end();
    throw error;
  }
  const disconnect = browser.close.bind(browser);
  browser.close = async (...options) => {
    await disconnect(...options).catch(() => undefined);
    await end();
  };
  return browser;
}
