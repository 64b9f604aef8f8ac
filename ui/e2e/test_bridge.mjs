// The browser tests' side of the test bridge (ui_test_bridge): starts it, reads the core's
// records it passes on, and opens pages whose shell bridge is its loopback WebSocket.
import { spawn } from "node:child_process";
import { createSocket } from "node:dgram";
import { once } from "node:events";
import { rmSync } from "node:fs";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { check } from "./checks.mjs";
import { launchChromium } from "./chromium_launch.mjs";
import { kActionMs, kImportDoneMs, kPageLoadMs, kStatePollMs, pageHolds, sleep } from "./waits.mjs";

// How long a bridge lives at most. It is a backstop for a test process that died without closing
// its bridge, not a bound on a test: a test's own waits bound it. A fixed lifetime per test ran
// out on a starved two-core machine in the middle of a test that was still passing, and the test
// then waited for an answer that no core was left to give.
const BRIDGE_LIFETIME_S = 1800;

// `core`: the wrenfold program to carry the pages into (none: the pages run outside the shell),
// `coreArgs` what follows its --headless (a show to open);
// `serve`: {"/prefix/": folder} test files served beside the asset table.
export async function startBridge(program, { core = null, coreArgs = [], serve = {}, seconds = BRIDGE_LIFETIME_S, env = process.env } = {}) {
  const args = ["--seconds", String(seconds)];
  if (core) args.push("--core", core);
  for (const arg of coreArgs) args.push("--core-arg", arg);
  for (const [prefix, folder] of Object.entries(serve)) args.push("--serve", `${prefix}=${folder}`);
  const child = spawn(program, args, { stdio: ["pipe", "pipe", "inherit"], env });
  const lines = createInterface({ input: child.stdout });
  const [portLine] = await once(lines, "line");
  const port = Number(portLine);
  const seen = [];
  const waiting = [];
  lines.on("line", (line) => {
    const record = JSON.parse(line);
    seen.push(record);
    for (const w of [...waiting]) if (w.match(record)) {
      waiting.splice(waiting.indexOf(w), 1);
      w.resolve(record);
    }
  });
  const exited = once(child, "exit");
  // Once the bridge has ended, no record comes any more: a wait fails at once, saying so.
  let ended = null;
  void exited.then(([code, signal]) => {
    ended = `the test bridge ended (${signal ?? `exit ${code}`})`;
    for (const w of waiting.splice(0)) w.reject(new Error(`${ended} before the core said: ${w.what}`));
  });
  // The first record of the core that matches, waiting for it when it has not come yet.
  const coreSays = (match, what, ms = kActionMs) => {
    const earlier = seen.find(match);
    if (earlier) return Promise.resolve(earlier);
    if (ended) return Promise.reject(new Error(`${ended} before the core said: ${what}`));
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`the core never said: ${what}`)), ms);
      waiting.push({ match, what, resolve: (r) => (clearTimeout(timer), resolve(r)), reject: (e) => (clearTimeout(timer), reject(e)) });
    });
  };
  let syncs = 0;  // sync lines sent, each with its own token
  return {
    port,
    pid: child.pid,
    base: `http://127.0.0.1:${port}`,
    seen,
    coreSays,
    // The core's first "ready": its start, beside a browser and another core on two starved
    // cores, can take far longer than a reply to a command, so it is given 90 s.
    coreReady: (what = "ready", ms = 90000) => coreSays((r) => r.kind === "ready", what, ms),
    toCore: (record) => child.stdin.write(JSON.stringify(record) + "\n"),
    // Queues the answer for the core's next dialog and waits until the core has it. The page's
    // posts reach the core by another way than this input: an answer only sent could still be on
    // its way when the dialog it was meant for opens, which then takes the default (cancel).
    async answer(value) {
      const token = `answer-${++syncs}`;
      child.stdin.write(JSON.stringify({ answer: value }) + "\n" + JSON.stringify({ sync: token }) + "\n");
      await coreSays((r) => r.kind === "sync" && r.token === token, `the answer ${JSON.stringify(value)} taken in`);
    },
    // Ends the core's input (its exit request) and waits for the bridge to stop.
    async close() {
      child.stdin.end();
      await Promise.race([exited, new Promise((r) => setTimeout(r, 15000))]);
      child.kill();
    },
  };
}

// A page of the window `label`: before its own scripts run, its shell bridge is set up as the
// window shell sets it up, with the bridge's WebSocket as the message handler. `beforeLoad(page)`
// runs just before the page is loaded (a benchmark starts its profiler there); `waitUntil` is
// the navigation's end ("commit" for a page whose frames a test holds back).
export async function openBridgedPage(browser, bridge, label, path, viewport = { width: 1000, height: 620 }, { beforeLoad, waitUntil = "load" } = {}) {
  const page = await browser.newPage({ viewport });
  const problems = [];
  page.on("pageerror", (e) => problems.push(String(e)));
  await page.addInitScript(({ label, url }) => {
    // Frames of the page (the PDF viewer) are not windows of the shell.
    if (window !== window.top) return;
    window.__wrenfoldWindow = { label, platform: "linux" };
    const socket = new WebSocket(url);
    const queued = [];
    socket.addEventListener("open", () => queued.splice(0).forEach((text) => socket.send(text)));
    // A large message is parked by the bridge and fetched whole by a worker, off the page's
    // main thread, which then gets it in one task, as the shell hands it over. Later messages
    // wait behind it.
    let fetcher = null;
    const fetched = new Map();
    const makeFetcher = () => {
      const worker = new Worker(URL.createObjectURL(new Blob(
        ["onmessage = async (e) => postMessage({ address: e.data, text: await (await fetch(e.data)).text() })"], { type: "text/javascript" })));
      worker.onmessage = (e) => fetched.get(e.data.address)?.(e.data.text);
      return worker;
    };
    const fetchWhole = (address) => {
      fetcher ??= makeFetcher();
      const absolute = new URL(address, location.href).href;
      return new Promise((resolve) => {
        fetched.set(absolute, (text) => (fetched.delete(absolute), resolve(JSON.parse(text))));
        fetcher.postMessage(absolute);
      });
    };
    const receive = (record) => window.__wrenfoldBridge?.receive(record);
    let behind = null;
    socket.addEventListener("message", (e) => {
      const record = JSON.parse(e.data);
      const parked = typeof record?.wrenfoldParkedMessage === "string" ? fetchWhole(record.wrenfoldParkedMessage) : null;
      if (!parked && !behind) return receive(record);
      const step = (behind ?? Promise.resolve()).then(() => parked ?? record).then(receive);
      behind = step;
      void step.finally(() => behind === step && (behind = null));
    });
    const postMessage = (text) => (socket.readyState === WebSocket.OPEN ? socket.send(text) : queued.push(text));
    window.webkit = { messageHandlers: { wrenfold: { postMessage } } };
  }, { label, url: `ws://127.0.0.1:${bridge.port}/bridge?window=${encodeURIComponent(label)}` });
  await beforeLoad?.(page);
  await page.goto(bridge.base + path, { timeout: kPageLoadMs, waitUntil });
  return { page, problems };
}

// Waits for the import dialog of `page` to say "Import Complete", and answers that dialog. A
// dialog still busy cannot tell a slow import from a stuck one, so a time-out names the import's
// last step (the page's "pdf-import:" marks) and what the dialogs show, beside a screenshot.
export async function importCompletes(page, screenshotPath) {
  const complete = page.getByRole("dialog", { name: "Import Complete" });
  try {
    await complete.waitFor({ timeout: kImportDoneMs });
  } catch (error) {
    const marks = await page.evaluate(() => performance.getEntriesByType("mark").filter((m) => m.name.startsWith("pdf-import:"))
      .map((m) => `${m.name} at ${Math.round(m.startTime)} ms`)).catch(() => []);
    const shown = await page.getByRole("dialog").allInnerTexts().catch(() => []);
    await page.screenshot({ path: screenshotPath }).catch(() => undefined);
    throw new Error(`${error.message}\nthe import's steps: ${marks.join(", ") || "none"}\nthe dialogs show: ${JSON.stringify(shown).slice(0, 800)}`);
  }
  return complete;
}

// Calls a core command from a bridged page, as that page's window, and answers the core's result
// line. The answer is taken from the core's own records, not from the page: a page still busy with
// its first show (the engine module compiled, the script drawn) on a starved machine hands its
// messages on late, and the call is about what the core answers.
export async function invokeFromPage(bridge, page, command, args = {}, ms = 60000) {
  const id = 900000 + Math.floor(Math.random() * 99999);
  await page.evaluate(({ id, command, args }) => {
    window.webkit.messageHandlers.wrenfold.postMessage(JSON.stringify({ kind: "invoke", id, command, args }));
  }, { id, command, args });
  const answer = await bridge.coreSays((r) => r.kind === "page" && r.message?.kind === "result" && r.message.id === id,
    `its answer to ${command}`, ms);
  return answer.message;
}

// The bridge into one `wrenfold --headless` whose settings and state live under `root`.
export function startCoreBridge(program, wrenfold, root, { coreArgs = [] } = {}) {
  return startBridge(program, {
    core: wrenfold,
    coreArgs,
    env: { ...process.env, XDG_CONFIG_HOME: join(root, "config"), XDG_STATE_HOME: join(root, "state") },
  });
}

// A caller of the core's commands as window `label` would call them: answers the result line.
export function coreCaller(bridge, ms = kActionMs) {
  let nextId = 1;
  return (label, command, args = {}) => {
    const id = `call-${nextId++}`;
    bridge.toCore({ window: label, command, args, id });
    return bridge.coreSays((r) => r.kind === "result" && r.id === id, `the answer to ${command}`, ms);
  };
}

// Every page of the browser waits for states on a timer (kStatePollMs) unless a wait says
// otherwise: Playwright's own default tests them at each animation frame.
export function pollStatesOnTimer(browser) {
  const newPage = browser.newPage.bind(browser);
  browser.newPage = async (...options) => {
    const page = await newPage(...options);
    const waitForFunction = page.waitForFunction.bind(page);
    page.waitForFunction = (test, arg, waitOptions) => waitForFunction(test, arg, { polling: kStatePollMs, ...waitOptions });
    return page;
  };
  return browser;
}

// What `read(page, arg)` answers on every page once all of them answer the same (not null), or
// their last answers after `ms`: pages that each settled may still be catching up with a later
// write of another (a window that fits a moved cue onto its page writes after the move).
export async function agreedViews(pages, read, arg, ms = kActionMs) {
  const start = Date.now();
  for (;;) {
    const views = await Promise.all(pages.map((page) => page.evaluate(read, arg)));
    if (views.every((v) => v !== null && v === views[0]) || Date.now() - start > ms) return views;
    await sleep(kStatePollMs);
  }
}

// Waits for a document window's viewer to say it is ready. The first readiness of a window takes
// the page's load, the show's replicas and the PDF's first page: on two starved cores over half
// a minute, so it is given 90 s.
export function viewerReady(page, ms = 90000) {
  return page.waitForFunction(() => document.querySelector("[data-testid=viewer-state]")?.dataset.ready === "true", null, { timeout: ms });
}

// Waits until an edit in the document page would begin an undo step of its own: the newest
// step is older than the undo manager's merge interval.
export function undoStepClosed(page) {
  return pageHolds(page, () => !window.wrenfoldState.undoStepOpen(), null, "the newest undo step takes in no more edits");
}

// Headless Chromium as the browser tests run it (`CHROMIUM` names another build).
export async function launchBrowser(chromium) {
  return pollStatesOnTimer(await launchChromium(chromium));
}

// Opens the show file at `path` as the welcome window would, and answers the label of the
// document window the core makes for it (one not in `opened`, which then holds it).
let openCall = 0;
export async function openShowWindow(bridge, path, opened, check) {
  const id = `open-${++openCall}`; // apart from the numbered calls of the tests themselves
  bridge.toCore({ window: "Welcome", command: "new_window_with_file", args: { file: path }, id });
  const result = await bridge.coreSays((r) => r.kind === "result" && r.id === id, `the core opens ${path}`);
  check(result.ok, `the core opens ${path} (${JSON.stringify(result.error ?? null)})`);
  const created = await bridge.coreSays(
    (r) => r.kind === "window" && r.op === "create" && /^Document:\d+-Pdf$/.test(r.label) && !opened.has(r.label),
    "a document window",
  );
  opened.add(created.label);
  return created.label;
}

// A browser run that threw: the failed check with its stack, what befell the browser, the errors
// the pages reported (`opened`: pages of openBridgedPage) and a screenshot of every page still open.
export async function reportFailedRun(error, browser, folder, opened = []) {
  check(false, `browser run: ${error?.stack ?? error}`);
  console.log(`the browser: ${browser.story?.() ?? "(not started by launchChromium)"}`);
  for (const { problems } of opened) if (problems.length) console.log(`page errors: ${problems.join(" | ")}`);
  await screenshotOpenPages(browser, folder);
}

// The end of a browser run, passed or failed: the browser, the bridges (each core told to quit)
// and the test's folder.
export async function closeRun(browser, bridges, root) {
  await browser.close();
  for (const bridge of bridges) await bridge.close();
  rmSync(root, { recursive: true, force: true });
}

// After a failed run: a screenshot of every page still open (`failure_<n>_<page>.png` in
// `folder`), passing over a page that can no longer be shot.
export async function screenshotOpenPages(browser, folder) {
  for (const [i, page] of browser.contexts().flatMap((c) => c.pages()).entries()) {
    const name = new URL(page.url(), "http://page/").pathname.split("/").pop() || "blank";
    await page.screenshot({ path: join(folder, `failure_${i}_${name}.png`) }).catch(() => undefined);
  }
}

// A UDP port on loopback that nothing listens on, for the core's OSC server or a test's receiver.
export function freeUdpPort() {
  return new Promise((resolve) => {
    const socket = createSocket("udp4");
    socket.bind(0, "127.0.0.1", () => {
      const { port } = socket.address();
      socket.close(() => resolve(port));
    });
  });
}

// A cue of a show file: `fields` (at least id, cueNumber, cueCategory and cuePosition) over the
// values of a plain cue.
export function cueRecord(fields) {
  return {
    cueNotes: null,
    cueDescription: "",
    cueDestination: null,
    cueDestinationShape: "none",
    cueDestinationStrikethrough: false,
    cueExtensions: [],
    ignoredWarningTypes: [],
    ...fields,
  };
}
