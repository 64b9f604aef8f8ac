// Working on destinations and cues in the document window in headless Chromium, its bridge
// carried into the real core (`wrenfold --headless`), by real pointer and key events on a real
// show over a two-page PDF made with pdf-lib. Every wait polls a state on a timer.
// - a highlight box dragged moves its destination and its highlight together, on their page,
//   its arrow's end following, and nothing is written before the release; one Ctrl+Z takes the move back; a drag past the
//   page's edge stops at it; a press on the box without a move changes nothing;
// - a destination label pressed and released in place keeps its destination;
// - the destination's marks go away once a press near them moves beyond 4 px;
// - two pen taps on an empty part of the script clear the selection;
// - Delete takes the cue out of the performance selection too;
// - a cue added by the add key closes the editor left open on another cue; over the table the
//   key adds after the row under the pointer, or first over the header;
// - the arrow to a linked cue's body follows the body when its editor opens;
// - an arrow between two bodies shows over the cue page, behind the bodies and an open editor,
//   whose fields the pointer still reaches, also where it runs over the next page's cues;
// - the widget layer ("widget-layer") fades in outside edit mode and out again, takes the
//   pointer only while customising, and shows at once for reduced motion.
//
//   node e2e/destination_editing_real_core.mjs TEST_BRIDGE WRENFOLD TEMPLATE_SHOW OUT_DIR
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { check, finishChecks } from "./checks.mjs";
import { A4, editingShow, F, frameBox as frameBoxOf, LX, menuShortcut as menuKey, SX } from "./editing_shows.mjs";
import { closeRun, cueRecord, launchBrowser, openBridgedPage, openShowWindow, reportFailedRun, startCoreBridge, viewerReady } from "./test_bridge.mjs";
import { kActionMs } from "./waits.mjs";

const require = createRequire(import.meta.url);
const { PDFDocument, StandardFonts } = require("pdf-lib");
const [server, wrenfold, templateShow, outDir] = process.argv.slice(2);
const root = mkdtempSync(join(tmpdir(), "wrenfold-destinations-"));
mkdirSync(outDir, { recursive: true });

async function scriptPdf() {
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.Helvetica);
  for (let p = 1; p <= 2; p += 1) {
    const page = pdf.addPage(A4);
    page.drawText(`Page ${p} of the destinations script.`, { x: 72, y: 790, size: 12, font });
  }
  return Buffer.from(await pdf.save());
}

const template = JSON.parse(readFileSync(templateShow, "utf8"));
const uuid = (n) => `0190d5e0-0000-7000-8000-${String(n).padStart(12, "0")}`;
const BOXED = uuid(1);
const LABELLED = uuid(2);
const TARGET = uuid(3);
const LINKER = uuid(4);
const DOOMED = uuid(5);
const KEPT = uuid(6);
const LINK_FROM = uuid(7);
const LINK_TO = uuid(8);
const PAGE_FOOT = uuid(9);
const PAGE_HEAD = uuid(10);
const at = (x, y, page = 1) => ({ x, y, page });
const CUES = [
  cueRecord({ id: BOXED, cueNumber: "1", cueCategory: LX, cuePosition: at(20, 700), cueDestination: { pagePosition: at(200, 640), highlightPosition: at(330, 600) } }),
  cueRecord({ id: LABELLED, cueNumber: "2", cueCategory: LX, cuePosition: at(20, 560), cueDestination: { pagePosition: at(220, 480), highlightPosition: null } }),
  cueRecord({ id: TARGET, cueNumber: "3", cueCategory: SX, cuePosition: at(20, 380) }),
  cueRecord({ id: LINKER, cueNumber: "4", cueCategory: LX, cuePosition: at(20, 300), cueDestination: { cueId: TARGET } }),
  cueRecord({ id: DOOMED, cueNumber: "5", cueCategory: LX, cuePosition: at(20, 200) }),
  cueRecord({ id: KEPT, cueNumber: "6", cueCategory: LX, cuePosition: at(20, 150) }),
  // Linked across the cue page: the arrow's trunk runs over the page's background.
  cueRecord({ id: LINK_FROM, cueNumber: "7", cueCategory: LX, cuePosition: at(300, 250), cueDestination: { cueId: LINK_TO } }),
  cueRecord({ id: LINK_TO, cueNumber: "8", cueCategory: SX, cuePosition: at(20, 470) }),
  // At the foot of page 1 and the head of page 2: an open editor of the first reaches the second.
  cueRecord({ id: PAGE_FOOT, cueNumber: "9", cueCategory: LX, cuePosition: at(20, 4) }),
  cueRecord({ id: PAGE_HEAD, cueNumber: "10", cueCategory: SX, cuePosition: at(200, 840, 2) }),
];

const showPath = join(root, "Destinations.wfx");
writeFileSync(showPath, editingShow(template, await scriptPdf(), CUES));

const bridge = await startCoreBridge(server, wrenfold, root, {});
const browser = await launchBrowser(chromium);
let page;
let problems = [];
let label;

// Polls `test(arg)` in the page until it holds: true, or false after `ms`.
const until = (test, arg, ms = kActionMs) => page.waitForFunction(test, arg, { timeout: ms }).then(() => true, () => false);
const cueOf = (id) => page.evaluate((cueId) => window.wrenfoldState.getShowState().cues.find((c) => c.id === cueId) ?? null, id);
const near = (a, b, tolerance) => !!a && !!b && a.page === b.page && Math.abs(a.x - b.x) <= tolerance && Math.abs(a.y - b.y) <= tolerance;
const frameBox = (selector) => frameBoxOf(page, selector);
// A point of page 1 (points) in the page's coordinates.
const onScript = (point) =>
  page.evaluate(({ x, y, F }) => {
    const frame = document.getElementById("iframe");
    const box = frame.contentDocument.querySelectorAll("#viewer .page")[0].getBoundingClientRect();
    const height = (box.height - 18) / F;
    const o = frame.getBoundingClientRect();
    return { x: o.left + box.left + 9 + x * F, y: o.top + box.top + 9 + (height - y) * F };
  }, { ...point, F });
// Polls until an element of the frame is there (`present`) or gone.
const frameHas = (selector, present = true) => until(({ s, present }) => !!document.getElementById("iframe")?.contentDocument?.querySelector(s) === present, { s: selector, present });
const menuShortcut = (item) => menuKey(bridge, label, item);
// The colour (r, g, b) the window shows at a point of the page, read from a screenshot.
const pixelAt = async (x, y) => {
  const png = await page.screenshot({ clip: { x: Math.round(x) - 2, y: Math.round(y) - 2, width: 5, height: 5 } });
  return page.evaluate(async (data) => {
    const image = new Image();
    image.src = `data:image/png;base64,${data}`;
    await image.decode();
    const canvas = document.createElement("canvas");
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext("2d");
    context.drawImage(image, 0, 0);
    return [...context.getImageData(2, 2, 1, 1).data].slice(0, 3);
  }, png.toString("base64"));
};
const hexColour = (hex) => [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
const sameColour = (a, b) => a.every((v, i) => Math.abs(v - b[i]) <= 16);
// The corners of a cue's arrow (its path's numbers as points) in the page's coordinates.
const arrowCorners = (id) =>
  page.evaluate((cueId) => {
    const frame = document.getElementById("iframe");
    const doc = frame.contentDocument;
    const d = doc.querySelector(`#cue-arrow-layer path[data-cue-id="${cueId}"]`)?.getAttribute("d") ?? "";
    const n = d.match(/-?[\d.]+/g)?.map(Number) ?? [];
    const o = frame.getBoundingClientRect();
    const c = doc.getElementById("customDocumentContainer").getBoundingClientRect();
    const points = [];
    for (let i = 0; i + 1 < n.length; i += 2) points.push({ x: o.left + c.left + n[i], y: o.top + c.top + n[i + 1] });
    return points;
  }, id);
// The id of the cue body (or "EditContent" + id of the editor) the pointer meets at a point.
const bodyAt = (point) =>
  page.evaluate(({ x, y }) => {
    const frame = document.getElementById("iframe");
    const o = frame.getBoundingClientRect();
    const hit = frame.contentDocument.elementFromPoint(x - o.left, y - o.top);
    return hit?.closest("[id^=EditContent]")?.id ?? hit?.closest("[id^=CueBody]")?.id ?? null;
  }, point);

try {
  await bridge.coreReady();
  label = await openShowWindow(bridge, showPath, new Set(), check);
  ({ page, problems } = await openBridgedPage(browser, bridge, label, "/wrenfold.html", { width: 1400, height: 1000 }));
  await viewerReady(page);
  check(await frameHas(`.CueHighlightBox[data-cue-id="${BOXED}"]`), "the highlight box is drawn");
  await page.screenshot({ path: join(outDir, "destination_editing.png") });

  // An arrow between two bodies: its trunk shows on the cue page's background, the bodies and an
  // open editor lie over it and take the pointer.
  await (async () => {
    const drawn = await until((id) => (document.getElementById("iframe").contentDocument.querySelector(`#cue-arrow-layer path[data-cue-id="${id}"]`)?.getAttribute("d") ?? "").length > 0, LINK_FROM);
    const arrowColour = hexColour(await page.evaluate((lx) => window.wrenfoldState.getShowState().cueCategories.find((c) => c.id === lx).color, LX));
    const [, top, bottom] = await arrowCorners(LINK_FROM);
    const trunk = { x: top.x, y: (top.y + bottom.y) / 2 };
    const page1 = await frameBox("#VirtualCuePage1");
    const onCuePage = trunk.x > page1.x + 4 && trunk.x < page1.x + page1.width - 4 && trunk.y > page1.y && trunk.y < page1.y + page1.height;
    const shown = await pixelAt(trunk.x, trunk.y);
    const beside = await pixelAt(trunk.x + 12, trunk.y);
    await page.screenshot({ path: join(outDir, "destination_editing_body_arrow.png") });
    check(drawn && onCuePage && sameColour(shown, arrowColour) && !sameColour(beside, arrowColour),
      `an arrow between two bodies shows on the cue page (${JSON.stringify(trunk)} on ${JSON.stringify(page1)}: ${shown} against ${arrowColour}, beside it ${beside})`);
    const from = await frameBox(`[data-cue-shape-id="${LINK_FROM}"]`);
    check((await bodyAt({ x: from.cx, y: from.cy })) === `CueBody${LINK_FROM}`, "the pointer reaches the body the arrow starts from");

    // The editor opened on the linked body lies over the arrow's last stretch.
    const number = await frameBox(`#CueBody${LINK_TO} [data-cue-field=number]`);
    await page.mouse.click(number.cx, number.cy);
    const opened = await until((id) => !!document.getElementById("iframe").contentDocument.getElementById(`EditContent${id}`), LINK_TO);
    // The arrow's end follows the opened body to its right edge.
    const followed = await until(({ from, to }) => {
      const doc = document.getElementById("iframe").contentDocument;
      const n = doc.querySelector(`#cue-arrow-layer path[data-cue-id="${from}"]`)?.getAttribute("d")?.match(/-?[\d.]+/g)?.map(Number) ?? [];
      const right = doc.querySelector(`[data-cue-shape-id="${to}"]`).getBoundingClientRect().right - doc.getElementById("customDocumentContainer").getBoundingClientRect().left;
      return Math.abs(n[n.length - 2] - right) < 1.5;
    }, { from: LINK_FROM, to: LINK_TO });
    const editor = await frameBox(`#EditContent${LINK_TO}`);
    const corners = await arrowCorners(LINK_FROM);
    const [trunkEnd, end] = corners.slice(-2);
    const under = { x: Math.max(trunkEnd.x, editor.x) + 16, y: end.y };
    const covered = await pixelAt(under.x, under.y);
    const hit = await bodyAt({ x: editor.x + editor.width / 2, y: editor.y + 12 });
    await page.screenshot({ path: join(outDir, "destination_editing_body_arrow_editor.png") });
    check(opened && followed && under.x < editor.x + editor.width && !sameColour(covered, arrowColour) && hit === `EditContent${LINK_TO}`,
      `an open editor lies over the arrow and takes the pointer (${JSON.stringify(under)} in ${JSON.stringify(editor)}: ${covered}; ${hit})`);
    await page.keyboard.press("Escape");
    check(await until((id) => !document.getElementById("iframe").contentDocument.getElementById(`EditContent${id}`), LINK_TO), "Escape closes the editor");

    // An editor opened at the foot of a page lies over the cue at the head of the next.
    await page.evaluate(() => {
      const doc = document.getElementById("iframe").contentDocument;
      doc.getElementById("viewerContainer").scrollTop = doc.getElementById("VirtualCuePage2").offsetTop - 300;
    });
    const inView = (id) => until((cueId) => {
      const frame = document.getElementById("iframe");
      const r = frame.contentDocument.querySelector(`[data-cue-shape-id="${cueId}"]`)?.getBoundingClientRect();
      return !!r && r.top > 0 && r.bottom < frame.clientHeight;
    }, id);
    const both = (await inView(PAGE_FOOT)) && (await inView(PAGE_HEAD));
    const foot = await frameBox(`#CueBody${PAGE_FOOT} [data-cue-field=number]`);
    await page.mouse.click(foot.cx, foot.cy);
    const footOpened = await until((id) => !!document.getElementById("iframe").contentDocument.getElementById(`EditContent${id}`), PAGE_FOOT);
    const head = await frameBox(`[data-cue-shape-id="${PAGE_HEAD}"]`);
    const footEditor = await frameBox(`#EditContent${PAGE_FOOT}`);
    const overlap = { x: Math.max(head.x, footEditor.x) + 20, y: (Math.max(head.y, footEditor.y) + Math.min(head.y + head.height, footEditor.y + footEditor.height)) / 2 };
    const overlapping = footEditor.y + footEditor.height > head.y + 2 && overlap.x < Math.min(head.x + head.width, footEditor.x + footEditor.width);
    const topmost = await bodyAt(overlap);
    await page.screenshot({ path: join(outDir, "destination_editing_editor_over_next_page.png") });
    check(both && footOpened && overlapping && topmost === `EditContent${PAGE_FOOT}`,
      `an editor at a page's foot lies over the next page's cue (${JSON.stringify(footEditor)} over ${JSON.stringify(head)} at ${JSON.stringify(overlap)}: ${topmost})`);
    await page.keyboard.press("Escape");
    check(await until((id) => !document.getElementById("iframe").contentDocument.getElementById(`EditContent${id}`), PAGE_FOOT), "Escape closes that editor");
    await page.evaluate(() => void (document.getElementById("iframe").contentDocument.getElementById("viewerContainer").scrollTop = 0));
    check(await inView(BOXED), "the script is back at its top");
  })();

  // The highlight box: a press that barely moves writes nothing; a drag moves point and
  // highlight together, shown in place until the release writes it.
  await (async () => {
    const was = (await cueOf(BOXED)).cueDestination;
    const box = await frameBox(`.CueHighlightBox[data-cue-id="${BOXED}"]`);
    const arrowEnd = () =>
      page.evaluate((id) => {
        const d = document.getElementById("iframe").contentDocument.querySelector(`#cue-arrow-layer path[data-cue-id="${id}"]`)?.getAttribute("d") ?? "";
        return d.split(" ").map(Number).filter(Number.isFinite).slice(-2);
      }, BOXED);
    const endBefore = await arrowEnd();
    await page.mouse.move(box.cx, box.cy);
    await page.mouse.down();
    await page.mouse.move(box.cx + 3, box.cy + 2);
    await page.mouse.up();
    await page.mouse.move(box.cx, box.cy);
    await page.mouse.down();
    await page.mouse.move(box.cx + 30, box.cy + 20, { steps: 4 });
    await page.mouse.move(box.cx + 60, box.cy + 45, { steps: 4 });
    const shifted = await until((id) => document.getElementById("iframe").contentDocument.querySelector(`.CueDestinationMarks[data-cue-id="${id}"]`)?.style.translate !== "", BOXED);
    await page.screenshot({ path: join(outDir, "destination_editing_box_drag.png") });
    const during = (await cueOf(BOXED)).cueDestination;
    check(shifted && JSON.stringify(during) === JSON.stringify(was), `the box follows the pointer and nothing is written before the release (${JSON.stringify(during)})`);
    const endDuring = await arrowEnd();
    check(Math.abs(endDuring[0] - endBefore[0] - 60) < 0.6 && Math.abs(endDuring[1] - endBefore[1] - 45) < 0.6, `the arrow's end follows the box (${endBefore} -> ${endDuring})`);
    await page.mouse.up();
    const moved = await until((id) => window.wrenfoldState.getShowState().cues.find((c) => c.id === id).cueDestination.pagePosition.x !== 200, BOXED);
    const after = (await cueOf(BOXED)).cueDestination;
    const d = { x: 60 / F, y: -45 / F };
    check(moved && near(after.pagePosition, at(200 + d.x, 640 + d.y), 0.3) && near(after.highlightPosition, at(330 + d.x, 600 + d.y), 0.3),
      `the drag moves destination and highlight by the pointer's movement (${JSON.stringify(after)})`);
    await page.keyboard.press("Control+z");
    const undone = await until((w) => JSON.stringify(window.wrenfoldState.getShowState().cues.find((c) => c.id === w.id).cueDestination) === w.was, { id: BOXED, was: JSON.stringify(was) });
    check(undone, `one Ctrl+Z takes both back (${JSON.stringify((await cueOf(BOXED)).cueDestination)})`);

    // Past the page's right edge the box stops with its highlight on the edge.
    const again = await frameBox(`.CueHighlightBox[data-cue-id="${BOXED}"]`);
    await page.mouse.move(again.cx, again.cy);
    await page.mouse.down();
    await page.mouse.move(again.cx + 500, again.cy, { steps: 10 });
    await page.mouse.up();
    await until((id) => window.wrenfoldState.getShowState().cues.find((c) => c.id === id).cueDestination.pagePosition.x !== 200, BOXED);
    const edge = (await cueOf(BOXED)).cueDestination;
    // The page's width is the viewer's, measured in whole pixels.
    const shift = edge.highlightPosition.x - 330;
    check(Math.abs(edge.highlightPosition.x - A4[0]) < 1 && near(edge.pagePosition, at(200 + shift, 640), 1e-9) && edge.highlightPosition.y === 600,
      `the box stays on its page, its highlight at the right edge (${JSON.stringify(edge)})`);
  })();

  // A label pressed and released in place; then a click elsewhere on the script, which would
  // place the destination there if the press had started a move.
  const labelled = (await cueOf(LABELLED)).cueDestination;
  await (async () => {
    const text = await frameBox(`#CueDestination${LABELLED} .CueDestinationLabel`);
    await page.mouse.move(text.cx, text.cy);
    await page.mouse.down();
    await page.mouse.up();
    const elsewhere = await onScript(at(420, 300));
    await page.mouse.click(elsewhere.x, elsewhere.y);
  })();

  // The marks beside a destination go away while a press near it moves beyond 4 px, and come
  // back once it ends.
  await (async () => {
    const point = await onScript(at(220, 480));
    await page.mouse.move(point.x + 24, point.y + 14, { steps: 3 });
    const shown = await frameHas(".CueDestinationFloatingControls");
    await page.mouse.down();
    await page.mouse.move(point.x + 24, point.y + 17, { steps: 2 });
    const heldSmall = await frameHas(".CueDestinationFloatingControls");
    await page.mouse.move(point.x + 34, point.y + 24, { steps: 3 });
    const hidden = await frameHas(".CueDestinationFloatingControls", false);
    await page.mouse.up();
    await page.mouse.move(point.x + 20, point.y + 12, { steps: 2 });
    const back = await frameHas(".CueDestinationFloatingControls");
    check(shown && heldSmall && hidden && back, `the marks stay for a press moved 4 px or less, go for more and come back after it (${shown}, ${heldSmall}, ${hidden}, ${back})`);
  })();

  // Two pen taps on an empty part of the script clear the selection.
  await (async () => {
    await page.evaluate((id) => window.wrenfoldState.editSelectionActions.setSelectedCues([id]), KEPT);
    const spot = await onScript(at(300, 60));
    const cdp = await page.context().newCDPSession(page);
    // The events carry their own times, 40 ms apart, so that a slow machine's delays between
    // them do not make the taps too slow.
    const start = Date.now() / 1000;
    for (const [i, type] of ["mousePressed", "mouseReleased", "mousePressed", "mouseReleased"].entries())
      await cdp.send("Input.dispatchMouseEvent", { type, x: spot.x, y: spot.y, button: "left", buttons: type === "mousePressed" ? 1 : 0, clickCount: 1, pointerType: "pen", timestamp: start + i * 0.04 });
    await cdp.detach();
    const cleared = await until(() => window.wrenfoldState.editSelectionActions.getSelectedCues().length === 0);
    check(cleared, "two pen taps on an empty area clear the selection");
  })();
  check(JSON.stringify((await cueOf(LABELLED)).cueDestination) === JSON.stringify(labelled), `a label pressed and released in place keeps its destination (${JSON.stringify((await cueOf(LABELLED)).cueDestination)})`);

  // Delete with the focus in the script: the cue leaves the performance selection as well.
  await (async () => {
    await page.evaluate(({ doomed, kept }) => {
      window.wrenfoldState.performanceSelectionActions.setSelectedCues([doomed, kept]);
      window.wrenfoldState.editSelectionActions.setSelectedCues([doomed]);
    }, { doomed: DOOMED, kept: KEPT });
    const empty = await onScript(at(450, 100));
    await page.mouse.click(empty.x, empty.y);
    await page.keyboard.press("Delete");
    const gone = await until((id) => !window.wrenfoldState.getShowState().cues.some((c) => c.id === id), DOOMED);
    const performance = await page.evaluate(() => window.wrenfoldState.performanceSelectionActions.getSelectedCues());
    check(gone && JSON.stringify(performance) === JSON.stringify([KEPT]), `Delete takes the cue out of the performance selection too (${JSON.stringify(performance)})`);
  })();

  // The arrow to a linked cue ends at the right edge of its body, also once its editor opened.
  const arrowEndAtTarget = () =>
    page.evaluate(({ linker, target }) => {
      const doc = document.getElementById("iframe").contentDocument;
      const d = doc.querySelector(`#cue-arrow-layer path[data-cue-id="${linker}"]`)?.getAttribute("d") ?? "";
      const numbers = d.match(/-?[\d.]+/g)?.map(Number) ?? [];
      const shape = doc.querySelector(`[data-cue-shape-id="${target}"]`)?.getBoundingClientRect();
      const origin = doc.getElementById("customDocumentContainer").getBoundingClientRect();
      return { end: numbers[numbers.length - 2], right: shape ? shape.right - origin.left : null };
    }, { linker: LINKER, target: TARGET });
  await (async () => {
    const closed = await arrowEndAtTarget();
    const number = await frameBox(`#CueBody${TARGET} [data-cue-field=number]`);
    await page.mouse.click(number.cx, number.cy);
    const opened = await until((id) => !!document.getElementById("iframe").contentDocument.getElementById(`EditContent${id}`), TARGET);
    const followed = await until(
      ({ linker, target, closedRight }) => {
        const doc = document.getElementById("iframe").contentDocument;
        const d = doc.querySelector(`#cue-arrow-layer path[data-cue-id="${linker}"]`)?.getAttribute("d") ?? "";
        const numbers = d.match(/-?[\d.]+/g)?.map(Number) ?? [];
        const shape = doc.querySelector(`[data-cue-shape-id="${target}"]`).getBoundingClientRect();
        const right = shape.right - doc.getElementById("customDocumentContainer").getBoundingClientRect().left;
        return right > closedRight + 40 && Math.abs(numbers[numbers.length - 2] - right) < 1.5;
      },
      { linker: LINKER, target: TARGET, closedRight: closed.right },
    );
    await page.screenshot({ path: join(outDir, "destination_editing_link_arrow.png") });
    check(Math.abs(closed.end - closed.right) < 1.5 && opened && followed, `the arrow to a linked body follows it when its editor opens (${JSON.stringify(closed)} -> ${JSON.stringify(await arrowEndAtTarget())})`);
  })();

  // Adding a cue by key closes the editor left open on the other cue.
  await (async () => {
    const before = await page.evaluate(() => window.wrenfoldState.getShowState().cues.map((c) => c.id));
    const spot = await onScript(at(450, 250));
    await page.mouse.move(spot.x, spot.y, { steps: 2 });
    await menuShortcut("AddCue:1");
    const collapsed = await until(
      ({ before, target }) => {
        const doc = document.getElementById("iframe").contentDocument;
        const added = window.wrenfoldState.getShowState().cues.find((c) => !before.includes(c.id));
        return !!added && !!doc.getElementById(`EditContent${added.id}`) && !doc.getElementById(`EditContent${target}`);
      },
      { before, target: TARGET },
    );
    check(collapsed, "an added cue opens for editing and the other cue's editor closes");
    await page.keyboard.press("Escape");
  })();

  // The add key over the table: after the row under the pointer; over the header, at the start.
  await (async () => {
    await page.evaluate(() => window.wrenfoldState.userSettingsActions.setCurrentWindow("table"));
    const rowOf = (id) => page.locator(`#TableViewRow${id}`);
    await rowOf(TARGET).waitFor({ timeout: kActionMs });
    const order = () => page.evaluate(() => window.wrenfoldState.sortCuesByPosition(window.wrenfoldState.getShowState().cues).map((c) => c.id));
    const addOver = async (box, count) => {
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2, { steps: 2 });
      await menuShortcut("AddCue:1");
      await until((n) => window.wrenfoldState.getShowState().cues.length === n, count);
      return order();
    };
    const before = await order();
    const afterRow = await addOver(await rowOf(TARGET).boundingBox(), before.length + 1);
    const added = afterRow.find((id) => !before.includes(id));
    check(!!added && afterRow.indexOf(added) === afterRow.indexOf(TARGET) + 1, `over a row the add key puts the cue after it (${afterRow.indexOf(added)} after ${afterRow.indexOf(TARGET)})`);
    const atStart = await addOver(await page.locator("#TableViewHeader").boundingBox(), before.length + 2);
    check(!afterRow.includes(atStart[0]), `over the header the add key puts the cue first (${JSON.stringify(atStart.slice(0, 2))})`);
    await page.screenshot({ path: join(outDir, "destination_editing_table_add_key.png") });
    await page.evaluate(() => window.wrenfoldState.userSettingsActions.setCurrentWindow("pdf"));
  })();

  // The widget layer fades in outside edit mode, takes the pointer only while customising, and
  // fades out again in edit mode.
  const layer = () =>
    page.evaluate(() => {
      const element = document.querySelector(".widget-layer");
      if (!element) return null;
      const style = getComputedStyle(element);
      return { opacity: Number(style.opacity), transition: style.transition, duration: style.transitionDuration, pointer: style.pointerEvents, widgets: element.querySelectorAll("[data-widget-id], [id^=Widget]").length };
    });
  const setMode = (mode) => page.evaluate((m) => window.wrenfoldState.userSettingsActions.setShowViewMode(m), mode);
  check((await layer()) === null, "no widget layer in edit mode");
  // The layer's finished fades, as "property duration" (each ends, however slow the machine).
  await page.evaluate(() => {
    window.widgetLayerFades = [];
    document.addEventListener("transitionend", (e) => e.target.classList?.contains("widget-layer") && window.widgetLayerFades.push(`${e.propertyName} ${e.elapsedTime}`), true);
  });
  const faded = (fade) => until((f) => window.widgetLayerFades.includes(f), fade);
  await setMode("performanceMode");
  const fadedIn = await faded("opacity 0.35");
  const shownLayer = await layer();
  await page.screenshot({ path: join(outDir, "destination_editing_widget_layer.png") });
  check(fadedIn && shownLayer?.opacity === 1 && shownLayer.transition.includes("opacity 0.35s cubic-bezier(0.25, 1, 0.5, 1)") && shownLayer.pointer === "none",
    `performance mode fades the widget layer in over 350 ms and leaves the pointer to the script (${JSON.stringify(shownLayer)})`);
  await setMode("customizeViewMode");
  check(await until(() => getComputedStyle(document.querySelector(".widget-layer")).pointerEvents === "auto"), "customize mode gives the widget layer the pointer");
  await setMode("editMode");
  const fadedOut = await faded("opacity 0.25");
  const goneAgain = await until(() => !document.querySelector(".widget-layer"));
  check(fadedOut && goneAgain, `edit mode fades the widget layer out over 250 ms, then it is gone (${fadedOut}, ${goneAgain})`);
  await page.emulateMedia({ reducedMotion: "reduce" });
  await setMode("performanceMode");
  const atOnce = await until(() => {
    const element = document.querySelector(".widget-layer");
    return !!element && getComputedStyle(element).opacity === "1" && getComputedStyle(element).transitionDuration === "0s";
  });
  await setMode("editMode");
  check(atOnce && (await until(() => !document.querySelector(".widget-layer"))), "with reduced motion the widget layer comes and goes at once");

  check(problems.length === 0, `no page errors (${problems.join("; ")})`);
} catch (error) {
  await reportFailedRun(error, browser, outDir, page ? [{ problems }] : []);
} finally {
  await closeRun(browser, [bridge], root);
}
finishChecks();
