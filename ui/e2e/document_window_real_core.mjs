// The document window in headless Chromium, its bridge carried into the real core
// (`wrenfold --headless`), one browser and one core for every case:
// - a real show on a ten-page PDF made with pdf-lib, with known words at known places: cue bodies
//   are mounted in their page's virtual cue page only within 6 pages of the current page, none of
//   a hidden category; bodies and destination labels lie where the stored points say (within
//   1 px) at zoom 1 and 2; each arrow's trunk is at the x its cue id gives;
// - a show without a PDF shows the sample script and no error; a corrupt PDF gives the corrupted
//   message and the window stays usable;
// - undo takes back cue edits and the viewer's own annotations in the order they were made;
// - the options beside the mode switch (customize mode, the widgets window);
// - performance mode: Space fires the next cue's OSC message to a real oscdump on 127.0.0.1
//   once however often the key repeats, marks it complete and selects the next cue; Back undoes;
//   an OSC extension with a missing destination sends nothing; keys behind a dialog do nothing.
//
//   node e2e/document_window_real_core.mjs TEST_BRIDGE WRENFOLD TEMPLATE_SHOW OUT_DIR
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { check, finishChecks } from "./checks.mjs";
import { cueRecord, freeUdpPort, launchBrowser, openBridgedPage, openShowWindow, startCoreBridge, undoStepClosed } from "./test_bridge.mjs";
import { animationsDone, kActionMs, pageHolds, readUntil, staysFor, waitUntil } from "./waits.mjs";
import { scrollViewerTo, setViewerZoom, viewerScrollSettled } from "./script_viewer.mjs";

const require = createRequire(import.meta.url);
const { PDFDocument, StandardFonts } = require("pdf-lib");
const [server, wrenfold, templateShow, outDir] = process.argv.slice(2);
const root = mkdtempSync(join(tmpdir(), "wrenfold-document-"));
mkdirSync(outDir, { recursive: true });
const F = 1123 / 842;
const PAGES = 10;
const A4 = [595.28, 841.89];

// Known words at known places: on page p the word "Cue" + p at x 100, y 700 - 10p.
const wordAt = (p) => ({ x: 100, y: 700 - 10 * p, page: p });
async function scriptPdf() {
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.Helvetica);
  for (let p = 1; p <= PAGES; p += 1) {
    const page = pdf.addPage(A4);
    const at = wordAt(p);
    page.drawText(`Cue${p}`, { x: at.x, y: at.y, size: 14, font });
    page.drawText(`Page ${p} of the test script.`, { x: 72, y: 780, size: 12, font });
  }
  return Buffer.from(await pdf.save());
}

const template = JSON.parse(readFileSync(templateShow, "utf8"));
const LX = "00000000-0000-4000-8000-000000000101";
const SX = "00000000-0000-4000-8000-000000000102";
const HIDDEN = "00000000-0000-4000-8000-0000000001ff";
const uuid = (n) => `0190a1b2-0000-7000-8000-${String(n).padStart(12, "0")}`;
const oscPort = await freeUdpPort(); // for oscdump
const DESTINATION = "00000000-0000-4000-8000-000000000002";

function cue(n, page, category, extra = {}) {
  return cueRecord({
    id: uuid(n),
    cueNumber: String(n),
    cueCategory: category,
    cuePosition: { x: 20, y: 640 - 45 * n, page },
    cueDestination: { pagePosition: wordAt(page), highlightPosition: null },
    ...extra,
  });
}
const osc = (text, destination = DESTINATION) => ({ osc: { sendString: text, networkDestinationId: destination } });
const cues = [
  cue(1, 1, LX, { cueExtensions: [osc("/wrenfold/go 1")] }),
  cue(2, 1, SX, { cueExtensions: [osc("/wrenfold/missing", "00000000-0000-4000-8000-00000000dead"), osc("/wrenfold/go 2")] }),
  cue(3, 3, LX),
  cue(4, 7, SX),
  cue(5, 8, LX),
  cue(6, 10, LX),
  cue(7, 2, HIDDEN),
];

function show(pdf) {
  const s = structuredClone(template);
  const file = s.showFile;
  file.cues = cues;
  file.cueCategories.push({ ...file.cueCategories[0], id: HIDDEN, fullName: "Hidden", shortHand: "HD", color: "#00aa00" });
  file.settings.networkDestinations = [{ id: DESTINATION, name: "Test", ipAddress: "127.0.0.1", port: oscPort }];
  file.settings.cueScale = 1;
  file.settings.cueDestinationScale = 1;
  const settings = structuredClone(Object.values(file.userSettingsByUsername)[0]);
  settings.viewSettings.cueCategoryVisibility = { [HIDDEN]: "hidden" };
  settings.viewSettings.zoomLevel = 1;
  settings.viewSettings.showViewMode = "editMode";
  settings.performanceCueFollowMode = "alwaysFollow";
  // Halfway between 50 px below the top of the view and 50 px above its bottom.
  settings.performanceCueJumpPosition = 0.5;
  file.userSettingsByUsername = { __default__: settings };
  file.defaultUsername = null;
  s.pdf = pdf === null ? "" : pdf.toString("base64");
  return JSON.stringify(s);
}
const showPath = join(root, "Script.wfx");
writeFileSync(showPath, show(await scriptPdf()));
const noPdfPath = join(root, "No PDF.wfx");
writeFileSync(noPdfPath, show(null));
const corruptPath = join(root, "Corrupt.wfx");
writeFileSync(corruptPath, show(Buffer.from("%PDF-1.7\n1 0 obj << /Type /Catalog >> endobj\ntrailer garbage")));

const oscdump = spawn("oscdump", ["-L", String(oscPort)], { stdio: ["ignore", "pipe", "inherit"] });
const datagrams = [];
oscdump.stdout.on("data", (chunk) => datagrams.push(...String(chunk).split("\n").filter((l) => l.trim() !== "")));

const bridge = await startCoreBridge(server, wrenfold, root, {});
const browser = await launchBrowser(chromium);
let callId = 900000;
const openShow = (path) => openShowWindow(bridge, path, opened, check);
const opened = new Set();
const frameOf = (page) => page.frameLocator("#iframe");

// Geometry read in the frame: each body's box and each label's anchor against its page canvas.
function readGeometry(page) {
  return page.evaluate(() => {
    const doc = document.getElementById("iframe").contentDocument;
    const rect = (e) => e.getBoundingClientRect();
    const pages = [...doc.querySelectorAll("#viewer .page")].map((p) => {
      // The drawn page: the element inside its 9 px border (a zoomed page's detail canvas covers
      // only part of it).
      const r = rect(p);
      return { page: Number(p.dataset.pageNumber), left: r.left + 9, top: r.top + 9, width: r.width - 18, height: r.height - 18 };
    });
    const virtualPages = Object.fromEntries([...doc.querySelectorAll("[id^=VirtualCuePage]")].filter((e) => /^VirtualCuePage\d+$/.test(e.id)).map((e) => [e.id, { left: rect(e).left, top: rect(e).top }]));
    const bodies = [...doc.querySelectorAll("[id^=CueBody]")].map((b) => ({
      id: b.id.slice("CueBody".length),
      virtualPage: b.closest("[id^=VirtualCuePage]")?.id.replace("CueLayer", "") ?? null,
      shape: (() => {
        const r = rect(b.querySelector("[data-cue-shape-id]"));
        return { left: r.left, top: r.top, height: r.height };
      })(),
    }));
    const labels = [...doc.querySelectorAll("[id^=CueDestination]")].map((l) => ({ id: l.id.slice("CueDestination".length), left: rect(l).left, top: rect(l).top }));
    const container = doc.getElementById("customDocumentContainer");
    const origin = rect(container);
    const arrows = [...doc.querySelectorAll("#cue-arrow-layer path")].map((p) => ({ id: p.dataset.cueId, d: p.getAttribute("d"), state: p.dataset.arrowState, width: getComputedStyle(p).strokeWidth }));
    const style = getComputedStyle(container);
    return {
      pages,
      virtualPages,
      bodies,
      labels,
      arrows,
      origin: { left: origin.left, top: origin.top },
      cueScale: style.getPropertyValue("--cue-scale").trim(),
      inverse: style.getPropertyValue("--cue-inverse-scale").trim(),
    };
  });
}

const trunkFraction = (id) => 0.9 + (([...id].reduce((s, c) => s + c.charCodeAt(0), 0) * 7) % 10) / 100;

// Checks the geometry at `zoom` once it all holds (the redraws after a zoom come over several
// frames), or as it stands after 20 s.
async function checkGeometry(page, zoom) {
  let results = [];
  const g = await readUntil(() => readGeometry(page), (read) => (results = geometryChecks(read, zoom)).every(([ok]) => ok));
  for (const [ok, what] of results) check(ok, what);
  return g;
}
function geometryChecks(g, zoom) {
  const results = [];
  const check = (ok, what) => results.push([ok, what]);
  check(g.cueScale === String(zoom), `"--cue-scale" is ${zoom} (${g.cueScale})`);
  check(Number(g.inverse) === 1 / zoom, `"--cue-inverse-scale" is ${1 / zoom} (${g.inverse})`);
  const pageBox = (n) => g.pages.find((p) => p.page === n);
  let worst = 0;
  for (const body of g.bodies) {
    const c = cues.find((x) => x.id === body.id);
    const box = pageBox(c.cuePosition.page);
    const vp = g.virtualPages[`VirtualCuePage${c.cuePosition.page}`];
    const H = box.height / zoom / F;
    // The body's outer box starts at x·F; its visible shape 3 px (its margin) further right.
    const expectedLeft = vp.left + (c.cuePosition.x * F + 3) * zoom;
    const expectedCentre = vp.top + (H - c.cuePosition.y) * F * zoom;
    worst = Math.max(worst, Math.abs(body.shape.left - expectedLeft), Math.abs(body.shape.top + body.shape.height / 2 - expectedCentre));
  }
  check(g.bodies.length > 0 && worst <= 1, `every cue body lies at its stored point at zoom ${zoom} (worst ${worst.toFixed(2)} px over ${g.bodies.length})`);
  let worstLabel = 0;
  for (const label of g.labels) {
    const c = cues.find((x) => x.id === label.id);
    const at = c.cueDestination.pagePosition;
    const box = pageBox(at.page);
    const H = box.height / zoom / F;
    worstLabel = Math.max(worstLabel, Math.abs(label.left - (box.left + at.x * F * zoom)), Math.abs(label.top - (box.top + (H - at.y) * F * zoom)));
  }
  check(g.labels.length > 0 && worstLabel <= 1, `every destination label lies at its point at zoom ${zoom} (worst ${worstLabel.toFixed(2)} px over ${g.labels.length})`);
  let worstTrunk = 0;
  for (const arrow of g.arrows.filter((a) => a.state === "drawn")) {
    const c = cues.find((x) => x.id === arrow.id);
    const box = pageBox(c.cueDestination.pagePosition.page);
    const trunk = Number(arrow.d.split(" ")[4]);
    worstTrunk = Math.max(worstTrunk, Math.abs(trunk + g.origin.left - (box.left + box.width * trunkFraction(c.id))));
  }
  check(g.arrows.some((a) => a.state === "drawn") && worstTrunk <= 1, `arrow trunks lie at the x their ids give at zoom ${zoom} (worst ${worstTrunk.toFixed(2)} px)`);
  const width = g.arrows.find((a) => a.state === "drawn")?.width;
  check(width === `${2 * zoom}px`, `arrows are ${2 * zoom} px wide at zoom ${zoom} (${width})`);
  return results;
}

// The window is ready, and done with its start-up work (it imports its snapshots while idle after
// its first page): on a busy machine that work would hold back the redraws a check waits for.
// On two starved cores the first open can take over half a minute.
async function waitReady(page) {
  await page.waitForFunction(() => document.querySelector("[data-testid=viewer-state]")?.dataset.ready === "true", null, { timeout: 90000, polling: 100 });
  await page.waitForFunction(() => performance.getEntriesByName("replicas-imported").length > 0, null, { timeout: 90000, polling: 100 });
}
// Drawn pages are shown through still copies: in every page's canvas box one copy that follows
// a transparent canvas of its size and shows the same pixels, and no copy left from a canvas the
// viewer has replaced (after a zoom). Answers what is wrong, or "" once it all holds.
function readPageStills(page) {
  return page.evaluate(() => {
    const doc = document.getElementById("iframe").contentDocument;
    const wrappers = [...doc.querySelectorAll("#viewer .page .canvasWrapper")];
    const problems = [];
    let stills = 0;
    for (const wrapper of wrappers) {
      const page = wrapper.closest(".page").dataset.pageNumber;
      const copies = [...wrapper.querySelectorAll(":scope > canvas.frozenPageCanvas")];
      const canvases = [...wrapper.querySelectorAll(":scope > canvas")];
      // A page the viewer has not drawn (or has let go) has no canvas.
      if (canvases.length === 0) continue;
      const shown = canvases.filter((c) => getComputedStyle(c).opacity !== "0");
      if (shown.length !== 1) problems.push(`page ${page} shows ${shown.length} canvases`);
      for (const copy of copies) {
        const source = copy.previousElementSibling;
        if (source?.tagName !== "CANVAS" || source.classList.contains("frozenPageCanvas") || source.width !== copy.width || source.height !== copy.height || getComputedStyle(source).opacity !== "0") {
          problems.push(`page ${page} has a copy of no canvas of its size`);
          continue;
        }
        // The copy's pixels against the canvas's, along its middle line.
        const probe = doc.createElement("canvas");
        probe.width = copy.width;
        probe.height = 1;
        const context = probe.getContext("2d");
        context.drawImage(copy, 0, -Math.floor(copy.height / 2));
        const fromCopy = context.getImageData(0, 0, copy.width, 1).data;
        const fromSource = source.getContext("2d").getImageData(0, Math.floor(copy.height / 2), copy.width, 1).data;
        if (fromCopy.some((v, i) => v !== fromSource[i])) problems.push(`page ${page}'s copy shows other pixels`);
        stills += 1;
      }
    }
    if (stills === 0) problems.push("no page is shown through a still copy");
    return problems.join("; ");
  });
}
async function checkPageStills(page, zoom) {
  const problems = await readUntil(() => readPageStills(page), (read) => read === "");
  check(problems === "", `at zoom ${zoom} every drawn page shows one still copy of its canvas, with its pixels (${problems || "ok"})`);
}
const mountedBodies = (page) => page.evaluate(() => [...document.getElementById("iframe").contentDocument.querySelectorAll("[id^=CueBody]")].map((b) => b.id).sort());

try {
  await bridge.coreReady("ready");
  const label = await openShow(showPath);
  const { page, problems } = await openBridgedPage(browser, bridge, label, "/wrenfold.html", { width: 1400, height: 900 });
  await waitReady(page);
  // Mounted cues: page 1 is current, so cues on pages 1 to 7 are in their virtual pages.
  const nearFirst = cues.filter((c) => c.cueCategory !== HIDDEN && c.cuePosition.page <= 7).map((c) => `CueBody${c.id}`).sort();
  await readUntil(() => mountedBodies(page), (ids) => JSON.stringify(ids) === JSON.stringify(nearFirst));
  await page.screenshot({ path: join(outDir, "document_window.png") });
  const mounted = await page.evaluate(() => {
    const doc = document.getElementById("iframe").contentDocument;
    return [...doc.querySelectorAll("[id^=CueBody]")].map((b) => [b.id, b.closest("[id^=VirtualCuePageCueLayer]")?.id ?? null]);
  });
  const expected = cues.filter((c) => c.cueCategory !== HIDDEN && c.cuePosition.page <= 7).map((c) => [`CueBody${c.id}`, `VirtualCuePageCueLayer${c.cuePosition.page}`]);
  check(JSON.stringify(mounted.sort()) === JSON.stringify(expected.sort()), `bodies within 6 pages of page 1 in their pages' layers, none hidden (${JSON.stringify(mounted)})`);

  await checkGeometry(page, 1);
  await checkPageStills(page, 1);
  await setViewerZoom(page, 2);
  await checkGeometry(page, 2);
  await checkPageStills(page, 2);
  await setViewerZoom(page, 1);

  // Scrolling to page 10 mounts the cues of pages 4 to 10 only.
  await page.evaluate(() => (document.getElementById("iframe").contentWindow.PDFViewerApplication.page = 10));
  await page.waitForFunction(() => document.querySelector("[data-testid=viewer-state]").dataset.page === "10", null, { timeout: kActionMs, polling: 100 });
  const near = cues.filter((c) => c.cueCategory !== HIDDEN && c.cuePosition.page >= 4).map((c) => `CueBody${c.id}`).sort();
  const far = await readUntil(() => mountedBodies(page), (ids) => JSON.stringify(ids) === JSON.stringify(near));
  check(JSON.stringify(far) === JSON.stringify(near), `at page 10 only the cues of pages 4 to 10 are mounted (${far})`);
  await page.evaluate(() => (document.getElementById("iframe").contentWindow.PDFViewerApplication.page = 1));
  await waitUntil(async () => JSON.stringify(await mountedBodies(page)) === JSON.stringify(nearFirst), "back at page 1 the cues of pages 1 to 7 are mounted again");

  // Undo in the window's order: a cue edit, then (more than a second later) an ink drawing made
  // with the viewer's own tool; the first undo takes back the drawing, the second the cue edit.
  const cueY = () => page.evaluate((id) => wrenfoldState.getShowState().cues.find((c) => c.id === id).cuePosition.y, uuid(6));
  const y6 = await cueY();
  await page.evaluate((id) => wrenfoldState.showActions.updateCuePosition(id, 300, 841), uuid(6));
  await undoStepClosed(page);
  const inkMode = (on) => pageHolds(page, (v) => document.getElementById("iframe").contentDocument.getElementById("editorInkButton").getAttribute("aria-checked") === v,
    String(on), `the drawing tool is ${on ? "on" : "off"}`);
  await frameOf(page).locator("#editorInkButton").click();
  await inkMode(true);
  const drawAt = await page.evaluate(() => {
    const frame = document.getElementById("iframe").getBoundingClientRect();
    const box = document.getElementById("iframe").contentDocument.querySelector("#viewer .page").getBoundingClientRect();
    return { x: frame.left + box.left + box.width * 0.4, y: frame.top + box.top + 200 };
  });
  await page.mouse.move(drawAt.x, drawAt.y);
  await page.mouse.down();
  for (let i = 1; i <= 10; i += 1) await page.mouse.move(drawAt.x + 8 * i, drawAt.y + 5 * i);
  await page.mouse.up();
  const drawings = () => page.evaluate(() => document.getElementById("iframe").contentDocument.querySelectorAll(".inkEditor").length);
  await frameOf(page).locator("#editorInkButton").click();
  await inkMode(false);
  // Drawings and the cue's place as they are once they are `drawn` and `y`, or after 20 s.
  const settle = async (drawn, y) => {
    const [d, c] = await readUntil(async () => [await drawings(), await cueY()], ([d, c]) => d === drawn && c === y);
    return { d, c, ok: d === drawn && c === y };
  };
  let at = await settle(1, 300);
  check(at.ok, `a cue edit and then a drawing (${at.d} drawings, cue at ${at.c})`);
  await page.evaluate(() => wrenfoldState.undoInOrder());
  at = await settle(0, 300);
  check(at.ok, `the first undo takes back the drawing, the newer step (${at.d} drawings, cue at ${at.c})`);
  await page.evaluate(() => wrenfoldState.undoInOrder());
  at = await settle(0, y6);
  check(at.ok, `the second undo takes back the cue edit (cue at ${at.c})`);
  await page.evaluate(() => wrenfoldState.redoInOrder());
  await page.evaluate(() => wrenfoldState.redoInOrder());
  at = await settle(1, 300);
  check(at.ok, `redo brings both back in their order (${at.d} drawings, cue at ${at.c})`);
  await page.evaluate(() => wrenfoldState.undoInOrder());
  await page.evaluate(() => wrenfoldState.undoInOrder());
  await waitUntil(async () => (await settle(0, y6)).ok, "both undone again");

  // The options beside the mode switch: customize mode and back, and the widgets window.
  await page.getByRole("button", { name: "Performance Mode Options" }).click();
  await page.getByRole("menuitem", { name: "Edit Performance Layout" }).click();
  await page.getByRole("button", { name: "Done" }).waitFor({ timeout: 30000 });
  const customizing = await page.evaluate(() => wrenfoldState.getShowState());
  check(JSON.stringify(customizing).includes('"showViewMode":"customizeViewMode"'), "Edit Performance Layout switches to customize mode");
  await page.getByRole("button", { name: "Done" }).click();
  await page.getByRole("button", { name: "Performance Mode Options" }).click();
  await page.getByRole("menuitem", { name: "Open Widgets Window" }).click();
  const widgets = await bridge.coreSays((r) => r.kind === "window" && r.op === "create" && r.label === label.replace(/-Pdf$/, "-Widgets"), "the widgets window opens").catch(() => null);
  check(widgets !== null, "Open Widgets Window opens the document's widgets window");
  await page.getByRole("switch", { name: "Performance mode" }).uncheck();
  await pageHolds(page, () => JSON.stringify(wrenfoldState.getShowState()).includes('"showViewMode":"editMode"'), null, "the window is back in edit mode");

  // Performance mode: Space held down fires cue 1's OSC message once.
  await page.getByRole("switch", { name: "Performance mode" }).check();
  await page.locator("body").click({ position: { x: 5, y: 5 } });
  await page.keyboard.down(" ");
  for (let i = 0; i < 5; i += 1) await page.keyboard.down(" ");
  await page.keyboard.up(" ");
  const goes = () => datagrams.filter((l) => l.includes("/wrenfold/go"));
  const first = await readUntil(goes, (lines) => lines.length > 0);
  check(first.length >= 1 && first[0].endsWith("/wrenfold/go i 1"), `one Go sends a datagram to oscdump (${JSON.stringify(datagrams)})`);
  const shapeStyle = (id, property) => page.evaluate(([i, p]) => getComputedStyle(document.getElementById("iframe").contentDocument.querySelector(`[data-cue-shape-id="${i}"]`))[p], [id, property]);
  const dimmed = await readUntil(() => shapeStyle(uuid(1), "backgroundColor"), (colour) => colour !== "rgb(245, 179, 66)");
  check(dimmed !== "rgb(245, 179, 66)", `the fired cue is drawn complete (${dimmed})`);
  const selectedBorder = await readUntil(() => shapeStyle(uuid(2), "borderTopColor"), (colour) => colour === "rgb(102, 187, 106)");
  check(selectedBorder === "rgb(102, 187, 106)", `the next cue is selected (${selectedBorder})`);

  // The Go reaches the core's session document: standby states and the selection. The page sends
  // its edit over its own connection, so the core may answer a read sent at once from before it.
  const coreSession = async () => {
    const sessionId = ++callId;
    bridge.toCore({ window: label, command: "get_crdt_root_state_command", args: { docKind: "session" }, id: sessionId });
    return (await bridge.coreSays((r) => r.kind === "result" && r.id === sessionId, "the core's session")).value ?? {};
  };
  const session = await readUntil(coreSession, (s) => Object.keys(s.cueStandbyStates ?? {}).length > 0 && s.selectedCuesPerformanceByUsername?.__default__?.length > 0);
  // Only the Go itself: the window's rehearsal of its first Gos ran on a copy of the session.
  check(JSON.stringify(session.cueStandbyStates) === JSON.stringify({ [uuid(1)]: "complete" }), `the core's session has the fired cue complete and no other (${JSON.stringify(session.cueStandbyStates)})`);
  check(JSON.stringify(session.selectedCuesPerformanceByUsername?.__default__) === JSON.stringify([uuid(2)]),
    `the core's session has the next cue selected (${JSON.stringify(session.selectedCuesPerformanceByUsername)})`);

  // Go on cue 2: its missing destination sends nothing, its valid one sends.
  await page.keyboard.press(" ");
  await readUntil(() => datagrams, (lines) => lines.some((l) => l.includes("/wrenfold/go i 2")));
  check(!datagrams.some((l) => l.includes("/wrenfold/missing")), "an extension without its destination sends nothing");
  check(datagrams.some((l) => l.includes("/wrenfold/go i 2")), `the cue's other extension still fires (${JSON.stringify(datagrams)})`);
  // The held Space's repeats came before the second Go, whose datagram has come.
  check(goes().filter((l) => l.endsWith("/wrenfold/go i 1")).length === 1, `Space held down fired cue 1 once (${JSON.stringify(goes())})`);
  const skipped = await page.locator("[data-testid=osc-skipped]").textContent();
  check(skipped === "No network destination selected", `the missing destination's reason (${skipped})`);

  // Back makes cue 2 selected and ready again.
  await page.keyboard.press("b");
  await pageHolds(page, (id) => (wrenfoldState.getSessionState().cueStandbyStates ?? {})[id] !== "complete", uuid(2), "Back readies cue 2 again");
  const back = await readUntil(() => shapeStyle(uuid(2), "borderTopColor"), (colour) => colour === "rgb(102, 187, 106)");
  check(back === "rgb(102, 187, 106)", `Back selects the cue of the undone Go again (${back})`);
  await page.screenshot({ path: join(outDir, "document_window_performance.png") });

  // Following: from cue 2 (page 1) Down selects cue 3 (page 3), in each follow mode.
  const where = () => page.evaluate((id) => {
    const doc = document.getElementById("iframe").contentDocument;
    const view = doc.getElementById("viewerContainer").getBoundingClientRect();
    const shape = doc.querySelector(`[data-cue-shape-id="${id}"]`)?.getBoundingClientRect();
    return {
      scrollTop: doc.getElementById("viewerContainer").scrollTop,
      viewHeight: doc.getElementById("viewerContainer").clientHeight,
      pageTop: doc.querySelectorAll("#viewer .page")[2].getBoundingClientRect().top - view.top,
      cueCentre: shape ? shape.top + shape.height / 2 - view.top : null,
    };
  }, uuid(3));
  const scrollSettled = () => viewerScrollSettled(page);
  const performanceSelection = () => page.evaluate(() => wrenfoldState.getSessionState().selectedCuesPerformanceByUsername.__default__);
  for (const mode of ["manualScrolling", "pageByPage", "jumpWhenOffScreen", "alwaysFollow"]) {
    await page.evaluate((m) => wrenfoldState.userSettingsActions.setPerformanceCueFollowMode(m), mode);
    await page.evaluate((id) => wrenfoldState.performanceSelectionActions.setSelectedCues([id]), uuid(2));
    await scrollSettled();
    await scrollViewerTo(page, 0);
    await scrollSettled();
    await page.keyboard.press("ArrowDown");
    // The selection drawn (the follow runs as it is), then the script where the mode puts it.
    await readUntil(() => shapeStyle(uuid(3), "borderTopColor"), (colour) => colour === "rgb(102, 187, 106)");
    const follows = (at) => mode === "manualScrolling" ? at.scrollTop === 0
      : mode === "pageByPage" ? Math.abs(at.pageTop) <= 3
      : at.cueCentre !== null && Math.abs(at.cueCentre - at.viewHeight / 2) <= 3;
    await readUntil(where, follows);
    await scrollSettled();
    const at = { ...(await where()), selection: await performanceSelection() };
    check(follows(at) && JSON.stringify(at.selection) === JSON.stringify([uuid(3)]),
      `${mode}: Down selects the next cue and the script follows as the mode says (${JSON.stringify(at)})`);
  }
  // The script follows the selection, not the page: scrolled away by hand (to page 1, cue 3 on
  // page 3 still selected, "alwaysFollow"), it stays where the user put it.
  await scrollViewerTo(page, 0);
  await scrollSettled();
  const byHand = await where();
  check(byHand.scrollTop === 0, `a page turned by hand in performance mode is not followed back to the selection (${JSON.stringify(byHand)})`);
  // c, x and f act on the selected cues (cues 2 and 3, each with its own page destination).
  await page.evaluate((ids) => wrenfoldState.performanceSelectionActions.setSelectedCues(ids), [uuid(2), uuid(3)]);
  await waitUntil(async () => (await shapeStyle(uuid(2), "borderTopColor")) === "rgb(102, 187, 106)", "cues 2 and 3 are drawn selected");
  const marks = () => page.evaluate((ids) => ids.map((id) => {
    const c = wrenfoldState.getShowState().cues.find((x) => x.id === id);
    return [c.cueDestinationShape, c.cueDestinationStrikethrough, c.cueExtensions.find((e) => "flag" in e)?.flag ?? null];
  }), [uuid(2), uuid(3)]);
  const steps = [
    ["c", [["circle", false, null], ["circle", false, null]]],
    ["c", [["none", false, null], ["none", false, null]]],
    ["x", [["none", true, null], ["none", true, null]]],
    ["f", [["none", true, { flagged: true, note: null }], ["none", true, null]]],
  ];
  for (const [key, expected] of steps) {
    await page.keyboard.press(key);
    const got = await readUntil(marks, (m) => JSON.stringify(m) === JSON.stringify(expected));
    check(JSON.stringify(got) === JSON.stringify(expected), `${key} on the selected cues (${JSON.stringify(got)})`);
  }
  // f also opened the flag's note; Escape in it closes it without saving (the selection stays).
  const noteOpen = await page.evaluate(() => !!document.getElementById("iframe").contentDocument.querySelector('[aria-label="Flag note"]') || !!document.querySelector('[aria-label="Flag note"]'));
  check(noteOpen, "f opens the flag note of the cue it flagged");
  await page.keyboard.press("Escape");
  await pageHolds(page, () => !document.getElementById("iframe").contentDocument.querySelector('[aria-label="Flag note"]') && !document.querySelector('[aria-label="Flag note"]'),
    null, "Escape closes the flag note");
  // c changes each selected cue by its own action; the steps of one key press merge, so one
  // undo takes the press back for every cue.
  await undoStepClosed(page);
  await page.keyboard.press("c");
  const circled = await readUntil(marks, (m) => m.every((mark) => mark[0] === "circle"));
  await page.evaluate(() => wrenfoldState.undoInOrder());
  const uncircled = await readUntil(marks, (m) => m.every((mark) => mark[0] === "none"));
  check(circled.every((m) => m[0] === "circle") && uncircled.every((m) => m[0] === "none" && m[1] === true),
    `one undo takes back c on every selected cue and nothing before it (${JSON.stringify([circled, uncircled])})`);
  // Reset Show asks first; Enter confirms; every cue is ready and nothing is selected after it.
  await page.getByRole("button", { name: "Reset Show" }).click();
  const dialog = page.getByRole("dialog", { name: "Reset show" });
  await dialog.waitFor({ timeout: 30000 });
  await animationsDone(page, "the reset dialog has faded in");
  await page.screenshot({ path: join(outDir, "document_window_reset_show.png") });
  // The show is not run from behind the dialog: Space and Down there do nothing.
  const behind = await page.evaluate(() => JSON.stringify(wrenfoldState.getSessionState()));
  const sentBefore = datagrams.length;
  await page.keyboard.press(" ");
  await page.keyboard.press("ArrowDown");
  const untouched = async () => datagrams.length === sentBefore && (await page.evaluate(() => JSON.stringify(wrenfoldState.getSessionState()))) === behind;
  const stayed = await staysFor(untouched, 600);
  check(await dialog.isVisible(), "the reset dialog stays open after Space");
  check(stayed,
    `keys behind the reset dialog fire no Go and move no selection (${datagrams.slice(sentBefore)})`);
  await page.locator("body").focus();
  await page.evaluate(() => document.activeElement?.blur?.());
  await page.keyboard.press("Enter");
  await dialog.waitFor({ state: "hidden", timeout: 30000 });
  const reset = await page.evaluate(() => wrenfoldState.getSessionState());
  check(Object.values(reset.cueStandbyStates ?? {}).every((s) => s === "ready") && (reset.selectedCuesPerformanceByUsername?.__default__ ?? []).length === 0,
    `Reset show readies every cue and clears the selection (${JSON.stringify([reset.cueStandbyStates, reset.selectedCuesPerformanceByUsername])})`);
  check(problems.length === 0, `no page errors (${problems.join("; ")})`);
  await page.close();

  // No PDF: the sample script, no error.
  const noPdf = await openShow(noPdfPath);
  const sample = await openBridgedPage(browser, bridge, noPdf, "/wrenfold.html", { width: 1200, height: 800 });
  await waitReady(sample.page);
  const sampleText = await frameOf(sample.page).locator(".textLayer").first().textContent();
  check(/ROMEO AND JULIET/.test(sampleText ?? ""), `a show without a PDF shows the sample script (${sampleText?.slice(0, 60)})`);
  const sampleCount = await sample.page.evaluate(() => document.getElementById("iframe").contentWindow.PDFViewerApplication.pagesCount);
  check(sampleCount === 8, `the sample script has eight pages (${sampleCount})`);
  check(sample.problems.length === 0 && !bridge.seen.some((r) => r.kind === "dialog" && r.title === "PDF Open Error"), "and no error");
  await sample.page.close();

  // A corrupt PDF: the core's corrupted message, the window still answers.
  const corrupt = await openShow(corruptPath);
  const broken = await openBridgedPage(browser, bridge, corrupt, "/wrenfold.html", { width: 1200, height: 800 });
  const box = await bridge.coreSays((r) => r.kind === "dialog" && r.title === "PDF Open Error", "the corrupted PDF message", 30000);
  check(box.message === "This file is corrupted and cannot be opened.", `the corrupted PDF message (${box.message})`);
  await broken.page.getByText("Error, incomplete or corrupted PDF").waitFor({ timeout: kActionMs });
  await broken.page.getByRole("switch", { name: "Performance mode" }).check();
  check(await broken.page.getByRole("button", { name: "Go", exact: true }).isVisible(), "the window stays usable after a corrupt PDF");
  await broken.page.close();
} catch (error) {
  check(false, `the document window run failed: ${error.stack ?? error}`);
} finally {
  await browser.close();
  await bridge.close();
  oscdump.kill();
  rmSync(root, { recursive: true, force: true });
}
finishChecks();
