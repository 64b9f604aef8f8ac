// What lies under a point of the viewer's frame, and the script's measured pages, for the
// editing layers (adding by drop or key, dragging, moving arrow ends).
import { pixelsToPoints, POINT_TO_PIXEL, TOOLBAR_HEIGHT } from "../documentWindow/geometry";
import { CONTAINER_ID, CUE_COLUMN_ID, measurePages, type PageBox } from "../documentWindow/viewer/pageLayout";
import { pdfjs, type ViewerContextValue } from "../documentWindow/viewer/pdfjsAdapter";
import type { CueState } from "../cues/cueTypes";
import type { DropTarget } from "./dropTemplates";
import type { PageGeometry } from "./positionNormalisation";

export const VIRTUAL_PAGE_INSET = 9;

export interface ScriptLayout {
  pages: PageBox[];
  /** The virtual cue pages' left edge in the container's coordinates. */
  cuePageLeft: number;
  /** The container's box in the frame's viewport (content coordinates = client − this). */
  origin: DOMRect;
}

export function scriptLayout(doc: Document, zoom: number): ScriptLayout | null {
  const container = doc.getElementById(CONTAINER_ID);
  const column = doc.getElementById(CUE_COLUMN_ID);
  if (!container || !column) return null;
  const origin = container.getBoundingClientRect();
  return { pages: measurePages(doc, zoom), cuePageLeft: column.getBoundingClientRect().left - origin.left + VIRTUAL_PAGE_INSET, origin };
}

export const pageGeometryOf = (pages: readonly PageBox[]): PageGeometry => ({ heights: pages.map((p) => p.heightPoints), widths: pages.map((p) => p.widthPoints) });

/** The page whose drawn part holds a content height: the last page starting at or above it. */
export function pageAtHeight(pages: readonly PageBox[], y: number): PageBox | null {
  let found: PageBox | null = pages[0] ?? null;
  for (const page of pages) if (page.top <= y) found = page;
  return found;
}

/** A cue's body placement from its stored point: left edge and vertical centre in content pixels. */
export function storedBodyPoint(cue: Pick<CueState, "cuePosition">, layout: ScriptLayout, zoom: number): { left: number; centreY: number } | null {
  const page = layout.pages[cue.cuePosition.page - 1];
  if (!page) return null;
  return { left: layout.cuePageLeft + cue.cuePosition.x * POINT_TO_PIXEL * zoom, centreY: page.top + (page.heightPoints - cue.cuePosition.y) * POINT_TO_PIXEL * zoom };
}

export function cueIdUnder(doc: Document, x: number, y: number, except?: string): string | null {
  for (const element of doc.elementsFromPoint(x, y)) {
    const body = element.closest("[id^=CueBody]");
    if (body && body.id !== `CueBody${except}`) return body.id.slice("CueBody".length);
  }
  return null;
}

/** The page point under a frame point on a script page, or null. */
export function scriptPointAt(viewer: ViewerContextValue, zoom: number, x: number, y: number) {
  return pdfjs.getPDFCoordinatesFromIframeCoordinate(viewer, zoom, x, y);
}

// What an add-cue drop at a frame point lands on.
export function dropTargetAt(viewer: ViewerContextValue, zoom: number, x: number, y: number, cues: readonly CueState[], hoveredCueId: string | null): DropTarget {
  const doc = viewer.document;
  if (!doc || y < TOOLBAR_HEIGHT) return { kind: "none" };
  const layout = scriptLayout(doc, zoom);
  if (!layout) return { kind: "none" };
  const cueId = cueIdUnder(doc, x, y) ?? hoveredCueId;
  const cue = cueId ? cues.find((c) => c.id === cueId) : undefined;
  if (cue) {
    const body = doc.getElementById(`CueBody${cue.id}`);
    const page = layout.pages[cue.cuePosition.page - 1];
    return {
      kind: "cue",
      cue,
      bodyWidth: body?.offsetWidth ?? 0,
      bodyHeight: body ? body.offsetHeight : 50,
      pageWidthPx: page ? page.width / zoom : 0,
    };
  }
  const point = scriptPointAt(viewer, zoom, x, y);
  if (point) return { kind: "page", point };
  const cx = x - layout.origin.left;
  const cy = y - layout.origin.top;
  const page = layout.pages.find((p) => cy >= p.top && cy <= p.top + p.height && cx >= layout.cuePageLeft && cx <= layout.cuePageLeft + p.width);
  if (!page) return { kind: "none" };
  const fromLeftPx = (cx - layout.cuePageLeft) / zoom;
  const at = pixelsToPoints(fromLeftPx, (cy - page.top) / zoom, page.heightPoints);
  return { kind: "gutter", point: { ...at, page: page.page }, fromLeftPx };
}
