// The built pages in headless Chromium, served from the packed asset table by the test
// bridge over loopback: a secure context (crypto.randomUUID), the pages render under their
// Content-Security-Policy without violations, outside the shell on the canned answers; the
// document window's page loads the shared show-model module (streamed, as application/wasm)
// before it renders, and that module answers like the native build (the oracle program) for a
// table of window labels and of session transforms. Under the page's policy, the engine's module
// comes from the table packed, by one synchronous request (and no other fetch of it) while the
// page's code is evaluated, and imports a snapshot the native build made (kelmtool) to the same
// deep value.
//
//   node e2e/pages.mjs TEST_BRIDGE BUILD_FOLDER SHOW_MODEL_ORACLE KELMTOOL
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { isDeepStrictEqual } from "node:util";
import { chromium } from "playwright-core";
import { launchBrowser, startBridge, viewerReady } from "./test_bridge.mjs";
import { kActionMs, kPageLoadMs, readUntil } from "./waits.mjs";

const [server, shots, oracleProgram, kelmtool] = process.argv.slice(2);
const failures = [];
const check = (ok, what) => {
  console.log(`${ok ? "ok" : "FAILED"}: ${what}`);
  if (!ok) failures.push(what);
};

// The engine's check: a snapshot of the native build, served beside the table, that the engine
// the document window's page loaded imports to the same deep value.
const engine = mkdtempSync(join(tmpdir(), "wrenfold-engine-page-"));
const show = {
  cues: [{ label: "LX 1", pre: 0.5, tags: ["a", "b"], go: true }, { label: "SQ 2 – “ü”", note: null }],
  settings: { fps: 30, name: "Hamlet", nested: { deeper: [1, [2, 3], { x: -4.25 }] } },
  standbys: 2,
};
writeFileSync(join(engine, "show.json"), JSON.stringify(show));
execFileSync(kelmtool, ["snapshot", join(engine, "show.json"), join(engine, "show.kelm")]);
const nativeValue = JSON.parse(execFileSync(kelmtool, ["import", join(engine, "show.kelm")], { encoding: "utf8" }));
const bridge = await startBridge(server, { serve: { "/engine/": engine } });
const base = bridge.base;
const browser = await launchBrowser(chromium);

// `before(page)` runs before the page loads (a listener of what the load itself does).
async function open(path, before = () => undefined) {
  const page = await browser.newPage({ viewport: { width: 1000, height: 620 } });
  await before(page);
  const problems = [];
  // Missing files are told by their address below; the browser's own favicon probe is not ours.
  page.on("console", (m) => m.type() === "error" && !m.text().startsWith("Failed to load resource") && problems.push(m.text()));
  page.on("response", (r) => r.status() >= 400 && !r.url().endsWith("/favicon.ico") && problems.push(`${r.status()} ${r.url()}`));
  page.on("pageerror", (e) => problems.push(String(e)));
  const response = await page.goto(base + path, { timeout: kPageLoadMs });
  return { page, problems, response };
}

// One JSON line to the oracle, one back, in order.
const oracle = spawn(oracleProgram, [], { stdio: ["pipe", "pipe", "inherit"] });
const oracleLines = createInterface({ input: oracle.stdout })[Symbol.asyncIterator]();
async function native(request) {
  oracle.stdin.write(JSON.stringify(request) + "\n");
  return JSON.parse((await oracleLines.next()).value);
}

const labels = ["Welcome", "Acknowledgements", "Update", "Documentation", "Document:3-OscLog", "Document:12-Pdf",
  "Document:1-Widgets", "Document:7-OutgoingOscLog", "Document:-1-Pdf", "Document:x-Pdf", "Document:3", "document:3-Pdf",
  "Document:3-Nope", "", "Welcome "];
const records = ['{"Global":"Update"}', '{"Document":{"document_number":4,"window_type":"Widgets"}}', '{"Global":"Nope"}', '{"Document":{}}', "[]"];
const session = '{"cueStandbyStates":{"p":"ready"},"root":{"timers":{"t":{"running":true,"startTime":1000,"stashedTime":0.5}}}}';
const transforms = [["stopTimer", session, '["t", 4000]'], ["startTimer", "{}", '["t", 1e21]'], ["setTimerTime", session, '["t", 0.1, 3]'],
  ["deleteCueStandbyStates", session, '[["p"]]'], ["setCueStandbyState", session, '[["p"], "Ready"]'], ["startTimer", session, '["t", "soon"]'],
  ["noSuchAction", session, "[]"], ["stopTimer", "[]", "[]"]];

// The module's own answer in the page: {ok, text} or {ok: false, error} from the thrown Error.
async function compareWithNative(page) {
  const assets = readdirSync(`${shots}/dist/assets`);
  const glue = "/assets/" + assets.find((f) => f.startsWith("src_wasm_bg-") && f.endsWith(".js"));
  const wasm = "/assets/" + assets.find((f) => f.startsWith("src_wasm_bg-") && f.endsWith(".wasm"));
  const answers = await page.evaluate(async ({ glue, wasm, labels, records, transforms }) => {
    const module = await (await import(glue)).default({ locateFile: () => wasm });
    const run = (f) => {
      try {
        const value = f();
        return { ok: true, text: typeof value === "string" ? value : JSON.stringify(value) };
      } catch (error) {
        return { ok: false, error: error instanceof Error ? error.message : String(error) };
      }
    };
    return {
      labels: labels.map((l) => run(() => module.parse_window_label(l))),
      records: records.map((r) => run(() => module.stringify_window_label(JSON.parse(r)))),
      transforms: transforms.map(([n, s, a]) => run(() => module.apply_session_state_transform(n, JSON.parse(s), JSON.parse(a)))),
    };
  }, { glue, wasm, labels, records, transforms });
  const same = async (what, request, answer) => {
    const expected = await native(request);
    check(JSON.stringify(answer) === JSON.stringify(expected), `${what} as natively (${JSON.stringify(answer)} / ${JSON.stringify(expected)})`);
  };
  for (const [i, label] of labels.entries()) await same(`window label ${JSON.stringify(label)}`, ["label", label], answers.labels[i]);
  for (const [i, record] of records.entries()) await same(`window label record ${record}`, ["stringify", record], answers.records[i]);
  // The transform takes and gives values: the native text is compared as the value it reads as.
  for (const [i, [name, state, args]] of transforms.entries()) {
    const expected = await native(["session", name, state, args]);
    if (expected.ok) expected.text = JSON.stringify(JSON.parse(expected.text));
    check(JSON.stringify(answers.transforms[i]) === JSON.stringify(expected),
          `session transform ${name} ${args} as natively (${JSON.stringify(answers.transforms[i])} / ${JSON.stringify(expected)})`);
  }
}

try {
  {
    const { page, problems, response } = await open("/welcome.html");
    const policy = response.headers()["content-security-policy"] ?? "";
    check(policy.includes("script-src 'self' 'wasm-unsafe-eval' 'sha256-"), "the page comes with its script policy");
    await page.getByText("No Recent Files").waitFor({ timeout: kActionMs });
    check(await page.evaluate(() => typeof crypto.randomUUID === "function" && window.isSecureContext), "crypto.randomUUID is defined in a secure context");
    check(await page.getByText("Open File").isVisible(), "the welcome page shows Open File");
    check(await page.evaluate(() => document.querySelector("img")?.naturalWidth === 1024), "the logo loads from the table");
    const blocked = await page.evaluate(() => {
      const s = document.createElement("script");
      s.textContent = "window.__inline = true";
      document.head.appendChild(s);
      return window.__inline !== true;
    });
    check(blocked, "an injected inline script does not run");
    problems.splice(0, problems.length, ...problems.filter((p) => !p.includes("Content Security Policy") || !p.includes("inline")));
    check(problems.length === 0, `no errors on the welcome page (${problems.join(" | ")})`);
    await page.screenshot({ path: `${shots}/welcome_chromium.png` });
  }
  {
    const { page, problems } = await open("/acknowledgements");
    await page.getByText("Wrenfold", { exact: true }).first().waitFor({ timeout: kActionMs });
    await page.getByRole("button", { name: "JavaScript Libraries" }).click();
    await page.getByText("react-dom", { exact: false }).first().waitFor({ timeout: kActionMs });
    check((await page.locator("[data-testid=js-licenses]").innerText()).includes("pdf.js (Apache License 2.0)"), "the web libraries' licences end with the PDF viewer's notice");
    await page.getByRole("button", { name: "Native Libraries" }).click();
    const frame = page.frameLocator("iframe[title='Native library licenses']");
    await frame.getByText("Libraries of the native core").waitFor({ timeout: kActionMs });
    check(true, "the native libraries' page shows in its frame");
    check(problems.length === 0, `no errors on the acknowledgements page (${problems.join(" | ")})`);
    await page.screenshot({ path: `${shots}/acknowledgements_chromium.png` });
  }
  {
    const notes = "Faster cue lists\n<b>not bold</b>";
    const { page, problems } = await open(`/update.html?changelog=${encodeURIComponent(notes)}`);
    await page.getByText("What's New:").waitFor({ timeout: kActionMs });
    check((await page.locator("[data-testid=release-notes]").innerText()) === notes, "the release notes show as written text");
    check((await page.locator("[data-testid=download-size]").innerText()) === "0 MB / 0 MB", "no progress before the download reports");
    check(problems.length === 0, `no errors on the update page (${problems.join(" | ")})`);
  }
  {
    // The page may fetch and compile the show-model module before its load has finished.
    const warnings = [];
    let wasm = null;
    const { page, problems } = await open("/wrenfold.html", (loading) => {
      loading.on("console", (m) => m.type() === "warning" && warnings.push(m.text()));
      wasm = loading.waitForResponse((r) => r.url().includes("/src_wasm_bg-") && r.url().endsWith(".wasm"), { timeout: kPageLoadMs });
    });
    // Outside the shell the window has no show PDF: it shows the sample script.
    await viewerReady(page);
    const sample = await page.frameLocator("#iframe").locator(".textLayer").first().textContent({ timeout: kActionMs });
    check(/ROMEO AND JULIET/.test(sample ?? ""), `the document window shows the sample script outside the shell (${(sample ?? "").slice(0, 40)})`);
    // The viewer's frame loads the viewer's library and none of the page layer's (React, MUI, the
    // window's first steps, the show model), which it once evaluated before opening the script;
    // the pages' base styles still reach it, since the cue layers drawn there use them.
    const frameLoads = await page.evaluate(() => {
      const frame = document.getElementById("iframe").contentWindow;
      const names = frame.performance.getEntriesByType("resource").map((e) => new URL(e.name).pathname.split("/").pop());
      const keyframes = [...frame.document.styleSheets].flatMap((sheet) => [...sheet.cssRules]).filter((rule) => rule.type === CSSRule.KEYFRAMES_RULE).map((rule) => rule.name);
      const field = frame.document.getElementById("pageNumber");
      const style = frame.getComputedStyle(field);
      const room = field.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
      return { names, keyframes, field: { value: field.value, room, fontSize: parseFloat(style.fontSize) } };
    });
    const pageLayer = frameLoads.names.filter((name) => /^(react|mui|vendor|documentStart|foundation|wrenfoldWindow|engine|src_wasm_bg)-/.test(name));
    check(frameLoads.names.some((name) => name.startsWith("pdfjs-")) && pageLayer.length === 0, `the viewer's frame loads the viewer alone (${pageLayer.join(", ") || frameLoads.names.join(", ")})`);
    check(frameLoads.keyframes.includes("tableNewCueRowFade"), `the viewer's frame has the pages' base styles (${frameLoads.keyframes.join(", ")})`);
    // The window's screens and libraries are compiled as they stream in (their first line says all
    // their functions run on load); its first steps and the viewer's modules are left as they are.
    const firstLines = await page.evaluate(async () => {
      const own = performance.getEntriesByType("resource").map((e) => new URL(e.name).pathname).filter((path) => path.startsWith("/assets/") && path.endsWith(".js"));
      const viewer = document.getElementById("iframe").contentWindow.performance.getEntriesByType("resource").map((e) => new URL(e.name).pathname).filter((path) => path.endsWith(".js"));
      const lines = {};
      for (const path of new Set([...own, ...viewer])) lines[path.split("/").pop().replace(/-[\w-]{8}\.js$/, "")] = (await (await fetch(path)).text()).split("\n", 1)[0];
      return lines;
    });
    const marked = Object.keys(firstLines).filter((name) => firstLines[name] === "//# allFunctionsCalledOnLoad").sort();
    check(["react", "mui", "wrenfoldWindow", "foundation"].every((name) => marked.includes(name)) && !["wrenfold", "documentStart", "pdfjs", "viewer"].some((name) => marked.includes(name)),
      `the window's screens and libraries, and only they, are compiled on load (${marked.join(", ")} of ${Object.keys(firstLines).join(", ")})`);
    check(frameLoads.field.value === "1" && frameLoads.field.room >= frameLoads.field.fontSize, `the viewer's page field has room for its number (${JSON.stringify(frameLoads.field)})`);
    check((await wasm).headers()["content-type"] === "application/wasm", "the module is served as application/wasm");
    check(!warnings.some((w) => w.includes("compiling it from its bytes")), `the module compiled while streaming (${warnings.join(" | ")})`);
    check(problems.length === 0, `no errors on the document window's page (${problems.join(" | ")})`);
    await compareWithNative(page);
  }
  {
    // A script laid out while its frame has no room (a window still being placed) is painted
    // once the frame has its size, without a change of zoom.
    const { page } = await open("/wrenfold.html", (loading) =>
      loading.addInitScript(() => {
        if (window !== window.top) return;
        document.addEventListener("DOMContentLoaded", () => {
          const style = document.createElement("style");
          style.id = "no-room";
          style.textContent = "#iframe { height: 0 !important; }";
          document.head.append(style);
        });
      }));
    const viewer = () => page.evaluate(() => {
      const frame = document.getElementById("iframe");
      const app = frame?.contentWindow?.PDFViewerApplication;
      return { pages: app?.pagesCount ?? 0, painted: frame?.contentDocument?.querySelectorAll("#viewer .page canvas").length ?? 0 };
    });
    await page.waitForFunction(() => (document.getElementById("iframe")?.contentWindow?.PDFViewerApplication?.pagesCount ?? 0) > 0, null, { timeout: 30000, polling: 100 });
    // The viewer has laid its pages out in the frame without room before the frame gets its size.
    await page.waitForFunction(() => document.getElementById("iframe").contentDocument.querySelectorAll("#viewer .page").length > 0, null, { timeout: kActionMs });
    await page.evaluate(() => document.getElementById("no-room").remove());
    const { painted } = await readUntil(viewer, (v) => v.painted > 0);
    check(painted > 0, `a script opened in a frame without room is painted once the frame has its size (${painted} pages drawn)`);
  }
  {
    const { page, problems } = await open("/wrenfold.html");
    await page.waitForFunction(() => document.querySelector("[data-testid=viewer-state]")?.dataset.categoryCount !== undefined, null, { timeout: kActionMs, polling: 100 });
    const loaded = await page.evaluate(() => {
      try {
        const fetched = performance.getEntriesByType("resource").filter((e) => /\/kelm_wasm_bg-[^/]*\.(wasm|deflate)$/.test(e.name));
        const request = new XMLHttpRequest();
        request.open("GET", "/engine/show.kelm", false);
        request.overrideMimeType("text/plain; charset=x-user-defined");
        request.send();
        const bytes = Uint8Array.from(request.responseText, (c) => c.charCodeAt(0) & 0xff);
        const doc = new window.__wrenfoldEngine.KelmDoc();
        const imported = doc.import(bytes);
        const value = doc.toJSON();
        doc.free();
        return { ok: true, imported, value, how: fetched.map((e) => e.initiatorType) };
      } catch (error) {
        return { ok: false, error: String(error && error.stack || error) };
      }
    });
    check(loaded.ok && isDeepStrictEqual(loaded.how, ["xmlhttprequest"]), `the engine module comes from the table by one synchronous request (${loaded.error ?? loaded.how})`);
    check(loaded.ok && loaded.imported?.pending === false, `the page's engine imports the native snapshot (${loaded.error ?? JSON.stringify(loaded.imported)})`);
    check(loaded.ok && isDeepStrictEqual(loaded.value, nativeValue) && isDeepStrictEqual(nativeValue, show),
      `the page's engine holds the native snapshot's deep value (${JSON.stringify(loaded.value)})`);
    const categories = await page.locator("[data-testid=viewer-state]").getAttribute("data-category-count");
    check(categories === "4", `outside the shell the show has the default cue categories (${categories})`);
    check(problems.length === 0, `no errors loading the engine module (${problems.join(" | ")})`);
  }
  {
    const response = await (await browser.newPage()).goto(base + "/");
    check(response.status() === 404, "there is no index page");
  }
} catch (error) {
  check(false, `browser run: ${error}`);
} finally {
  await browser.close();
  await bridge.close();
  oracle.stdin.end();
  rmSync(engine, { recursive: true, force: true });
}
console.log(`${failures.length === 0 ? "all checks passed" : `${failures.length} checks failed`}`);
process.exit(failures.length === 0 ? 0 : 1);
