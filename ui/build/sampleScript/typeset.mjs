// Typesets the sample script (a public-domain play text) into the PDF the document window shows
// while a show has no script of its own:  node build/sampleScript/typeset.mjs OUT.pdf
// Lines: "# " a heading, "@ " a centred note, "! " a stage direction, a name in capitals ending
// in "." a speaker, "=" a page break, anything else verse.
import { readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { PDFDocument, StandardFonts, rgb } from "pdf-lib";

const here = dirname(fileURLToPath(import.meta.url));
const A4 = [595.28, 841.89];
const MARGIN = 72;
const LEADING = 22;

export async function typesetSampleScript(text) {
  const pdf = await PDFDocument.create();
  pdf.setTitle("Romeo and Juliet");
  pdf.setAuthor("William Shakespeare");
  // A fixed date keeps the file the same from build to build.
  pdf.setCreationDate(new Date(Date.UTC(2020, 0, 1)));
  pdf.setModificationDate(new Date(Date.UTC(2020, 0, 1)));
  const roman = await pdf.embedFont(StandardFonts.TimesRoman);
  const bold = await pdf.embedFont(StandardFonts.TimesRomanBold);
  const italic = await pdf.embedFont(StandardFonts.TimesRomanItalic);
  let page = null;
  let y = 0;
  const newPage = () => {
    page = pdf.addPage(A4);
    y = A4[1] - MARGIN;
  };
  const draw = (line, font, size, x) => {
    if (!page || y < MARGIN) newPage();
    page.drawText(line, { x, y, size, font, color: rgb(0, 0, 0) });
    y -= LEADING;
  };
  for (const raw of text.split("\n")) {
    const line = raw.trimEnd();
    if (line === "") continue;
    if (line === "=") {
      newPage();
      continue;
    }
    if (line.startsWith("# ")) {
      const size = 16;
      const heading = line.slice(2);
      draw(heading, bold, size, (A4[0] - bold.widthOfTextAtSize(heading, size)) / 2);
      y -= LEADING / 2;
    } else if (line.startsWith("@ ")) {
      const note = line.slice(2);
      draw(note, italic, 12, (A4[0] - italic.widthOfTextAtSize(note, 12)) / 2);
    } else if (line.startsWith("! ")) draw(line.slice(2), italic, 12, MARGIN + 60);
    else if (/^[A-Z][A-Z ]+\.$/.test(line)) draw(line, bold, 12, MARGIN);
    else draw(line, roman, 12, MARGIN + 24);
  }
  return pdf.save({ useObjectStreams: false });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const out = process.argv[2] ?? join(here, "..", "..", "assets", "Romeo and Juliet.pdf");
  writeFileSync(out, await typesetSampleScript(readFileSync(join(here, "romeo-and-juliet.txt"), "utf8")));
}
