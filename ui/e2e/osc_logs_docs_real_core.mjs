// The OSC log windows and the documentation window in headless Chromium, their bridges carried
// into the real core (`wrenfold --headless`): a show is opened, its OSC server started on
// loopback, and liblo's `oscsend` talks to it; the pages show what the core logs, and the
// documentation window opens where the core asks and searches the manual.
//
//   node e2e/osc_logs_docs_real_core.mjs TEST_BRIDGE WRENFOLD SHOW_FILE ARTEFACT_DIR
import { execFileSync } from "node:child_process";
import { copyFileSync, mkdirSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { check, finishChecks } from "./checks.mjs";
import { closeRun, freeUdpPort, launchBrowser, openBridgedPage, startCoreBridge } from "./test_bridge.mjs";
import { kActionMs, readUntil, until } from "./waits.mjs";

const [server, wrenfold, showFile, artefacts] = process.argv.slice(2);
mkdirSync(artefacts, { recursive: true });
const root = mkdtempSync(join(tmpdir(), "wrenfold-osc-logs-"));
const show = join(root, "Hamlet.wfx");
copyFileSync(showFile, show);
mkdirSync(join(root, "config"), { recursive: true });

const bridge = await startCoreBridge(server, wrenfold, root, {});
const { coreSays, coreReady, toCore, seen } = bridge;
const browser = await launchBrowser(chromium);

let nextId = 1;
// A command of the test itself, posted as the given window; its result record.
async function call(window, command, args = {}) {
  const id = `t${nextId++}`;
  toCore({ window, command, args, id });
  return coreSays((r) => r.kind === "result" && r.id === id, `the answer to ${command}`, 30000);
}


const oscsend = (port, address, types = "", ...args) =>
  execFileSync("oscsend", ["127.0.0.1", String(port), address, ...(types ? [types, ...args] : [])]);

try {
  await coreReady();
  // Open the show through the welcome window's open dialog; keep a network OSC server stopped.
  toCore({ answer: show });
  const opened = await call("Welcome", "new_window_open_file");
  check(opened.ok, `the show opens (${JSON.stringify(opened.error ?? null)})`);
  await coreSays((r) => r.kind === "window" && r.op === "create" && r.label === "Document:1-Pdf", "the script window");
  const asked = seen.find((r) => r.kind === "dialog" && r.dialog === "message");
  if (asked) toCore({ answer: false });

  const port = await freeUdpPort();
  const pdf = "Document:1-Pdf";
  const settings = await call(pdf, "set_osc_network_settings", { port, interface: { name: "lo", ipv4Addrs: ["127.0.0.1"], ipv6Addrs: [] } });
  check(settings.ok, `the OSC server is set to 127.0.0.1:${port} (${JSON.stringify(settings.error ?? null)})`);
  const enabled = await call(pdf, "set_osc_server_enabled", { enabled: "enabled" });
  check(enabled.ok, `the OSC server is enabled (${JSON.stringify(enabled.error ?? null)})`);
  await until(async () => (await call(pdf, "get_server_status")).value === true, "the OSC server is online");

  for (const command of ["open_osc_log_window_command", "open_outgoing_osc_log_window_command"]) {
    const r = await call(pdf, command);
    check(r.ok, `${command} opens its window (${JSON.stringify(r.error ?? null)})`);
  }
  const created = (label) => coreSays((r) => r.kind === "window" && r.op === "create" && r.label === label, label);
  const incomingRecord = await created("Document:1-OscLog");
  const outgoingRecord = await created("Document:1-OutgoingOscLog");
  check(incomingRecord.page === "oscLog.html" && outgoingRecord.page === "oscLogOut.html",
    `the log windows open their pages (${incomingRecord.page}, ${outgoingRecord.page})`);

  const incoming = await openBridgedPage(browser, bridge, "Document:1-OscLog", "/oscLog.html", { width: 900, height: 560 });
  const outgoing = await openBridgedPage(browser, bridge, "Document:1-OutgoingOscLog", "/oscLogOut.html", { width: 500, height: 420 });
  for (const { page } of [incoming, outgoing]) await page.context().grantPermissions(["clipboard-read", "clipboard-write"], { origin: bridge.base });
  await incoming.page.getByText("No OSC messages received yet.").waitFor({ timeout: kActionMs });
  check(await incoming.page.getByText("OSC Log - Incoming").count() === 1, "the incoming window's view has its title");
  check(await incoming.page.getByText("OSC Message Log").count() === 1, "the incoming window's title bar has its text");

  // One message makes one row, with its sender and a success mark.
  oscsend(port, "/wrenfold/test", "si", "hello <b>bold</b>", "1");
  const rows = incoming.page.getByTestId("osc-log-row");
  await rows.first().waitFor({ timeout: kActionMs });
  const firstMessage = await rows.first().getByTestId("osc-log-message").textContent();
  check(firstMessage === "/wrenfold/test hello <b>bold</b>, 1", `the row shows the message as text (${firstMessage})`);
  check(await incoming.page.locator("b").count() === 0, "markup in an argument stays text");
  check(/^127\.0\.0\.1:\d+$/.test(await rows.first().locator("td").nth(2).textContent()), "the row shows the sender");
  check(await rows.first().getByTestId("osc-log-success").count() === 1, "a handled message is marked as a success");

  // 21 messages leave the last 20.
  for (let i = 2; i <= 21; i++) oscsend(port, "/wrenfold/test", "i", String(i));
  await until(async () => (await rows.last().getByTestId("osc-log-message").textContent()) === "/wrenfold/test 21", "the 21st message arrives");
  check(await rows.count() === 20, `21 messages leave 20 rows (${await rows.count()})`);
  check(await rows.first().getByTestId("osc-log-message").textContent() === "/wrenfold/test 2", "the oldest row was dropped");
  const scroller = incoming.page.getByTestId("osc-log-scroller");
  const bottom = await scroller.evaluate((el) => el.scrollHeight - el.scrollTop - el.clientHeight);
  check(bottom < 10, `the log follows the newest row (${bottom} px from the end)`);

  // A very long argument is shown whole in its row, wrapped inside the message column; copying
  // the row gives the whole message.
  const long = "x".repeat(5000);
  oscsend(port, "/wrenfold/test", "s", long);
  await until(async () => ((await rows.last().getByTestId("osc-log-message").textContent()) ?? "").includes("xxxx"), "the long message's row");
  const longCell = await rows.last().getByTestId("osc-log-message").evaluate((cell) => ({
    text: cell.textContent, width: cell.getBoundingClientRect().width, scroll: cell.scrollWidth, client: cell.clientWidth, height: cell.getBoundingClientRect().height,
  }));
  check(longCell.text === `/wrenfold/test ${long}`, `the long row shows the whole message (${longCell.text.length} characters)`);
  check(longCell.scroll <= longCell.client + 1 && longCell.height > 100, `and wraps it inside its column (${longCell.scroll} / ${longCell.client} px wide, ${longCell.height} px high)`);
  await rows.last().getByTestId("osc-log-message").evaluate((cell) => {
    const range = document.createRange();
    range.selectNodeContents(cell);
    const selection = window.getSelection();
    selection.removeAllRanges();
    selection.addRange(range);
  });
  await incoming.page.keyboard.press("Control+C");
  const copied = await incoming.page.evaluate(() => navigator.clipboard.readText());
  check(copied === `/wrenfold/test ${long}`, `copying the row gives the whole message (${copied.length} characters)`);
  await incoming.page.screenshot({ path: join(artefacts, "osc_log_incoming.png") });

  // A read that fails: the error reply appears in the outgoing log with its mark and text.
  oscsend(port, "/wrenfold/cue/name/NOPE-99/get");
  const outRows = outgoing.page.getByTestId("osc-log-row");
  await outRows.first().waitFor({ timeout: kActionMs });
  const reply = await outRows.first().getByTestId("osc-log-message").textContent();
  check(reply === '/wrenfold/error Cue "NOPE-99" was not found', `the error reply is logged (${reply})`);
  check(await outgoing.page.getByText("Destination").count() === 1, "the outgoing log names its destination column");
  const mark = outRows.first().getByTestId("osc-log-error");
  check(await mark.count() === 1, "the error reply carries the error mark");
  await mark.hover();
  await outgoing.page.getByRole("tooltip").getByText('Cue "NOPE-99" was not found').waitFor({ timeout: kActionMs });
  await mark.click();
  await outgoing.page.getByRole("tooltip").getByText("Copied to clipboard").waitFor({ timeout: kActionMs });
  check(await outgoing.page.evaluate(() => navigator.clipboard.readText()) === 'Cue "NOPE-99" was not found', "clicking the mark copies the error text");
  // The incoming side marks the failed request too.
  check(await rows.last().getByTestId("osc-log-error").count() === 1, "the failed request is marked in the incoming log");

  // A 500 px window keeps the 561 px minimum and scrolls sideways.
  const widths = await outgoing.page.getByTestId("osc-log-scroller").evaluate((el) => ({ table: el.querySelector("table").offsetWidth, box: el.clientWidth, scroll: el.scrollWidth }));
  check(widths.table === 561 && widths.scroll > widths.box, `a narrow window scrolls the 561 px table sideways (${JSON.stringify(widths)})`);
  // Dragging the Status divider 100 px to the right in the wide window takes room from the message column.
  const divider = incoming.page.getByRole("separator", { name: "Resize Status column" });
  const box = await divider.boundingBox();
  const before = await incoming.page.locator("col").evaluateAll((cols) => cols.map((c) => parseInt(c.style.width, 10)));
  await incoming.page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await incoming.page.mouse.down();
  await incoming.page.mouse.move(box.x + box.width / 2 + 100, box.y + box.height / 2, { steps: 5 });
  await incoming.page.mouse.up();
  const after = await incoming.page.locator("col").evaluateAll((cols) => cols.map((c) => parseInt(c.style.width, 10)));
  check(after[0] === before[0] + 100 && after[3] === before[3] - 100 && after[1] === before[1] && after[2] === before[2],
    `the Status drag moves 100 px from the message column (${before} -> ${after})`);
  await outgoing.page.screenshot({ path: join(artefacts, "osc_log_outgoing.png") });

  // Clear empties the log through the core.
  await incoming.page.getByRole("button", { name: "Clear" }).click();
  await incoming.page.getByText("No OSC messages received yet.").waitFor({ timeout: kActionMs });
  check(incoming.problems.length === 0 && outgoing.problems.length === 0,
    `no errors on the log pages (${[...incoming.problems, ...outgoing.problems].join(" | ")})`);

  // The documentation window, opened at a page by a help button's command.
  const help = await call(pdf, "open_documentation_window_command", { documentationType: "MergingShows" });
  check(help.ok, `the documentation window opens (${JSON.stringify(help.error ?? null)})`);
  const docRecord = await created("Documentation");
  check(docRecord.page === "documentation.html#MergingShows", `the window opens its page at the fragment (${docRecord.page})`);
  const docs = await openBridgedPage(browser, bridge, "Documentation", `/${docRecord.page}`, { width: 1100, height: 760 });
  const title = docs.page.getByTestId("doc-page-title");
  await title.getByText("Merging Shows", { exact: true }).waitFor({ timeout: kActionMs });
  check(true, "the documentation opens at \"#MergingShows\" on \"Merging Shows\"");
  const content = docs.page.getByTestId("doc-content");
  await content.getByRole("link", { name: "Copy/Paste" }).click();
  await title.getByText("Copy/Paste", { exact: true }).waitFor({ timeout: kActionMs });
  await docs.page.getByTestId("doc-content").getByRole("link", { name: "Merging Shows" }).click();
  await title.getByText("Merging Shows", { exact: true }).waitFor({ timeout: kActionMs });
  check(await docs.page.evaluate(() => location.hash) === "#MergingShows", "links change the fragment");
  await docs.page.getByRole("button", { name: "Go back" }).click();
  await title.getByText("Copy/Paste", { exact: true }).waitFor({ timeout: kActionMs });
  await docs.page.getByRole("button", { name: "Go back" }).click();
  await title.getByText("Merging Shows", { exact: true }).waitFor({ timeout: kActionMs });
  check(await docs.page.getByRole("button", { name: "Go back" }).isDisabled(), "back stops at the first page");
  await docs.page.getByRole("button", { name: "Go forward" }).click();
  await title.getByText("Copy/Paste", { exact: true }).waitFor({ timeout: kActionMs });
  check(true, "links, back and forward move between the pages");

  // The core tells an open window to change pages.
  await call(pdf, "open_documentation_window_command", { documentationType: "OscApi" });
  await title.getByText("OSC API", { exact: true }).waitFor({ timeout: kActionMs });
  check(true, "the core's request shows the OSC API page in the open window");

  // Working together is a section of File Management: the core knows no "Collaboration" page, in
  // the window's request or as the stored last page.
  const collaboration = await call(pdf, "open_documentation_window_command", { documentationType: "Collaboration" });
  check(!collaboration.ok && /unknown variant `Collaboration`/.test(collaboration.error ?? ""),
    `the core knows no Collaboration page (${JSON.stringify(collaboration.error ?? null)})`);
  const stored = await call("Documentation", "set_documentation_last_page_command", { page: "Collaboration" });
  check(!stored.ok, `nor takes it as the last page (${JSON.stringify(stored.error ?? null)})`);
  check(await docs.page.locator("[data-page=Collaboration]").count() === 0, "the page list has no Collaboration page");
  await call(pdf, "open_documentation_window_command", { documentationType: "FileManagement" });
  await title.getByText("File Management", { exact: true }).waitFor({ timeout: kActionMs });
  await content.getByRole("heading", { name: "Working together" }).waitFor({ timeout: kActionMs });
  check(true, "File Management holds the Working together section");
  check(await docs.page.getByText(/^Error: /).count() === 0, "the page shows no failure on the way");
  await docs.page.screenshot({ path: join(artefacts, "documentation_working_together.png") });

  // The Widgets page shows the eleven widget pictures from the asset table.
  await call(pdf, "open_documentation_window_command", { documentationType: "Widgets" });
  await title.getByText("Widgets", { exact: true }).waitFor({ timeout: kActionMs });
  const loadedPictures = () => docs.page.evaluate(() =>
    [...document.querySelectorAll("[data-testid=doc-content] img")].filter((i) => i.complete && i.naturalWidth > 0 && /-widget[^/]*\.png$/.test(i.src)).length);
  const pictures = await readUntil(loadedPictures, (n) => n >= 11);
  check(pictures === 11, `the Widgets page shows the eleven widget pictures (${pictures})`);

  // Search: snippets with the words marked, Enter opens the results in turn.
  const field = docs.page.getByTestId("doc-search");
  await field.fill("subscription");
  const results = docs.page.getByTestId("doc-search-result");
  await results.first().waitFor({ timeout: kActionMs });
  const snippet = await results.first().getByTestId("doc-search-snippet").textContent();
  check(snippet.toLowerCase().includes("subscription"), `the result shows a snippet around the word (${snippet})`);
  check(await results.first().locator("mark").first().textContent().then((t) => t.toLowerCase()) === "subscription", "the snippet marks the word");
  const [titleBox, snippetBox] = await Promise.all(["doc-search-title", "doc-search-snippet"].map((id) => results.first().getByTestId(id).boundingBox()));
  check(titleBox && snippetBox && snippetBox.x >= titleBox.x + titleBox.width && Math.abs((snippetBox.y + snippetBox.height) - (titleBox.y + titleBox.height)) < 6,
    `the snippet stands on the title's line (${JSON.stringify([titleBox, snippetBox])})`);
  // Every result's line shows its first match whole, beside the title, at the window's width and
  // at its minimum width (the snippet holds 60 characters before the match, more than fits).
  const matchesShown = () => docs.page.evaluate(() => [...document.querySelectorAll("[data-testid=doc-search-result]")].map((row) => {
    const line = row.querySelector("[data-testid=doc-search-snippet]").getBoundingClientRect();
    const title = row.querySelector("[data-testid=doc-search-title]").getBoundingClientRect();
    const mark = row.querySelector("[data-testid=doc-snippet-highlight]")?.getBoundingClientRect();
    const whole = !!mark && mark.width > 0 && mark.left >= line.left - 0.5 && mark.right <= line.right + 0.5 && mark.left >= title.right;
    return whole ? "" : `${row.querySelector("[data-testid=doc-search-title]").textContent}: ${mark ? `${mark.left.toFixed(0)}-${mark.right.toFixed(0)} outside ${line.left.toFixed(0)}-${line.right.toFixed(0)}` : "no mark"}`;
  }));
  for (const width of [1100, 300]) {
    await docs.page.setViewportSize({ width, height: width === 300 ? 300 : 760 });
    const cut = await readUntil(matchesShown, (rows) => rows.length > 0 && rows.every((r) => r === ""));
    check(cut.length > 0 && cut.every((r) => r === ""), `at ${width} px every result shows its matched word whole (${cut.filter(Boolean).join("; ") || `${cut.length} results`})`);
    if (width === 300) await docs.page.screenshot({ path: join(artefacts, "documentation_search_narrow.png") });
  }
  await docs.page.setViewportSize({ width: 1100, height: 760 });
  await field.press("Enter");
  await docs.page.getByTestId("doc-search-count").getByText(/^1 of \d+ results?$/).waitFor({ timeout: kActionMs });
  const marks = content.getByTestId("doc-highlight");
  await marks.first().waitFor({ timeout: kActionMs });
  const background = await marks.first().evaluate((m) => getComputedStyle(m).backgroundColor);
  check(background === "rgba(255, 213, 79, 0.3)", `the searched word is highlighted on the page (${background})`);
  await docs.page.screenshot({ path: join(artefacts, "documentation_search.png") });
  await field.press("Escape");
  check(await results.count() === 0, "Escape closes the results");
  check(docs.problems.length === 0, `no errors on the documentation page (${docs.problems.join(" | ")})`);
} catch (error) {
  check(false, `browser run: ${error}`);
} finally {
  await closeRun(browser, [bridge], root);
}
finishChecks();
