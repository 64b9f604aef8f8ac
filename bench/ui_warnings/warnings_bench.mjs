// computeWarnings of the pages on a big show, timed in headless Chromium: 2,000 cues on 300
// pages with every kind of warning present (repeated and out-of-order numbers, OSC messages
// without a destination, linked groups with clashing timer commands, cues covering others).
// Target: under 20 ms, so that a check in an idle period never costs a frame of its own.
//
//   node bench/ui_warnings/warnings_bench.mjs [--cues N] [--pages N] [--runs N]
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";

const uiDir = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "ui");
const require = createRequire(join(uiDir, "package.json"));
const esbuild = require("esbuild");
const { chromium } = require("playwright-core");
const { launchChromium } = await import(join(uiDir, "e2e", "chromium_launch.mjs"));

const { values } = parseArgs({
  options: {
    cues: { type: "string", default: "2000" },
    pages: { type: "string", default: "300" },
    runs: { type: "string", default: "60" },
  },
});
const [cueCount, pageCount, runs] = [Number(values.cues), Number(values.pages), Number(values.runs)];

// The detectors as the pages run them, bundled into one script that sets a global.
const script = esbuild.buildSync({
  stdin: {
    contents: 'export { computeWarnings } from "./computeWarnings"; export { ALL_WARNING_TYPES } from "./warningTypes";',
    resolveDir: join(uiDir, "features", "warnings"),
    loader: "ts",
  },
  bundle: true, format: "iife", globalName: "warningsUnderTest", platform: "browser", write: false,
}).outputFiles[0].text;

// The show, built in the page from a seeded generator so that every run times the same cues.
function makeShow(cueCount, pageCount) {
  let seed = 33;
  const random = () => {  // mulberry32
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const categories = ["lx", "sq", "av", "sm"];
  const timers = ["00000000-0000-4000-8000-000000000001", "timer-2", "timer-3"];
  const commands = ["start", "pause", "reset", "record"];
  const cues = [];
  for (let i = 0; i < cueCount; i++) {
    const page = 1 + Math.floor((i * pageCount) / cueCount);
    const extensions = [];
    if (random() < 0.2) extensions.push({ osc: { sendString: "/go", networkDestinationId: random() < 0.3 ? null : "dest-1" } });
    if (random() < 0.4) extensions.push({ timer: { command: commands[Math.floor(random() * 4)], displayTime: null, timerId: timers[Math.floor(random() * 3)] } });
    if (random() < 0.2) extensions.push({ flag: { flagged: true, note: null } });
    // Numbers rise with the cues, but some repeat an earlier cue's and some jump.
    const roll = random();
    const number = roll < 0.03 && i >= 7 ? cues[i - 7].cueNumber
      : roll < 0.08 ? String(Math.floor(random() * cueCount))
      : `${Math.floor(i / 3) + 1}.${i % 3}${roll > 0.9 ? "A" : ""}`;
    cues.push({
      id: `cue-${i}`,
      cueNumber: number,
      cueCategory: categories[i % 4],
      cueNotes: null,
      cueDescription: "",
      cuePosition: { page, x: Math.floor(random() * 560), y: Math.floor(random() * 842) },
      // One cue in six fires with the one before it.
      cueDestination: i > 0 && random() < 0.17 ? { cueId: `cue-${i - 1}` } : null,
      cueExtensions: extensions,
      ignoredWarningTypes: random() < 0.05 ? ["obscuredCue"] : [],
      cueDestinationShape: "none",
      cueDestinationStrikethrough: false,
    });
  }
  return { cues, pageWidths: Array.from({ length: pageCount }, () => 595) };
}

const browser = await launchChromium(chromium);
try {
  const page = await browser.newPage();
  await page.setContent("<!doctype html><title>computeWarnings</title>");
  await page.addScriptTag({ content: script });
  const result = await page.evaluate(
    ({ makeShowSource, cueCount, pageCount, runs }) => {
      const { computeWarnings, ALL_WARNING_TYPES } = globalThis.warningsUnderTest;
      const { cues, pageWidths } = new Function(`return (${makeShowSource})`)()(cueCount, pageCount);
      const check = () => computeWarnings(cues, false, 1, pageWidths, ALL_WARNING_TYPES);
      for (let i = 0; i < 5; i++) check();  // warm the code up as a page in use has
      const times = [];
      let warnings = {};
      for (let i = 0; i < runs; i++) {
        const start = performance.now();
        warnings = check();
        times.push(performance.now() - start);
      }
      const independent = performance.now();
      computeWarnings(cues, true, 1, pageWidths, ALL_WARNING_TYPES);
      const independentMs = performance.now() - independent;
      times.sort((a, b) => a - b);
      const byType = {};
      for (const w of Object.values(warnings)) byType[w.warningType] = (byType[w.warningType] ?? 0) + 1;
      return {
        median: times[Math.floor(times.length / 2)],
        p95: times[Math.min(times.length - 1, Math.floor(times.length * 0.95))],
        max: times[times.length - 1],
        independentMs,
        byType,
      };
    },
    { makeShowSource: makeShow.toString(), cueCount, pageCount, runs },
  );
  const ms = (value) => `${value.toFixed(2)} ms`;
  console.log(`computeWarnings, ${cueCount} cues on ${pageCount} pages, ${runs} runs in headless Chromium:`);
  console.log(`  median ${ms(result.median)}, p95 ${ms(result.p95)}, max ${ms(result.max)} (target: under 20 ms)`);
  console.log(`  with independent numbering: ${ms(result.independentMs)} (one run)`);
  console.log(`  warnings found: ${JSON.stringify(result.byType)}`);
  // Every detector must have had something to find, or the figure would time an easy show.
  const missing = ["duplicateCueNumber", "unassignedOscDestination", "cueNumberOutOfOrder", "incompatibleLinkedCueExtensions", "obscuredCue"]
    .filter((type) => !result.byType[type]);
  if (missing.length > 0) {
    console.error(`the generated show gives no ${missing.join(", ")} warnings`);
    process.exitCode = 1;
  }
} finally {
  await browser.close();
}
