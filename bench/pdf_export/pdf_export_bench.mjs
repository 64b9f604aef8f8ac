// The PDF export's writer (the code the export worker runs) on a long script with many cues, in
// pages per second of the exported document, for the landscape and separate-page layouts, with
// Western notes and (landscape) with Cyrillic and Chinese notes, which take the fallback font;
// against pdftocairo rewriting the same script through cairo (a floor, not a peer: it draws no
// cues, it only renders the pages).
//
//   node pdf_export_bench.mjs [--pages 300] [--cues 2000] [--runs 3]
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";

const here = dirname(fileURLToPath(import.meta.url));
const ui = join(here, "..", "..", "ui");
const require = createRequire(join(ui, "package.json"));
const { PDFDocument, StandardFonts } = require("pdf-lib");
const esbuild = require("esbuild");

const { values: opt } = parseArgs({
  options: { pages: { type: "string", default: "300" }, cues: { type: "string", default: "2000" }, runs: { type: "string", default: "3" } },
});
const PAGES = Number(opt.pages), CUES = Number(opt.cues), RUNS = Number(opt.runs);
const root = mkdtempSync(join(tmpdir(), "wrenfold-bench-pdf-export-"));

const writerFile = join(root, "writer.cjs");
writeFileSync(writerFile, esbuild.buildSync({
  entryPoints: [join(ui, "features", "exports", "pdfExport", "pdfExportWriter.ts")],
  bundle: true, format: "cjs", platform: "node", write: false, logLevel: "silent",
}).outputFiles[0].text);
const { writeExportPdf } = require(writerFile);
// The fonts the pages pack, from the Debian packages they are built from (ui/build/systemFonts.ts).
const FONT_FILES = { regular: "dejavu/DejaVuSans.ttf", bold: "dejavu/DejaVuSans-Bold.ttf", fallback: "droid/DroidSansFallbackFull.ttf" };
const fontSource = async (role) => new Uint8Array(readFileSync(join("/usr/share/fonts/truetype", FONT_FILES[role])));

// A script of text pages, as a word processor would write one.
const pdf = await PDFDocument.create();
const font = await pdf.embedFont(StandardFonts.TimesRoman);
for (let p = 1; p <= PAGES; p += 1) {
  const page = pdf.addPage([612, 792]);
  for (let line = 0; line < 40; line += 1) page.drawText(`ROMEO. Line ${line + 1} of page ${p}, spoken as the cue comes.`, { x: 72, y: 740 - 16 * line, size: 11, font });
}
const script = await pdf.save();
const scriptFile = join(root, "script.pdf");
writeFileSync(scriptFile, script);

const categories = ["#2196f3", "#ff9800", "#9c27b0", "#4caf50"].map((color, i) => ({
  id: `cat-${i}`, fullName: `Category ${i}`, shortHand: ["LX", "SND", "AV", "SM"][i], color,
  settings: { arrowsHidden: false, hidePageLabel: false, notesHidden: false, pageLabelNumber: true, pageLabelCategory: true },
  defaultCueExtensions: [], visibility: "visible", visible: true,
}));
const cues = Array.from({ length: CUES }, (_, i) => {
  const page = 1 + Math.floor((i * PAGES) / CUES);
  const slot = i % 7;
  const destinationPage = i % 25 === 0 ? Math.min(PAGES, page + 1) : page;
  return {
    id: `0190a1b2-0000-7000-8000-${String(i).padStart(12, "0")}`, cueNumber: String(i + 1), cueCategory: `cat-${i % 4}`,
    cueNotes: i % 3 ? `Fade to state ${i}` : null, cueDescription: "", cuePosition: { x: 20, y: 700 - 90 * slot, page },
    cueDestination: { pagePosition: { x: 120, y: 690 - 90 * slot, page: destinationPage }, highlightPosition: i % 5 === 0 ? { x: 300, y: 680 - 90 * slot, page: destinationPage } : null },
    cueDestinationShape: i % 6 === 0 ? "circle" : "none", cueDestinationStrikethrough: false, cueExtensions: [], ignoredWarningTypes: [],
  };
});

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
function timed(run) {
  const times = [];
  return (async () => {
    for (let i = 0; i < RUNS; i += 1) {
      const start = performance.now();
      await run();
      times.push((performance.now() - start) / 1000);
    }
    return median(times);
  })();
}

const worldCues = cues.map((cue, i) => ({ ...cue, cueNotes: cue.cueNotes && (i % 2 ? `Свет на сцене ${i}` : `舞台灯光 ${i}`) }));
const results = {};
for (const [name, layout, shown] of [["landscapePages", "landscapePages", cues], ["seperatePageEven", "seperatePageEven", cues], ["landscape, world", "landscapePages", worldCues]]) {
  let pages = 0;
  const seconds = await timed(async () => {
    const out = await writeExportPdf(script, {
      layout, generateTitlePage: true, documentName: "Bench",
      layers: { cues: shown, categories, includeOnlyVisibleCues: true, cueScale: 1, cueDestinationScale: 1 },
    }, fontSource);
    pages = (await PDFDocument.load(out)).getPageCount();
  });
  results[name] = { pages, seconds, pagesPerSecond: pages / seconds };
}
const cairoSeconds = await timed(async () => execFileSync("pdftocairo", ["-pdf", scriptFile, join(root, "cairo.pdf")]));
results.pdftocairo = { pages: PAGES, seconds: cairoSeconds, pagesPerSecond: PAGES / cairoSeconds };

console.log(`PDF export of a ${PAGES}-page script with ${CUES} cues (median of ${RUNS} runs)`);
for (const [name, r] of Object.entries(results))
  console.log(`${name.padEnd(18)} ${String(r.pages).padStart(5)} pages  ${r.seconds.toFixed(3)} s  ${r.pagesPerSecond.toFixed(1)} pages/s`);
rmSync(root, { recursive: true, force: true });
