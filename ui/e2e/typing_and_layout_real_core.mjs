// The document window's fields and its editor in headless Chromium, its bridge carried into the
// real core (`wrenfold --headless`), on a 1280 px wide window at zoom 1 over a three-page PDF,
// the page's processor slowed so that keys arrive faster than it handles them:
// - notes typed with no pause between the keys and a click on the script at once: the core's
//   show holds every key in order, and no key reaches the script (the page stays put);
// - a page number typed into the viewer's toolbar and Enter go to that page;
// - an opened cue editor lies inside the visible script, clear of the add-cue column, for a cue
//   at the page's left and one far to its right, its number and notes fields without a shadow
//   of their own; a screenshot of each is kept;
// - an add-cue button's tooltip goes with a press and stays away while notes are typed.
//
//   node e2e/typing_and_layout_real_core.mjs TEST_BRIDGE WRENFOLD TEMPLATE_SHOW OUT_DIR
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { check, finishChecks } from "./checks.mjs";
import { closeRun, coreCaller, launchBrowser, openBridgedPage, openShowWindow, reportFailedRun, startCoreBridge, viewerReady } from "./test_bridge.mjs";
import { editingShow, frameBox, pagePointOnScreen, scriptCue } from "./editing_shows.mjs";
import { kActionMs, readUntil } from "./waits.mjs";

const require = createRequire(import.meta.url);
const { PDFDocument, StandardFonts } = require("pdf-lib");
const [server, wrenfold, templateShow, outDir] = process.argv.slice(2);
const root = mkdtempSync(join(tmpdir(), "wrenfold-typing-layout-"));
mkdirSync(outDir, { recursive: true });
// How much slower than the machine the page's processor runs while keys are typed.
const CPU_SLOWDOWN = Number(process.env.WF_CPU_SLOWDOWN ?? 6);

const LX = "00000000-0000-4000-8000-000000000101";
const uuid = (n) => `0190a1b2-0000-7000-8000-${String(n).padStart(12, "0")}`;
const LEFT = uuid(1);
const RIGHT = uuid(2);
const CUES = [
  scriptCue(1, LEFT, LX, { x: 10, y: 700, page: 1 }),
  scriptCue(2, RIGHT, LX, { x: 480, y: 560, page: 1 }),
  scriptCue(3, uuid(3), LX, { x: 10, y: 400, page: 2 }),
];

async function scriptPdf() {
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.Helvetica);
  for (let p = 1; p <= 3; p += 1) pdf.addPage([595.28, 841.89]).drawText(`Page ${p} of the script.`, { x: 72, y: 790, size: 12, font });
  return Buffer.from(await pdf.save());
}

// Polls `read` until `test` holds of its answer, or `ms` passed: the last answer and whether it held.
async function settles(read, test, ms = kActionMs) {
  const value = await readUntil(read, test, ms);
  return { value, held: test(value) };
}

const pdfBytes = await scriptPdf();
const showPath = join(root, "Typing.wfx");
writeFileSync(showPath, editingShow(JSON.parse(readFileSync(templateShow, "utf8")), pdfBytes, CUES));
const bridge = await startCoreBridge(server, wrenfold, root, {});
const browser = await launchBrowser(chromium);
const call = coreCaller(bridge);
const opened = [];
try {
  await bridge.coreReady();
  const label = await openShowWindow(bridge, showPath, new Set(), check);
  const win = await openBridgedPage(browser, bridge, label, "/wrenfold.html", { width: 1280, height: 800 });
  opened.push(win);
  const { page, problems } = win;
  await viewerReady(page);
  await page.getByRole("button", { name: "Add Lighting Cue" }).waitFor({ timeout: 30000 });
  const viewerPage = () => page.evaluate(() => document.querySelector("[data-testid=viewer-state]").dataset.page);
  const scrollTop = () => page.evaluate(() => document.getElementById("iframe").contentDocument.getElementById("viewerContainer").scrollTop);
  const coreNotes = async (id) => (await call(label, "get_crdt_root_state_command", { docKind: "show" })).value?.cues?.find((c) => c.id === id)?.cueNotes ?? null;
  const editorOpen = (id) => page.evaluate((i) => !!document.getElementById("iframe").contentDocument.getElementById(`EditContent${i}`), id);
  const openEditor = async (id) => {
    // The cue column runs on past the view's right edge: its cue is brought into view first.
    await page.evaluate((i) => document.getElementById("iframe").contentDocument.getElementById(`CueBody${i}`).scrollIntoView({ block: "nearest", inline: "nearest" }), id);
    const title = await frameBox(page, `#CueBody${id} [data-cue-field=number]`);
    await page.mouse.click(title.cx, title.cy);
    return (await settles(() => editorOpen(id), Boolean)).held;
  };
  const slowed = await page.context().newCDPSession(page);

  // Notes typed with no pause, then a click on the script: the core's show holds every key, in
  // order, and the script neither scrolls nor turns ("n" and "j" turn pages there).
  await (async () => {
    check(await openEditor(LEFT), "a click on the cue's number opens its editor");
    const notes = await frameBox(page, `#CueNotesField${LEFT}`);
    await page.mouse.click(notes.cx, notes.cy);
    const focused = await settles(() => page.evaluate((i) => document.getElementById("iframe").contentDocument.activeElement?.id === `CueNotesField${i}`, LEFT), Boolean);
    check(focused.held, "a click puts the focus in the notes field");
    const [pageBefore, scrollBefore] = [await viewerPage(), await scrollTop()];
    const typed = "Fade the lanterns slowly, then snap to night in journey mode (Wagnerian)";
    await slowed.send("Emulation.setCPUThrottlingRate", { rate: CPU_SLOWDOWN });
    await page.keyboard.type(typed, { delay: 0 });
    const away = await pagePointOnScreen(page, { x: 300, y: 300, page: 1 });
    await page.mouse.click(away.x, away.y);
    await slowed.send("Emulation.setCPUThrottlingRate", { rate: 1 });
    const kept = await settles(() => coreNotes(LEFT), (v) => v === typed);
    check(kept.held, `every key typed reaches the core's show in order (${JSON.stringify(kept.value)})`);
    const [pageAfter, scrollAfter] = [await viewerPage(), await scrollTop()];
    check(pageAfter === pageBefore && Math.abs(scrollAfter - scrollBefore) < 1, `no key reaches the script (page ${pageBefore} -> ${pageAfter}, scrolled ${scrollBefore} -> ${scrollAfter})`);
    check((await settles(() => editorOpen(LEFT), (v) => !v)).held, "the click on the script closes the editor");
  })();

  // A busy WebKit page gets its key presses one at a time, each after the page handled the one
  // before, and pointer presses beside them: a click comes in before keys typed ahead of it.
  // Those keys, older than the press, still go to the field, and not to the script.
  await (async () => {
    check(await openEditor(RIGHT), "the second cue's editor opens");
    const notes = await frameBox(page, `#CueNotesField${RIGHT}`);
    await page.mouse.click(notes.cx, notes.cy);
    const [pageBefore, scrollBefore] = [await viewerPage(), await scrollTop()];
    const head = "Snap to night ";
    const tail = "in a jump (Wagnerian) nj";
    await page.keyboard.type(head, { delay: 0 });
    const away = await pagePointOnScreen(page, { x: 300, y: 300, page: 1 });
    // Times of a moment ago: the keys 10 ms apart, then the press; a key pressed now is newer.
    const ago = Date.now() / 1000 - 2;
    const pressedAt = ago + 0.01 * (tail.length + 1);
    const mouse = (type, at) => slowed.send("Input.dispatchMouseEvent", { type, x: away.x, y: away.y, button: "left", clickCount: 1, timestamp: at });
    await mouse("mousePressed", pressedAt);
    await mouse("mouseReleased", pressedAt + 0.05);
    for (const [i, ch] of [...tail].entries()) {
      const code = /[a-z]/i.test(ch) ? ch.toUpperCase().charCodeAt(0) : ch === " " ? 32 : 0;
      const key = { key: ch, text: ch, unmodifiedText: ch, windowsVirtualKeyCode: code, nativeVirtualKeyCode: code, timestamp: ago + 0.01 * (i + 1) };
      await slowed.send("Input.dispatchKeyEvent", { type: "keyDown", ...key });
      await slowed.send("Input.dispatchKeyEvent", { type: "keyUp", ...key, text: undefined });
    }
    const kept = await settles(() => coreNotes(RIGHT), (v) => v === head + tail);
    check(kept.held, `keys typed before a click that came in ahead of them reach the core's show in order (${JSON.stringify(kept.value)})`);
    const [pageAfter, scrollAfter] = [await viewerPage(), await scrollTop()];
    check(pageAfter === pageBefore && Math.abs(scrollAfter - scrollBefore) < 1, `none of them reaches the script (page ${pageBefore} -> ${pageAfter}, scrolled ${scrollBefore} -> ${scrollAfter})`);
    // A key pressed after the click is the window's: it comes through, left as it is.
    await page.evaluate(() => {
      window.__keysAfterClick = [];
      for (const w of [window, document.getElementById("iframe").contentWindow]) w.addEventListener("keydown", (e) => window.__keysAfterClick.push(`${e.key}:${e.defaultPrevented}`));
    });
    await page.keyboard.press("x");
    const after = await settles(() => page.evaluate(() => window.__keysAfterClick), (k) => k.length > 0);
    check(JSON.stringify(after.value) === JSON.stringify(["x:false"]) && (await coreNotes(RIGHT)) === head + tail, `a key pressed after the click is the script's (${after.value})`);
  })();

  // A page number typed into the viewer's toolbar and Enter, the processor slowed: after a click
  // on the field (which selects the number shown), and after Ctrl+A in it.
  for (const [how, selectBy, to] of [["a click", null, "3"], ["Ctrl+A", "Control+a", "2"]]) {
    const field = await frameBox(page, "#pageNumber");
    await page.mouse.click(field.cx, field.cy);
    await slowed.send("Emulation.setCPUThrottlingRate", { rate: CPU_SLOWDOWN });
    if (selectBy) await page.keyboard.press(selectBy);
    await page.keyboard.type(to, { delay: 0 });
    await page.keyboard.press("Enter");
    await slowed.send("Emulation.setCPUThrottlingRate", { rate: 1 });
    const went = await settles(viewerPage, (p) => p === to);
    const shown = await page.evaluate(() => document.getElementById("iframe").contentDocument.getElementById("pageNumber").value);
    check(went.held && shown === to, `after ${how}, a page number typed and Enter go to that page (page ${went.value}, field ${shown})`);
    await page.evaluate(() => (document.getElementById("iframe").contentWindow.PDFViewerApplication.page = 1));
    await settles(viewerPage, (p) => p === "1");
  }

  // An opened editor lies inside the visible script, left of the add-cue column, its every
  // control there, for a cue at the page's left and one far to its right.
  for (const [name, id] of [["left", LEFT], ["right", RIGHT]]) {
    check(await openEditor(id), `the ${name} cue's editor opens`);
    // Its size grows in an animation: the boxes are read once they stand still.
    const boxes = () =>
      page.evaluate((i) => {
        const frame = document.getElementById("iframe");
        const doc = frame.contentDocument;
        const o = frame.getBoundingClientRect();
        const view = doc.getElementById("viewerContainer");
        const v = view.getBoundingClientRect();
        const column = document.getElementById("AddCueColumn").getBoundingClientRect();
        const controls = [...doc.getElementById(`EditContent${i}`).querySelectorAll("button, input, [role=button], [role=combobox]")].map((e) => {
          const r = e.getBoundingClientRect();
          return { left: o.left + r.left, right: o.left + r.right, name: e.getAttribute("aria-label") ?? e.id ?? e.tagName };
        });
        const r = doc.getElementById(`EditContent${i}`).getBoundingClientRect();
        return JSON.stringify({ left: o.left + r.left, right: o.left + r.right, viewLeft: o.left + v.left, viewRight: o.left + v.left + view.clientWidth, column: column.left, controls });
      }, id);
    let previous = null;
    const still = await settles(boxes, (b) => {
      const same = b === previous;
      previous = b;
      return same;
    });
    const box = JSON.parse(still.value);
    await page.screenshot({ path: join(outDir, `cue_editor_1280_${name}.png`) });
    const outside = box.controls.filter((c) => c.left < box.viewLeft - 0.5 || c.right > Math.min(box.viewRight, box.column) + 0.5).map((c) => c.name);
    check(box.controls.length >= 5 && box.right <= Math.min(box.viewRight, box.column) + 0.5 && box.left >= box.viewLeft - 0.5 && outside.length === 0,
      `the ${name} cue's editor lies in the visible script, clear of the add-cue column (editor ${box.left.toFixed(0)}..${box.right.toFixed(0)}, view ${box.viewLeft.toFixed(0)}..${box.viewRight.toFixed(0)}, column at ${box.column.toFixed(0)}, outside: ${outside.join(", ") || "none"})`);
    // The pages' base styles shadow every input; the editor's text fields are one box each.
    const shadowed = await page.evaluate((i) => {
      const fields = [...document.getElementById("iframe").contentDocument.getElementById(`EditContent${i}`).querySelectorAll("input[type=text]")];
      return fields.map((e) => `${e.getAttribute("aria-label")}: ${getComputedStyle(e).boxShadow}`);
    }, id);
    check(shadowed.length === 2 && shadowed.every((f) => f.endsWith(": none")), `the ${name} cue's editor's number and notes draw no shadow of their own inside their boxes (${shadowed.join("; ")})`);
    await page.keyboard.press("Escape");
    await settles(() => editorOpen(id), (v) => !v);
  }
  // An add-cue button's tooltip goes with a press: the pointer resting on the button, it stood
  // over the script beside the editor the press opened while notes were typed into it. It shows
  // again once the pointer left the button and came back.
  await (async () => {
    const add = page.getByRole("button", { name: "Add Lighting Cue" });
    const tipShown = () => page.evaluate(() => [...document.querySelectorAll("[role=tooltip]")].some((t) => t.textContent === "Add Lighting Cue" && t.getBoundingClientRect().width > 0));
    const button = await add.boundingBox();
    const [x, y] = [button.x + button.width / 2, button.y + button.height / 2];
    await page.mouse.move(x, y);
    check((await settles(tipShown, Boolean)).held, "pointing at an add-cue button shows its tooltip");
    await page.mouse.down();
    await page.mouse.up();
    await page.keyboard.type("Fade", { delay: 20 });
    const gone = await settles(tipShown, (v) => !v);
    // MUI opens a tooltip 100 ms after the pointer comes: a second long enough to see it back.
    const back = await settles(tipShown, Boolean, 1000);
    check(gone.held && !back.held, `the press puts the tooltip away, and it stays away while the pointer rests there and notes are typed (gone ${gone.held}, back ${back.held})`);
    await page.keyboard.press("Escape");
    await page.mouse.move(x - 300, y);
    await page.mouse.move(x, y);
    check((await settles(tipShown, Boolean)).held, "the pointer that left the button and came back shows the tooltip again");
  })();
  await slowed.detach();
  check(problems.length === 0, `no page errors (${problems.join("; ")})`);
} catch (error) {
  await reportFailedRun(error, browser, outDir, opened);
} finally {
  await closeRun(browser, [bridge], root);
}
finishChecks();
