// Which pages an exported script has: the script pages, the cue sheets beside or after them and
// the title page, for each of the four cue layouts, and the sizes they take from the source pages.
export type PrintWithCues = "none" | "pageLabelsOnly" | "seperatePageEven" | "seperatePageOdd" | "landscapePages";

export const PRINT_WITH_CUES_CHOICES: [PrintWithCues, string][] = [
  ["none", "No Cues"],
  ["pageLabelsOnly", "Page Labels Only"],
  ["seperatePageEven", "Include Cues (Separate Page, Even)"],
  ["seperatePageOdd", "Include Cues (Separate Page, Odd)"],
  ["landscapePages", "Include Cues (Landscape Pages)"],
];

export function asPrintWithCues(value: unknown): PrintWithCues {
  return PRINT_WITH_CUES_CHOICES.some(([v]) => v === value) ? (value as PrintWithCues) : "landscapePages";
}

// A title page only opens the layout whose cue sheets would otherwise start after page 1.
export function effectiveTitlePage(layout: PrintWithCues, generateTitlePage: boolean): boolean {
  return generateTitlePage && layout === "seperatePageEven";
}

// Whether source page `index` (from 0) is followed by its cue sheet.
export function hasCueSheet(layout: PrintWithCues, titlePage: boolean, index: number): boolean {
  if (layout === "seperatePageOdd" || layout === "landscapePages") return true;
  if (layout === "seperatePageEven") return titlePage || index > 0;
  return false;
}

// The first preview index: the title page is shown at -1.
export function firstPreviewIndex(titlePage: boolean): number {
  return titlePage ? -1 : 0;
}

export interface Box {
  left: number;
  bottom: number;
  right: number;
  top: number;
}

// A source page as the reader sees it: its display box (media box cut by the crop box) and its
// rotation in quarter turns; `width` and `height` are the upright display size.
export interface SourcePage {
  box: Box;
  quarterTurns: number;
  width: number;
  height: number;
}

export function displayBox(media: Box, crop: Box | null): Box {
  if (!crop) return media;
  const box = {
    left: Math.max(Math.min(media.left, media.right), Math.min(crop.left, crop.right)),
    bottom: Math.max(Math.min(media.bottom, media.top), Math.min(crop.bottom, crop.top)),
    right: Math.min(Math.max(media.left, media.right), Math.max(crop.left, crop.right)),
    top: Math.min(Math.max(media.bottom, media.top), Math.max(crop.bottom, crop.top)),
  };
  // A crop box outside the media box leaves nothing: the media box is the honest fallback.
  return box.right > box.left && box.top > box.bottom ? box : media;
}

export function sourcePage(media: Box, crop: Box | null, rotationDegrees: number): SourcePage {
  const box = displayBox(media, crop);
  const quarterTurns = ((Math.round(rotationDegrees / 90) % 4) + 4) % 4;
  const w = box.right - box.left;
  const h = box.top - box.bottom;
  return quarterTurns % 2 === 1 ? { box, quarterTurns, width: h, height: w } : { box, quarterTurns, width: w, height: h };
}

// One layer of cues drawn on an output page: the export layer numbered `layer` (a script page
// has its page number, a cue sheet the page number + 0.5), placed `offsetX` points from the
// page's left edge.
export interface PlacedLayer {
  layer: number;
  offsetX: number;
}

export type OutputPage =
  | { kind: "title"; width: number; height: number }
  // The source page copied as it is (its rotation kept), with its layer.
  | { kind: "script"; source: number; width: number; height: number; layers: PlacedLayer[] }
  // A blank page of the source page's display size holding its cue sheet.
  | { kind: "cueSheet"; source: number; width: number; height: number; layers: PlacedLayer[] }
  // The source page upright on the left half, its cue sheet on the right.
  | { kind: "landscape"; source: number; width: number; height: number; layers: PlacedLayer[] };

// The pages of the exported document, in order. "none" copies nothing: the source is saved as
// it is.
export function outputPages(layout: PrintWithCues, titlePage: boolean, pages: readonly Pick<SourcePage, "width" | "height">[]): OutputPage[] {
  if (layout === "none") return [];
  const title = effectiveTitlePage(layout, titlePage);
  const out: OutputPage[] = [];
  if (title && pages.length > 0) out.push({ kind: "title", width: pages[0].width, height: pages[0].height });
  pages.forEach(({ width, height }, source) => {
    const n = source + 1;
    if (layout === "landscapePages") {
      out.push({ kind: "landscape", source, width: 2 * width, height, layers: [{ layer: n, offsetX: 0 }, { layer: n + 0.5, offsetX: width }] });
      return;
    }
    out.push({ kind: "script", source, width, height, layers: [{ layer: n, offsetX: 0 }] });
    if (hasCueSheet(layout, title, source)) out.push({ kind: "cueSheet", source, width, height, layers: [{ layer: n + 0.5, offsetX: 0 }] });
  });
  return out;
}
