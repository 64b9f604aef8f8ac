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

// What Chromium said last on its standard error, read all along so that its pipe never fills,
// and the DevTools address it prints once it listens (a rejection naming what it said instead
// when it exits first or takes longer than `ms`).
function readBrowserOutput(browserProcess, ms) {
  const said = [];
  const lines = createInterface({ input: browserProcess.stderr });
  const listening = new Promise((resolve, reject) => {
    const timer = setTimeout(() => fail(`Chromium did not listen for DevTools within ${ms} ms`), ms);
    const onExit = (code, signal) => fail(`Chromium exited (${signal ?? code}) before it listened for DevTools`);
    function fail(why) {
      clearTimeout(timer);
      browserProcess.off("exit", onExit);
      reject(new Error(`${why}; it said: ${said.slice(-20).join(" | ")}`));
    }
    browserProcess.once("exit", onExit);
    lines.on("line", (line) => {
      // Every start complains that no D-Bus is there: no word about what befell the browser.
      if (/:ERROR:dbus\//.test(line)) return;
      said.push(line);
      if (said.length > kLastWords) said.shift();
      const address = /^DevTools listening on (ws:\/\/\S+)/.exec(line)?.[1];
      if (!address) return;
      clearTimeout(timer);
      browserProcess.off("exit", onExit);
      resolve(address);
    });
  });
  // Once Chromium has gone, its last lines may still be on their way through the pipe.
  const silent = once(lines, "close");
  return { said, listening, silent };
}

// How many of Chromium's last lines a report of its end keeps.
const kLastWords = 40;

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

// What befell a browser and its pages, for the test that finds a page or the browser gone: each
// end that the test did not ask for (the browser's exit, a crashed or detached page, a dropped
// DevTools connection) is printed at once with Chromium's last words, and `story()` tells all.
class BrowserWatch {
  constructor(said) {
    this.said = said;
    this.start = Date.now();
    this.events = [];
    this.closing = false;  // the test closes the browser: what ends from here on was asked for
    this.lastWordsDue = null;
  }

  note(what) {
    this.events.push(`${((Date.now() - this.start) / 1000).toFixed(1)} s: ${what}`);
  }

  // An end nobody asked for. Chromium's own account of it (a renderer's crash, a killed helper)
  // can come a moment later on its standard error, so its last words follow after a second.
  unasked(what) {
    this.note(this.closing ? what : `unasked: ${what}`);
    // The first such end is told at once; what follows from it comes with the last words.
    if (this.closing || this.lastWordsDue) return;
    console.error(`chromium: ${what} (${this.events.at(-1).split(":")[0]} after its start)`);
    this.lastWordsDue = setTimeout(() => this.printLastWords(), 1000);
  }

  printLastWords() {
    clearTimeout(this.lastWordsDue);
    this.lastWordsDue = null;
    console.error(`chromium: what befell it:\n  ${this.events.join("\n  ")}\nchromium: its last words:\n  ${this.said.join("\n  ") || "(none)"}`);
  }

  story() {
    return `${this.events.join("; ") || "nothing befell the browser"}; its last words: ${this.said.slice(-10).join(" | ") || "(none)"}`;
  }

  // A page closed by the test itself (its own close, its context's, the browser's) ends as asked.
  watchPage(page) {
    let asked = false;
    const close = page.close.bind(page);
    page.close = (...options) => ((asked = true), close(...options));
    page.once("crash", () => this.unasked(`the renderer of ${page.url()} crashed`));
    page.once("close", () => (asked ? this.note(`${page.url()} closed`) : this.unasked(`${page.url()} closed`)));
  }

  watchContext(context) {
    let asked = false;
    const close = context.close.bind(context);
    context.close = (...options) => ((asked = true), close(...options));
    const watchPage = this.watchPage.bind(this);
    context.on("page", (page) => {
      if (asked) return;
      watchPage(page);
    });
    context.pages().forEach(watchPage);
    context.once("close", () => (asked ? this.note("a browser context closed") : this.unasked("a browser context closed")));
  }

  // The browser's own account of its targets: a renderer's crash with its status ("crashed",
  // "killed", "oom") and exit code, and each page target that leaves.
  async watchTargets(browser) {
    const cdp = await browser.newBrowserCDPSession();
    cdp.on("Target.targetCrashed", ({ targetId, status, errorCode }) =>
      this.unasked(`target ${targetId.slice(0, 8)}'s renderer ended: ${status} (code ${errorCode})`));
    cdp.on("Target.targetDestroyed", ({ targetId }) => this.note(`target ${targetId.slice(0, 8)} destroyed`));
    cdp.on("Target.detachedFromTarget", ({ targetId }) => this.note(`detached from target ${targetId?.slice(0, 8)}`));
    await cdp.send("Target.setDiscoverTargets", { discover: true });
  }
}

// A Playwright browser on a headless Chromium child of this process (`extraArgs` beside the
// usual switches). Its `close()` also ends the child and removes its profile; `story()` tells
// what befell it.
export async function launchChromium(chromium, extraArgs = []) {
  const profile = mkdtempSync(join(tmpdir(), "wrenfold-chromium-"));
  const executable = process.env.CHROMIUM ?? "/usr/bin/chromium";
  // Chromium aborts its browser process when a D-Bus daemon it is connected to goes away ("D-Bus
  // connection was disconnected. Aborting."), and buses come and go here: the mDNS test starts a
  // system bus when none runs and stops it again, and a session bus lives only as long as the
  // dbus-run-session or desktop that made it. A browser that started while the mDNS test's bus
  // ran died with it, mid-test. It is given no bus to reach, as on a machine without D-Bus,
  // which it does without.
  const noBus = `unix:path=${join(profile, "no-bus")}`;
  const browserProcess = spawn(executable, [...kPlaywrightSwitches, ...extraArgs, `--user-data-dir=${profile}`, "--remote-debugging-port=0", "about:blank"],
    { stdio: ["ignore", "ignore", "pipe"], env: { ...process.env, DBUS_SYSTEM_BUS_ADDRESS: noBus, DBUS_SESSION_BUS_ADDRESS: noBus } });
  const { said, listening, silent } = readBrowserOutput(browserProcess, kBrowserStartMs);
  const watch = new BrowserWatch(said);
  const exited = once(browserProcess, "exit").catch(() => undefined);
  browserProcess.once("exit", (code, signal) => watch.unasked(`the browser process (pid ${browserProcess.pid}) exited: ${signal ?? `code ${code}`}`));
  // A test that ends without closing its browser (a throw, a time-out) takes the browser along,
  // and tells what befell it when something did.
  const killOnExit = () => {
    watch.closing = true;
    if (watch.lastWordsDue) watch.printLastWords();
    browserProcess.kill("SIGKILL");
  };
  process.once("exit", killOnExit);
  const end = async () => {
    watch.closing = true;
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
    await Promise.race([silent, sleep(1000)]);
    if (watch.lastWordsDue) watch.printLastWords();
    rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  };
  let browser;
  try {
    browser = await chromium.connectOverCDP(await listening, { timeout: kBrowserStartMs });
    browser.once("disconnected", () => watch.unasked("the DevTools connection to the browser closed"));
    browser.contexts().forEach((context) => watch.watchContext(context));
    const newContext = browser.newContext.bind(browser);
    browser.newContext = async (...options) => {
      const context = await newContext(...options);
      watch.watchContext(context);
      return context;
    };
    await watch.watchTargets(browser);
  } catch (error) {
    await end();
    throw error;
  }
  const disconnect = browser.close.bind(browser);
  browser.close = async (...options) => {
    watch.closing = true;
    await disconnect(...options).catch(() => undefined);
    await end();
  };
  browser.story = () => watch.story();
  return browser;
}
