// Finds cues whose stored geometry no longer fits the script (a new PDF with fewer or smaller
// pages, a damaged file) and says how to correct them. It runs only when the page count and
// page sizes of this very PDF are known (its own, not the viewer's first guesses while pages
// load); drawing never writes a position back.
import { normaliseCuePosition } from "../cueEditing/positionNormalisation";
import type { PageSize } from "./geometry";
import { isLinkDestination, isPageDestination, type Cue, type CueDestination, type PagePoint } from "./showTypes";

export interface GeometryCorrection {
  cueId: string;
  cuePosition?: PagePoint;
  cueDestination?: CueDestination | null;
}

const finite = (p: PagePoint | null | undefined) => !!p && Number.isFinite(p.x) && Number.isFinite(p.y) && Number.isFinite(p.page);
const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

function onPage(p: PagePoint, pages: readonly PageSize[]): boolean {
  const size = pages[p.page - 1];
  return Number.isInteger(p.page) && !!size && p.x >= 0 && p.x <= size.width && p.y >= 0 && p.y <= size.height;
}

// The page made whole and clamped, then the position fitted onto the script as an added or moved
// cue is: its body wholly on one page.
function fitCuePosition(p: PagePoint, pages: readonly PageSize[], cueScale: number, zoom: number): PagePoint {
  const page = clamp(Math.round(Number.isFinite(p.page) ? p.page : 1), 1, pages.length);
  const geometry = { heights: pages.map((s) => s.height), widths: pages.map((s) => s.width) };
  return normaliseCuePosition({ ...p, page }, geometry, cueScale, zoom);
}

function clampPoint(p: PagePoint, size: PageSize): PagePoint {
  return { page: p.page, x: clamp(p.x, 0, size.width), y: clamp(p.y, 0, size.height) };
}

export function sanitizeGeometry(
  cues: readonly Cue[],
  pages: readonly PageSize[],
  options: { cueScale?: number; zoom?: number } = {},
): GeometryCorrection[] {
  if (pages.length === 0) return [];
  const ids = new Set(cues.map((c) => c.id));
  const corrections: GeometryCorrection[] = [];
  for (const cue of cues) {
    const correction: GeometryCorrection = { cueId: cue.id };
    if (!finite(cue.cuePosition) || !onPage(cue.cuePosition, pages))
      correction.cuePosition = fitCuePosition(cue.cuePosition ?? { x: 0, y: 0, page: 1 }, pages, options.cueScale || 1, options.zoom || 1);
    const d = cue.cueDestination;
    if (isPageDestination(d)) {
      const at = d.pagePosition;
      const size = finite(at) && Number.isInteger(at.page) ? pages[at.page - 1] : undefined;
      if (!size) correction.cueDestination = null;
      else {
        const pagePosition = onPage(at, pages) ? at : clampPoint(at, size);
        let highlightPosition = d.highlightPosition ?? null;
        if (highlightPosition && (!finite(highlightPosition) || highlightPosition.page !== at.page)) highlightPosition = null;
        else if (highlightPosition && !onPage(highlightPosition, pages)) highlightPosition = clampPoint(highlightPosition, size);
        if (pagePosition !== at || highlightPosition !== (d.highlightPosition ?? null))
          correction.cueDestination = { pagePosition, highlightPosition };
      }
    } else if (isLinkDestination(d)) {
      if (d.cueId === cue.id || !ids.has(d.cueId)) correction.cueDestination = null;
    }
    if ("cuePosition" in correction || "cueDestination" in correction) corrections.push(correction);
  }
  return corrections;
}
