// What one export layer draws: the arrows, cue bodies, highlights and page labels of a script
// page or of its cue sheet, as plain shapes in the page's unzoomed pixels (points × 1123/842,
// y down from the top edge). The preview draws these shapes as SVG and the export writes the very
// same shapes into the PDF, so the two cannot drift apart.
import { cueArrowPlan, groupDisplayColor, groupShowsLabelOrArrow } from "../../cues/cueRelations";
import { linkedGroupClosure } from "../../cues/linkGroups";
import { isCueLink, isPageDestination, type CueState, type VisibleCueCategory } from "../../cues/cueTypes";
import { arrowPath, arrowSourcePoint, arrowTrunkFraction, cueBodyNotes, cueBodyPlacement, cueBodyTitle, labelPart, linkTrunkX, readableText } from "../../documentWindow/cueDrawing";
import { POINT_TO_PIXEL } from "../../documentWindow/geometry";
import { hasCueSheet, type PrintWithCues } from "./exportLayout";

// Widths of text in the export's fonts (exportFonts.ts), and the text with every character
// those fonts cannot write replaced.
export interface TextMetrics {
  width(text: string, size: number, bold: boolean): number;
  clean(text: string): string;
}

// The characters an export of these cues writes besides its fixed texts.
export function exportedTexts(input: { cues: readonly { cueNumber: string; cueNotes?: string | null }[]; categories: readonly { shortHand: string }[] }, documentName: string): string[] {
  return [documentName, ...input.cues.flatMap((cue) => [cue.cueNumber, cue.cueNotes ?? ""]), ...input.categories.map((c) => c.shortHand)];
}

export interface TextRun {
  text: string;
  x: number;
  // The baseline.
  y: number;
  size: number;
  bold: boolean;
  colour: string;
}

export interface ArrowShape {
  d: string;
  colour: string;
  width: number;
}
// The "Fires with" tab on the left edge of a body linked to another cue's body: rounded on its
// outer side, in the body's colour, named after the linked cue.
export interface LinkTabShape {
  x: number;
  y: number;
  width: number;
  height: number;
  radius: number;
  label: string;
}
export interface BodyShape {
  cueId: string;
  x: number;
  y: number;
  width: number;
  height: number;
  radius: number;
  fill: string;
  texts: TextRun[];
  tab: LinkTabShape | null;
}
export type HighlightShape =
  | { kind: "line"; x: number; y: number; height: number; colour: string }
  | { kind: "box"; x: number; y: number; width: number; height: number; colour: string };
export interface LabelShape {
  cueId: string;
  texts: TextRun[];
  circle: { cx: number; cy: number; rx: number; ry: number; width: number; colour: string } | null;
  strikes: { x1: number; x2: number; y: number; width: number; colour: string }[];
}

export interface ExportLayer {
  layer: number;
  // Pixels.
  width: number;
  height: number;
  arrows: ArrowShape[];
  bodies: BodyShape[];
  highlights: HighlightShape[];
  labels: LabelShape[];
}

export interface LayerInputs {
  cues: readonly CueState[];
  categories: readonly VisibleCueCategory[];
  includeOnlyVisibleCues: boolean;
  cueScale: number;
  cueDestinationScale: number;
  layout: PrintWithCues;
  titlePage: boolean;
  // Display sizes of the source pages, in points.
  pages: readonly { width: number; height: number }[];
}

// The space between a script page and its cue sheet that arrow trunks are measured across.
const SHEET_GAP = 5;
const BODY_FONT = 14;
const LINE_HEIGHT = 1.2;
// Where a line box puts the baseline, in ems from its top (the sans-serif font's ascent and
// descent of 0.905 and 0.212 em, centred in the line).
const baselineOf = (size: number) => ((LINE_HEIGHT - 1.117) / 2 + 0.905) * size;

export function isEmptyLayer(layer: ExportLayer): boolean {
  return layer.arrows.length + layer.bodies.length + layer.highlights.length + layer.labels.length === 0;
}

// Without "Follow Visibility Settings" every category counts as shown.
function categoriesInForce(inputs: LayerInputs): VisibleCueCategory[] {
  return inputs.includeOnlyVisibleCues ? [...inputs.categories] : inputs.categories.map((c) => ({ ...c, visibility: "visible", visible: true }));
}

function placeholder(id: string): VisibleCueCategory {
  return {
    id, fullName: `Cue category ${id}`, shortHand: "??", color: "#f44336",
    settings: { arrowsHidden: false, hidePageLabel: false, notesHidden: false, pageLabelNumber: true, pageLabelCategory: true },
    defaultCueExtensions: [], visibility: "visible", visible: true,
  };
}

// The document window's tab: 18 px left of the body's padding edge (inside its 4 px border),
// 55 % of the padding box high within 14 to 24 px, 14 / 20 as wide as high, centred on the body.
function linkTab(x: number, y: number, height: number, label: string, s: number): LinkTabShape {
  const tabHeight = Math.min(24, Math.max(14, 0.55 * (height - 2 * 4)));
  const tabWidth = (tabHeight * 14) / 20;
  return { x: x + (4 - 18) * s, y: y + ((height - tabHeight) / 2) * s, width: tabWidth * s, height: tabHeight * s, radius: 6 * s, label };
}

// The body of a cue on its cue sheet, laid out as the document window lays it out; `linked` is
// the cue it fires with, when its destination is another cue.
function bodyShape(cue: CueState, category: VisibleCueCategory, linked: { cue: CueState; category: VisibleCueCategory } | null, inputs: LayerInputs, metrics: TextMetrics): BodyShape {
  const page = inputs.pages[cue.cuePosition.page - 1];
  const s = inputs.cueScale;
  const title = metrics.clean(cueBodyTitle(cue, category));
  const notesText = cueBodyNotes(cue, category);
  const notes = notesText === null ? null : metrics.clean(notesText);
  const titleWidth = metrics.width(title, BODY_FONT, true);
  const notesWidth = notes === null ? 0 : metrics.width(notes, BODY_FONT, false);
  const shapeWidth = titleWidth + (notes === null ? 0 : 20 + notesWidth + 10) + 2 * 8 + 2 * 4;
  const shapeHeight = BODY_FONT * LINE_HEIGHT + 2 * 2 + 2 * 4;
  const { left, top } = cueBodyPlacement(cue.cuePosition, page.height, page.width * POINT_TO_PIXEL, shapeWidth + 6, s);
  const x = left + 3 * s;
  const y = top - ((shapeHeight + 6) / 2) * s + 3 * s;
  const textColour = readableText(category.color);
  const baseline = y + (4 + 2 + baselineOf(BODY_FONT)) * s;
  const texts: TextRun[] = [{ text: title, x: x + 12 * s, y: baseline, size: BODY_FONT * s, bold: true, colour: textColour }];
  if (notes !== null) texts.push({ text: notes, x: x + (12 + titleWidth + 20) * s, y: baseline, size: BODY_FONT * s, bold: false, colour: textColour });
  const tab = linked ? linkTab(x, y, shapeHeight, metrics.clean(`Fires with ${linked.category.shortHand}-${linked.cue.cueNumber}`), s) : null;
  return { cueId: cue.id, x, y, width: shapeWidth * s, height: shapeHeight * s, radius: 10 * s, fill: category.color, texts, tab };
}

// The page label of a destination point on its page, and the mark between it and its highlight.
function labelShape(cue: CueState, group: CueState[], categoryOf: (id: string) => VisibleCueCategory, inputs: LayerInputs, metrics: TextMetrics): LabelShape | null {
  if (!isPageDestination(cue.cueDestination)) return null;
  const parts = group.map((c) => labelPart(c, categoryOf(c.cueCategory))).filter((p) => p !== null);
  if (parts.length === 0) return null;
  const page = inputs.pages[cue.cueDestination.pagePosition.page - 1];
  const s = inputs.cueDestinationScale;
  const size = 16 * s;
  const px = cue.cueDestination.pagePosition.x * POINT_TO_PIXEL;
  const py = (page.height - cue.cueDestination.pagePosition.y) * POINT_TO_PIXEL;
  const left = px + 10 * s;
  const top = py - 20 * s;
  const baseline = top + baselineOf(size);
  const texts: TextRun[] = [];
  const strikes: LabelShape["strikes"] = [];
  let x = left;
  parts.forEach((part, i) => {
    const text = metrics.clean(`${i > 0 ? ", " : ""}${part.text}`);
    const width = metrics.width(text, size, true);
    texts.push({ text, x, y: baseline, size, bold: true, colour: part.color });
    if (cue.cueDestinationStrikethrough) strikes.push({ x1: x, x2: x + width, y: baseline - 0.3 * size, width: Math.max(2, 0.15 * size), colour: part.color });
    x += width;
  });
  const height = size * LINE_HEIGHT;
  const circle = cue.cueDestinationShape === "circle"
    ? { cx: (left + x) / 2, cy: top + height / 2, rx: (x - left) / 2 + 8 * s, ry: height / 2 + 4 * s, width: Math.max(1.5, 2 * s), colour: parts[0].color }
    : null;
  return { cueId: cue.id, texts, circle, strikes };
}

function highlightShape(cue: CueState, colour: string, pageHeight: number): HighlightShape | null {
  const d = cue.cueDestination;
  if (!isPageDestination(d) || !d.highlightPosition || d.highlightPosition.page !== d.pagePosition.page) return null;
  const a = { x: d.pagePosition.x * POINT_TO_PIXEL, y: (pageHeight - d.pagePosition.y) * POINT_TO_PIXEL };
  const b = { x: d.highlightPosition.x * POINT_TO_PIXEL, y: (pageHeight - d.highlightPosition.y) * POINT_TO_PIXEL };
  const y = Math.min(a.y, b.y);
  const height = Math.abs(a.y - b.y);
  if (Math.abs(d.pagePosition.x - d.highlightPosition.x) <= 0.5) return { kind: "line", x: a.x, y, height, colour };
  return { kind: "box", x: Math.min(a.x, b.x), y, width: Math.abs(a.x - b.x), height, colour };
}

// The layers of one export: what does not depend on the page is worked out once.
export function exportLayerBuilder(inputs: LayerInputs, metrics: TextMetrics): (layer: number) => ExportLayer {
  const labelsOnly = inputs.layout === "pageLabelsOnly";
  const categories = categoriesInForce(inputs);
  const byCategory = new Map(categories.map((c) => [c.id, c]));
  const categoryOf = (id: string) => byCategory.get(id) ?? placeholder(id);
  const cues = inputs.cues;
  const byId = new Map(cues.map((c) => [c.id, c]));
  // A body is drawn on the cue sheet of its page, when that page has one.
  const bodyDrawn = (cue: CueState) =>
    !labelsOnly && categoryOf(cue.cueCategory).visible && !!inputs.pages[cue.cuePosition.page - 1] && hasCueSheet(inputs.layout, inputs.titlePage, cue.cuePosition.page - 1);
  const bodies = new Map<string, BodyShape>();
  const linkedTo = (cue: CueState) => {
    const target = isCueLink(cue.cueDestination) ? byId.get(cue.cueDestination.cueId) : undefined;
    return target ? { cue: target, category: categoryOf(target.cueCategory) } : null;
  };
  const body = (cue: CueState) => {
    let shape = bodies.get(cue.id);
    if (!shape) bodies.set(cue.id, (shape = bodyShape(cue, categoryOf(cue.cueCategory), linkedTo(cue), inputs, metrics)));
    return shape;
  };
  const arrowed = labelsOnly ? [] : cues.filter(bodyDrawn).flatMap((cue) => {
    const plan = cueArrowPlan(cue, cues, categories);
    if (plan.kind === "none" || (plan.kind === "page" && categoryOf(cue.cueCategory).settings.arrowsHidden)) return [];
    const q = cue.cuePosition.page;
    return [{ cue, plan, from: Math.min(q, plan.destinationPage), to: Math.max(q, plan.destinationPage) }];
  });
  const onPage = new Map<number, CueState[]>();
  const destinedFor = new Map<number, CueState[]>();
  const push = (map: Map<number, CueState[]>, page: number, cue: CueState) => map.set(page, [...(map.get(page) ?? []), cue]);
  for (const cue of cues) {
    if (bodyDrawn(cue)) push(onPage, cue.cuePosition.page, cue);
    if (isPageDestination(cue.cueDestination)) push(destinedFor, cue.cueDestination.pagePosition.page, cue);
  }

  return (layer) => {
    const p = Math.floor(layer);
    const cueSheet = layer !== p;
    const page = inputs.pages[p - 1] ?? { width: 0, height: 0 };
    const width = page.width * POINT_TO_PIXEL;
    const height = page.height * POINT_TO_PIXEL;
    const out: ExportLayer = { layer, width, height, arrows: [], bodies: [], highlights: [], labels: [] };
    if (!inputs.pages[p - 1]) return out;

    // Arrows run in one frame in which the script page spans [0, width] and its cue sheet starts
    // SHEET_GAP px to its right; a cue sheet draws that frame moved left by width + SHEET_GAP.
    const shift = cueSheet ? -(width + SHEET_GAP) : 0;
    const anchorY = (at: number) => (at < p ? -2 : height + 2);
    for (const { cue, plan, from, to } of arrowed) {
      if (p < from || p > to) continue;
      const colour = categoryOf(cue.cueCategory).color;
      const q = cue.cuePosition.page;
      const d = plan.destinationPage;
      if (plan.kind === "page") {
        const t = width * arrowTrunkFraction(cue.id);
        const source = q === p
          ? arrowSourcePoint(cue.cuePosition, page.height, { left: width + SHEET_GAP, top: 0 }, inputs.cueScale, 1)
          : { x: t, y: anchorY(q) };
        const destination = d === p
          ? { x: plan.dest.x * POINT_TO_PIXEL, y: (page.height - plan.dest.y) * POINT_TO_PIXEL }
          : { x: t, y: anchorY(d) };
        out.arrows.push({ d: arrowPath({ x: source.x + shift, y: source.y }, { x: destination.x + shift, y: destination.y }, t + shift), colour, width: 2 });
        continue;
      }
      // A link between two bodies: both live on cue sheets, so only cue sheets draw it.
      const target = byId.get(plan.linkedBodyId);
      if (!cueSheet || !target || !bodyDrawn(target)) continue;
      const own = body(cue);
      const other = body(target);
      const start = q === p ? { x: own.x + 2, y: own.y + own.height / 2 } : null;
      const end = d === p ? { x: other.x + other.width, y: other.y + other.height / 2 } : null;
      const t = linkTrunkX(start?.x ?? end?.x ?? 0, end?.x ?? start?.x ?? 0, start ? (own.tab?.x ?? null) : null);
      out.arrows.push({ d: arrowPath(start ?? { x: t, y: anchorY(q) }, end ?? { x: t, y: anchorY(d) }, t), colour, width: 4 });
    }

    if (cueSheet) {
      for (const cue of onPage.get(p) ?? []) out.bodies.push(body(cue));
      return out;
    }

    for (const cue of destinedFor.get(p) ?? []) {
      const group = linkedGroupClosure(cues, [cue.id]).map((id) => byId.get(id)).filter((c): c is CueState => !!c);
      const category = categoryOf(cue.cueCategory);
      const groupVisible = group.some((c) => categoryOf(c.cueCategory).visible);
      const hidesBoth = category.settings.hidePageLabel && category.settings.arrowsHidden;
      if (groupVisible && (!hidesBoth || groupShowsLabelOrArrow(cues, categories, cue.id))) {
        const colour = category.visible ? category.color : groupDisplayColor(cues, categories, cue.id, category.color);
        const mark = highlightShape(cue, colour, page.height);
        if (mark) out.highlights.push(mark);
      }
      if (!category.visible) continue;
      // The group's first cue with a page point owns the label.
      const owner = group.find((c) => isPageDestination(c.cueDestination));
      if (owner && owner.id !== cue.id) continue;
      const label = labelShape(cue, group, categoryOf, inputs, metrics);
      if (label) out.labels.push(label);
    }
    return out;
  };
}
