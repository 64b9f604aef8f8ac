// Writes the exported script with pdf-lib: the source pages copied (or turned upright onto the
// left half of a landscape page), blank cue sheets and the title page, each with its export
// layer drawn as vector shapes and text. The text is set in the export's own fonts
// (exportFonts.ts), embedded as subsets of the characters used.
import {
  beginText, clip, concatTransformationMatrix, degrees, endPath, endText, moveText, PDFArray, PDFDict, PDFDocument, PDFName,
  PDFNumber, PDFRef, PDFStream, popGraphicsState, pushGraphicsState, rectangle, rgb, setFontAndSize, setTextRenderingMode,
  showText, TextRenderingMode, type PDFFont, type PDFObject, type PDFPage,
} from "pdf-lib";
import { loadExportFonts, type ExportFonts, type FontRole, type FontSource } from "./exportFonts";
import { effectiveTitlePage, outputPages, sourcePage, type OutputPage, type PrintWithCues, type SourcePage } from "./exportLayout";
import { exportedTexts, exportLayerBuilder, isEmptyLayer, type ExportLayer, type LayerInputs, type LinkTabShape } from "./exportLayer";
import { POINT_TO_PIXEL } from "../../documentWindow/geometry";
import { roundedRectPath } from "./layerPaths";

export interface PdfExportRequest {
  layout: PrintWithCues;
  generateTitlePage: boolean;
  // The heading of the title page.
  documentName: string;
  layers: Omit<LayerInputs, "layout" | "titlePage" | "pages">;
}

// Reported before each output page: the step (from 1), the step total and the source page
// index (from 0; -1 for the title page).
export type ExportProgress = (step: number, total: number, page: number) => void | Promise<void>;

export const ENCRYPTED_PDF_TEXT = "This script PDF is encrypted, so its pages cannot be copied. Remove its password protection and import it again.";
export const DAMAGED_PDF_TEXT = "This script PDF is damaged and cannot be exported";

// The script could not be read: the export ends with this text and writes nothing.
export class PdfExportError extends Error {}

async function loadSource(bytes: Uint8Array): Promise<PDFDocument> {
  let pdf: PDFDocument;
  try {
    pdf = await PDFDocument.load(bytes, { updateMetadata: false, ignoreEncryption: true });
  } catch (error) {
    throw new PdfExportError(`${DAMAGED_PDF_TEXT}: ${error instanceof Error ? error.message : String(error)}`);
  }
  // Encrypted page content cannot be copied as it is.
  if (pdf.isEncrypted) throw new PdfExportError(ENCRYPTED_PDF_TEXT);
  if (pdf.getPageCount() === 0) throw new PdfExportError(`${DAMAGED_PDF_TEXT}: it has no pages`);
  return pdf;
}

export function sourcePagesOf(pdf: PDFDocument): SourcePage[] {
  return pdf.getPages().map((page) => {
    const box = (b: { x: number; y: number; width: number; height: number }) => ({ left: b.x, bottom: b.y, right: b.x + b.width, top: b.y + b.height });
    return sourcePage(box(page.getMediaBox()), box(page.getCropBox()), page.getRotation().angle);
  });
}

type Matrix = [number, number, number, number, number, number];
const multiply = (m: Matrix, n: Matrix): Matrix => [
  m[0] * n[0] + m[1] * n[2], m[0] * n[1] + m[1] * n[3],
  m[2] * n[0] + m[3] * n[2], m[2] * n[1] + m[3] * n[3],
  m[4] * n[0] + m[5] * n[2] + n[4], m[4] * n[1] + m[5] * n[3] + n[5],
];
const invert = ([a, b, c, d, e, f]: Matrix): Matrix => {
  const det = a * d - b * c;
  return [d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det];
};

// Page space of a source page to its upright display space (origin at the display box's
// bottom-left corner): the turn a reader applies for the page's rotation.
export function uprightMatrix(page: SourcePage): Matrix {
  const w = page.box.right - page.box.left;
  const h = page.box.top - page.box.bottom;
  const turn: Matrix[] = [[1, 0, 0, 1, 0, 0], [0, -1, 1, 0, 0, w], [-1, 0, 0, -1, w, h], [0, 1, -1, 0, h, 0]];
  return multiply([1, 0, 0, 1, -page.box.left, -page.box.bottom], turn[page.quarterTurns]);
}

const apply = (m: Matrix, x: number, y: number): [number, number] => [m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]];

function numbers(array: PDFArray): number[] | null {
  const out: number[] = [];
  for (let i = 0; i < array.size(); i += 1) {
    const v = array.get(i);
    if (!(v instanceof PDFNumber)) return null;
    out.push(v.asNumber());
  }
  return out;
}

// Annotations of a page turned upright with it: their point lists move with the page, their
// rectangles are made whole again, and their appearances turn so that they still face the reader.
const POINT_KEYS = ["Rect", "L", "QuadPoints", "Vertices", "CL"];
function turnAnnotations(pdf: PDFDocument, page: PDFPage, m: Matrix): void {
  const annots = page.node.Annots();
  if (!annots) return;
  const turned = new Set<PDFObject>();
  const linear: Matrix = [m[0], m[1], m[2], m[3], 0, 0];
  const turnPoints = (dict: PDFDict, key: string, array: PDFArray, isRect: boolean) => {
    const values = numbers(array);
    if (!values || values.length % 2 !== 0) return;
    const points: number[] = [];
    for (let i = 0; i < values.length; i += 2) points.push(...apply(m, values[i], values[i + 1]));
    const out = isRect
      ? [Math.min(points[0], points[2]), Math.min(points[1], points[3]), Math.max(points[0], points[2]), Math.max(points[1], points[3])]
      : points;
    dict.set(PDFName.of(key), pdf.context.obj(out));
  };
  const turnAppearance = (value: PDFObject | undefined) => {
    const stream = value instanceof PDFRef ? pdf.context.lookup(value) : value;
    if (!stream || turned.has(stream)) return;
    turned.add(stream);
    if (stream instanceof PDFStream) {
      const old = stream.dict.lookupMaybe(PDFName.of("Matrix"), PDFArray);
      const current = (old && numbers(old)) as Matrix | null;
      stream.dict.set(PDFName.of("Matrix"), pdf.context.obj(multiply(current && current.length === 6 ? current : [1, 0, 0, 1, 0, 0], linear)));
    } else if (stream instanceof PDFDict) {
      for (const [, state] of stream.entries()) turnAppearance(state);
    }
  };
  for (let i = 0; i < annots.size(); i += 1) {
    const annot = annots.lookupMaybe(i, PDFDict);
    if (!annot) continue;
    for (const key of POINT_KEYS) {
      const array = annot.lookupMaybe(PDFName.of(key), PDFArray);
      if (array) turnPoints(annot, key, array, key === "Rect");
    }
    const ink = annot.lookupMaybe(PDFName.of("InkList"), PDFArray);
    if (ink)
      for (let j = 0; j < ink.size(); j += 1) {
        const stroke = ink.lookupMaybe(j, PDFArray);
        const values = stroke && numbers(stroke);
        if (!values) continue;
        const points: number[] = [];
        for (let k = 0; k + 1 < values.length; k += 2) points.push(...apply(m, values[k], values[k + 1]));
        ink.set(j, pdf.context.obj(points));
      }
    const appearances = annot.lookupMaybe(PDFName.of("AP"), PDFDict);
    if (appearances) for (const [, value] of appearances.entries()) turnAppearance(value);
  }
}

// Keeps whatever the page's own content leaves in its graphics state away from the layer.
function isolateContent(pdf: PDFDocument, page: PDFPage, before: string): void {
  const stream = (text: string) => pdf.context.register(pdf.context.stream(text));
  page.node.normalize();
  page.node.wrapContentStreams(stream(`q ${before}\n`), stream("\nQ\n"));
}

// The source page (already copied into the output) turned upright onto the left half of a page
// twice its display width.
function layOutLandscape(pdf: PDFDocument, page: PDFPage, source: SourcePage): void {
  const m = uprightMatrix(source);
  isolateContent(pdf, page, `0 0 ${source.width} ${source.height} re W n ${m.join(" ")} cm`);
  turnAnnotations(pdf, page, m);
  for (const key of ["CropBox", "BleedBox", "TrimBox", "ArtBox"]) page.node.delete(PDFName.of(key));
  page.setMediaBox(0, 0, 2 * source.width, source.height);
  page.setRotation(degrees(0));
}

function colourOf(text: string): { color: ReturnType<typeof rgb>; opacity: number } {
  const hex = /^#([0-9a-f]{3,8})$/i.exec(text.trim())?.[1];
  const full = hex && (hex.length === 3 || hex.length === 4) ? [...hex].map((c) => c + c).join("") : hex;
  if (!full || (full.length !== 6 && full.length !== 8)) return { color: rgb(0.5, 0.5, 0.5), opacity: 1 };
  const byte = (i: number) => parseInt(full.slice(i, i + 2), 16) / 255;
  return { color: rgb(byte(0), byte(2), byte(4)), opacity: full.length === 8 ? byte(6) : 1 };
}

// The embedded fonts by role (the fallbacks only when the text needs them) and the measures.
interface Fonts {
  pdf: Record<FontRole, PDFFont | null>;
  measure: ExportFonts;
}

// Text set piece by piece, each in the font that has its characters, from `x` on the baseline `y`.
function drawPieces(page: PDFPage, text: string, at: { x: number; y: number; size: number; bold: boolean; color: ReturnType<typeof rgb>; opacity?: number }, fonts: Fonts): void {
  let x = at.x;
  for (const piece of fonts.measure.pieces(text, at.bold)) {
    const font = fonts.pdf[piece.role]!;
    page.drawText(piece.text, { x, y: at.y, size: at.size, font, color: at.color, opacity: at.opacity });
    x += fonts.measure.width(piece.text, at.size, piece.role === "bold");
  }
}

// What the preview's tooltip says, as text a reader finds and copies but does not see (render
// mode 3), squeezed into the tab so that it never runs into the body's own words.
function invisibleLabel(page: PDFPage, tab: LinkTabShape, offsetX: number, height: number, fonts: Fonts): void {
  const F = POINT_TO_PIXEL;
  const size = Math.min(tab.height / F / 2, tab.width / F / Math.max(0.01, fonts.measure.width(tab.label, 1, false)));
  let x = offsetX + tab.x / F;
  for (const piece of fonts.measure.pieces(tab.label, false)) {
    const font = fonts.pdf[piece.role]!;
    const key = page.node.newFontDictionary(font.name, font.ref);
    // The rendering mode outlives the text object: the saved state keeps it from later text.
    page.pushOperators(
      pushGraphicsState(), beginText(), setFontAndSize(key, size), setTextRenderingMode(TextRenderingMode.Invisible),
      moveText(x, height - (tab.y + tab.height / 2) / F), showText(font.encodeText(piece.text)), endText(), popGraphicsState(),
    );
    x += fonts.measure.width(piece.text, size, false);
  }
}

// One layer on the page, `offsetX` points from the display space's left edge, clipped to its
// page; `toPage` maps display space to the page's own space (turned pages).
function drawLayer(page: PDFPage, layer: ExportLayer, offsetX: number, height: number, toPage: Matrix | null, fonts: Fonts): void {
  const F = POINT_TO_PIXEL;
  page.pushOperators(pushGraphicsState());
  if (toPage) page.pushOperators(concatTransformationMatrix(...toPage));
  page.pushOperators(rectangle(offsetX, 0, layer.width / F, layer.height / F), clip(), endPath());
  const inPixels = { x: offsetX, y: height, scale: 1 / F };
  const text = (run: ExportLayer["bodies"][number]["texts"][number]) => {
    const { color, opacity } = colourOf(run.colour);
    drawPieces(page, run.text, { x: offsetX + run.x / F, y: height - run.y / F, size: run.size / F, bold: run.bold, color, opacity }, fonts);
  };
  for (const arrow of layer.arrows) {
    const { color, opacity } = colourOf(arrow.colour);
    page.drawSvgPath(arrow.d, { ...inPixels, borderColor: color, borderOpacity: opacity, borderWidth: arrow.width });
  }
  for (const mark of layer.highlights) {
    const { color } = colourOf(mark.colour);
    if (mark.kind === "line") page.drawSvgPath(roundedRectPath(mark.x - 1, mark.y, 2, mark.height, 0), { ...inPixels, color });
    else
      page.drawSvgPath(roundedRectPath(mark.x + 1, mark.y + 1, mark.width - 2, mark.height - 2, 0), {
        ...inPixels, color, opacity: 0.5, borderColor: color, borderOpacity: 1, borderWidth: 2,
      });
  }
  for (const body of layer.bodies) {
    const { color, opacity } = colourOf(body.fill);
    page.drawSvgPath(roundedRectPath(body.x, body.y, body.width, body.height, body.radius), { ...inPixels, color, opacity });
    const tab = body.tab;
    if (tab) {
      page.drawSvgPath(roundedRectPath(tab.x, tab.y, tab.width, tab.height, tab.radius, 0), { ...inPixels, color, opacity });
      invisibleLabel(page, tab, offsetX, height, fonts);
    }
    body.texts.forEach(text);
  }
  for (const label of layer.labels) {
    if (label.circle) {
      const { color } = colourOf(label.circle.colour);
      page.drawEllipse({
        x: offsetX + label.circle.cx / F, y: height - label.circle.cy / F, xScale: label.circle.rx / F, yScale: label.circle.ry / F,
        borderColor: color, borderWidth: label.circle.width / F,
      });
    }
    label.texts.forEach(text);
    for (const strike of label.strikes) {
      const { color } = colourOf(strike.colour);
      page.drawLine({ start: { x: offsetX + strike.x1 / F, y: height - strike.y / F }, end: { x: offsetX + strike.x2 / F, y: height - strike.y / F }, thickness: strike.width / F, color });
    }
  }
  page.pushOperators(popGraphicsState());
}

function drawTitlePage(page: PDFPage, name: string, fonts: Fonts): void {
  const { width, height } = page.getSize();
  const { measure } = fonts;
  const heading = measure.clean(name);
  const size = Math.min(28, (width * 0.8) / Math.max(1, measure.width(heading, 1, true)));
  drawPieces(page, heading, { x: (width - measure.width(heading, size, true)) / 2, y: height / 2 - size / 3, size, bold: true, color: rgb(0, 0, 0) }, fonts);
  const footer = "Cues Generated by Wrenfold";
  drawPieces(page, footer, { x: (width - measure.width(footer, 12, false)) / 2, y: 48, size: 12, bold: false, color: rgb(0, 0, 0) }, fonts);
}

async function embedFonts(out: PDFDocument, measure: ExportFonts): Promise<Fonts> {
  out.registerFontkit(measure.fontkit as Parameters<PDFDocument["registerFontkit"]>[0]);
  const embed = (bytes: Uint8Array | null) => (bytes ? out.embedFont(bytes, { subset: true }) : Promise.resolve(null));
  const [regular, bold, fallback, hangul] = await Promise.all([
    embed(measure.bytes.regular), embed(measure.bytes.bold), embed(measure.bytes.fallback), embed(measure.bytes.hangul),
  ]);
  return { pdf: { regular, bold, fallback, hangul }, measure };
}

// The exported document's bytes; "none" hands the source back untouched. `fontSource` gives the
// bytes of the export's fonts.
export async function writeExportPdf(bytes: Uint8Array, request: PdfExportRequest, fontSource: FontSource, progress: ExportProgress = () => undefined): Promise<Uint8Array> {
  if (request.layout === "none") return bytes;
  const source = await loadSource(bytes);
  const pages = sourcePagesOf(source);
  const titlePage = effectiveTitlePage(request.layout, request.generateTitlePage);
  const plan: OutputPage[] = outputPages(request.layout, titlePage, pages);
  const metrics = await loadExportFonts(fontSource, [...exportedTexts(request.layers, titlePage ? request.documentName : ""), "Fires with "]);
  const layerOf = exportLayerBuilder(
    { ...request.layers, layout: request.layout, titlePage, pages: pages.map(({ width, height }) => ({ width, height })) },
    metrics,
  );
  const out = await PDFDocument.create({ updateMetadata: false });
  const fonts = await embedFonts(out, metrics);
  // One copy for all pages, so that resources shared by the pages are written once.
  const copied = await out.copyPages(source, plan.flatMap((p) => (p.kind === "script" || p.kind === "landscape" ? [p.source] : [])));
  let next = 0;
  for (const [i, item] of plan.entries()) {
    await progress(i + 1, plan.length, item.kind === "title" ? -1 : item.source);
    if (item.kind === "title") {
      drawTitlePage(out.addPage([item.width, item.height]), request.documentName, fonts);
      continue;
    }
    const from = pages[item.source];
    let page: PDFPage;
    let toPage: Matrix | null = null;
    if (item.kind === "cueSheet") page = out.addPage([item.width, item.height]);
    else {
      page = out.addPage(copied[next++]);
      if (item.kind === "landscape") layOutLandscape(out, page, from);
      else {
        isolateContent(out, page, "");
        if (from.quarterTurns !== 0 || from.box.left !== 0 || from.box.bottom !== 0) toPage = invert(uprightMatrix(from));
      }
    }
    for (const placed of item.layers) {
      const layer = layerOf(placed.layer);
      if (!isEmptyLayer(layer)) drawLayer(page, layer, placed.offsetX, item.height, toPage, fonts);
    }
  }
  return out.save({ useObjectStreams: true });
}
