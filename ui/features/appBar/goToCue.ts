// Going to a cue: the script scrolls so that the cue's destination and body are in view (the
// destination about 100 px below the top), or the table scrolls its row to the top.
import { isPageDestination, type CueState } from "../cues/cueTypes";
import { pdfjs } from "../documentWindow/viewer/pdfjsAdapter";
import type { ViewerContextValue } from "../documentWindow/viewer/pdfjsAdapter";

export interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export interface ScrollInput {
  view: { left: number; top: number; width: number; height: number };
  body: Box | null;
  destination: Box | null;
  highlight: Box | null;
  cueY: number;
}

const TOP_INSET = 100;
const MARGIN = 50;
export const TABLE_ROW_HEIGHT = 48;

const union = (a: Box, b: Box): Box => ({ left: Math.min(a.left, b.left), top: Math.min(a.top, b.top), right: Math.max(a.right, b.right), bottom: Math.max(a.bottom, b.bottom) });
const inside = (box: Box, left: number, width: number) => box.left >= left && box.right <= left + width;

/** The scroll offsets that bring the cue into view. */
export function cueScrollTarget({ view, body, destination, highlight, cueY }: ScrollInput): { left: number; top: number } {
  let top = (destination ? (destination.top + destination.bottom) / 2 : cueY) - TOP_INSET;
  let kept: Box | null = null;
  for (const box of [highlight ?? destination, body]) {
    if (!box) continue;
    const next: Box = kept ? union(kept, box) : box;
    if (next.bottom - next.top > view.height) continue;
    kept = next;
    const upper = next.bottom - next.top + MARGIN <= view.height ? next.top - MARGIN : next.top;
    top = Math.min(upper, Math.max(next.bottom - view.height, top));
  }
  let left = view.left;
  const bothInside = (!body || inside(body, view.left, view.width)) && (!destination || inside(destination, view.left, view.width));
  if (!bothInside && body) {
    if (!destination) {
      left = Math.min(body.left, Math.max(body.right - view.width, view.left));
    } else {
      const d = destination;
      const b = highlight ?? body;
      const span = Math.max(d.right, b.right) - Math.min(d.left, b.left);
      if (span + 2 * MARGIN <= view.width) left = Math.min(d.left, b.left) - MARGIN;
      else if (span <= view.width) left = Math.min(d.left, b.left);
      else left = body.left <= d.left ? d.right + MARGIN - view.width : d.left - MARGIN;
    }
  }
  return { left: Math.max(0, left), top: Math.max(0, top) };
}

/** An element's box in the scrolled content of the viewer container. */
function boxInViewer(element: Element | null, container: HTMLElement): Box | null {
  if (!element) return null;
  const r = element.getBoundingClientRect();
  const c = container.getBoundingClientRect();
  const left = r.left - c.left + container.scrollLeft;
  const top = r.top - c.top + container.scrollTop;
  return { left, top, right: left + r.width, bottom: top + r.height };
}

type PagePoint = { x: number; y: number; page: number };

/** The box the destination's highlight mark spans (destination point to highlight point), in the
 * viewer's scrolled content; null without a highlight on the destination's own page, which is
 * the only one the mark is drawn for. */
export function highlightBox(cue: Pick<CueState, "cueDestination">, toViewer: (point: PagePoint) => { x: number; y: number } | null): Box | null {
  const destination = cue.cueDestination;
  if (!isPageDestination(destination)) return null;
  const { pagePosition, highlightPosition } = destination;
  if (!highlightPosition || highlightPosition.page !== pagePosition.page) return null;
  const from = toViewer(pagePosition);
  const to = toViewer(highlightPosition);
  if (!from || !to) return null;
  return { left: Math.min(from.x, to.x), top: Math.min(from.y, to.y), right: Math.max(from.x, to.x), bottom: Math.max(from.y, to.y) };
}

/** Scrolls the script to the cue; false when the viewer cannot place it. */
export function scrollScriptToCue(viewer: ViewerContextValue, zoom: number, cue: CueState): boolean {
  const doc = viewer.document;
  const container = pdfjs.getViewerDomReference(doc);
  if (!doc || !container) return false;
  const cueY = pdfjs.getViewerYFromPDFYPageOffset(doc, cue.cuePosition.y, cue.cuePosition.page, zoom);
  if (cueY === null) return false;
  const body = boxInViewer(doc.getElementById(`CueBody${cue.id}`), container);
  const destination = boxInViewer(doc.getElementById(`CueDestination${cue.id}`), container);
  const toViewer = ({ x, y, page }: PagePoint) => {
    const left = pdfjs.getViewerXFromPDFXPageOffset(doc, x, page, zoom);
    const top = pdfjs.getViewerYFromPDFYPageOffset(doc, y, page, zoom);
    return left === null || top === null ? null : { x: left, y: top };
  };
  const target = body
    ? cueScrollTarget({
        view: { left: container.scrollLeft, top: container.scrollTop, width: container.clientWidth, height: container.clientHeight },
        body,
        destination,
        highlight: destination && highlightBox(cue, toViewer),
        cueY,
      })
    : { left: Math.max(0, (pdfjs.getViewerXFromPDFXPageOffset(doc, cue.cuePosition.x, cue.cuePosition.page, zoom) ?? 0) - container.clientWidth / 2), top: Math.max(0, cueY - TOP_INSET) };
  container.scrollTo({ left: target.left, top: target.top, behavior: "smooth" });
  return true;
}

/** Scrolls the table so that the row at `index` (among the cues of visible categories) is at the top. */
export function scrollTableToRow(index: number): boolean {
  const scroll = document.getElementById("TableViewScrollView");
  if (!scroll || index < 0) return false;
  scroll.scrollTo({ top: index * TABLE_ROW_HEIGHT, behavior: "smooth" });
  return true;
}
