// What the document window's browser benchmarks share: the page tools from ui/ (Playwright, pdf-lib
// and the test bridge), their command-line options (the bridge, the program and the show template
// every one of them takes, beside its own sizes) and the statistics they print.
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";

const ui = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "ui");
const require = createRequire(join(ui, "package.json"));
export const { chromium } = require("playwright-core");
export const { PDFDocument, StandardFonts } = require("pdf-lib");
export const { cueRecord, openBridgedPage, openShowWindow, startBridge } = await import(join(ui, "e2e", "test_bridge.mjs"));
export const { kActionMs, kPageLoadMs } = await import(join(ui, "e2e", "waits.mjs"));
export const { launchChromium } = await import(join(ui, "e2e", "chromium_launch.mjs"));

/** The options: --bridge, --wrenfold and --template, and `sizes` ({name: default}) as text. */
export function benchOptions(sizes) {
  const options = { bridge: { type: "string" }, wrenfold: { type: "string" }, template: { type: "string" } };
  for (const [name, fallback] of Object.entries(sizes)) options[name] = { type: "string", default: String(fallback) };
  return parseArgs({ options }).values;
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Whether the page draws an animation frame within `ms`.
const drawsFrame = (page, ms) =>
  Promise.race([page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r(true)))), sleep(ms).then(() => false)]).catch(() => false);

/**
 * An in-page measurement paced by animation frames (`measure()`, a page.evaluate). Once a
 * renderer on a starved machine stopped drawing frames, and its measurement held the whole run
 * until ctest's backstop. Here, whenever the page draws no frame for 5 s, a screenshot asks it to
 * draw one (said on the log, as it shows in that window's figures); a page that draws none
 * for `limitMs` fails the benchmark, saying so.
 */
export async function framePaced(page, what, measure, limitMs = 180000) {
  let settled = false;
  const result = measure().finally(() => (settled = true));
  const watch = (async () => {
    let stalledSince = null;
    while (!settled) {
      await sleep(5000);
      if (settled || (await drawsFrame(page, 5000))) {
        stalledSince = null;
        continue;
      }
      stalledSince ??= Date.now() - 5000;
      if (Date.now() - stalledSince >= limitMs) throw new Error(`${what}: the page drew no animation frame for ${limitMs / 1000} s`);
      console.log(`${what}: no animation frame for 5 s; a screenshot asks the page to draw one`);
      await page.screenshot({ timeout: 10000 }).catch(() => undefined);
    }
  })();
  return Promise.race([result, watch.then(() => result)]);
}
// The nearest-rank quantile: the smallest sample that at least q of the samples do not exceed
// (p99 of 100 samples is the 99th, not the largest).
export const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil(q * sorted.length) - 1))];
};

/** A script of `pages` A4 pages, each with `lines` lines of text from `line(page, n)` 22 pt apart. */
export async function linedScriptPdf(pages, lines, line) {
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.TimesRoman);
  for (let p = 1; p <= pages; p += 1) {
    const page = pdf.addPage([595.28, 841.89]);
    for (let n = 1; n <= lines; n += 1) page.drawText(line(p, n), { x: 72, y: 802 - n * 22, size: 11, font });
  }
  return Buffer.from(await pdf.save());
}
