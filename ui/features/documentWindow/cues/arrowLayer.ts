// The arrow layer: one path per cue with a destination, from the cue to the point it refers to.
// A redraw runs after every change of the show, the session, the pages or the zoom, so each
// cue's path is kept with the inputs it was made from and made again only when one of them
// changed (its cue, its category, its state, the boxes of its two pages, the zoom); the frame's
// paths are touched only where their drawing changed. Like the cue bodies, arrows are drawn only
// where they can be seen: an arrow whose pages all lie further than the bodies' distance from the
// current page is left empty, so that a zoom draws a few dozen paths, not every cue's.
import { arrowPath, arrowSourcePoint, arrowTrunkX, linkTrunkX, MOUNTED_PAGE_DISTANCE } from "../cueDrawing";
import { categoryOf, standbyOf, type DocumentModel } from "../documentModel";
import { POINT_TO_PIXEL } from "../geometry";
import { isLinkDestination, isPageDestination, type Cue, type DisplayCategory } from "../showTypes";
import { resolveCueDestination } from "../../cues/cueRelations";
import type { PageBox } from "../viewer/pageLayout";

const STROKE = "var(--cue-arrow-stroke-width, 2px)";
// Sent on the viewer's document when something an arrow ends at moved or changed its size
// without a change of the show, the session or the pages.
export const ARROW_GEOMETRY_EVENT = "cue-arrow-geometry-change";
// The reason on the path of an arrow that lies away from the pages around the current page.
export const FAR_AWAY = "away from the current page";
const LINK_STROKE = "calc(var(--cue-arrow-stroke-width, 2px) * 2)";

export interface ArrowDrawing {
  cueId: string;
  color: string;
  // The path, or null with the reason it is not drawn (kept on the path for diagnosis).
  d: string | null;
  reason: string;
  width: string;
  opacity: number;
}

// What a page-destination arrow is computed from; equal inputs give the same drawing.
interface Inputs {
  x: number;
  y: number;
  page: number;
  // The destination point (a link's target id when the arrow runs to a cue; null when none).
  toPage: number | string | null;
  toX: number | null;
  toY: number | null;
  category: string;
  color: string;
  visible: boolean;
  arrowsHidden: boolean;
  done: boolean;
  source: PageBox | undefined;
  target: PageBox | undefined;
  columnLeft: number | null;
  zoom: number;
  cueScale: number;
}

function sameInputs(a: Inputs, b: Inputs): boolean {
  return (
    a.x === b.x && a.y === b.y && a.page === b.page && a.toPage === b.toPage && a.toX === b.toX && a.toY === b.toY &&
    a.category === b.category && a.color === b.color &&
    a.visible === b.visible && a.arrowsHidden === b.arrowsHidden && a.done === b.done && a.source === b.source && a.target === b.target &&
    a.columnLeft === b.columnLeft && a.zoom === b.zoom && a.cueScale === b.cueScale
  );
}

export interface ArrowGeometry {
  pages: readonly PageBox[];
  zoom: number;
  // The viewer's current page: arrows are drawn on the pages around it.
  currentPage: number;
  // The cue column's left edge inside the container, or null while it is not laid out.
  columnLeft: number | null;
  doc: Document | null;
}

function drawing(cue: Cue, category: DisplayCategory, opacity: number, d: string | null, reason: string, width = STROKE): ArrowDrawing {
  return { cueId: cue.id, color: category.color, d, reason, width, opacity };
}

// An arrow between two cue bodies runs between their drawn shapes, so it is measured anew.
function linkArrow(cue: Cue, linked: Cue, category: DisplayCategory, opacity: number, doc: Document | null): ArrowDrawing {
  const shape = doc?.querySelector(`[data-cue-shape-id="${linked.id}"]`);
  const own = doc?.querySelector(`[data-cue-shape-id="${cue.id}"]`);
  const container = doc?.getElementById("customDocumentContainer");
  if (!shape || !own || !container) return drawing(cue, category, opacity, null, "linked cue not mounted");
  const origin = container.getBoundingClientRect();
  const ownBox = own.getBoundingClientRect();
  const target = shape.getBoundingClientRect();
  const from = { x: ownBox.left - origin.left + 2, y: ownBox.top - origin.top + ownBox.height / 2 };
  const to = { x: target.right - origin.left, y: target.top - origin.top + target.height / 2 };
  const tab = own.querySelector(".cue-link-tab")?.getBoundingClientRect();
  return drawing(cue, category, opacity, arrowPath(from, to, linkTrunkX(from.x, to.x, tab ? tab.left - origin.left : null)), "", LINK_STROKE);
}

function pageArrow(cue: Cue, category: DisplayCategory, opacity: number, point: { x: number; y: number; page: number } | null, inputs: Inputs, cueScale: number): ArrowDrawing {
  if (category.settings.arrowsHidden) return drawing(cue, category, opacity, null, "arrows hidden");
  const { source, target, columnLeft, zoom } = inputs;
  if (!source || columnLeft === null) return drawing(cue, category, opacity, null, "page not measured");
  if (!point) return drawing(cue, category, opacity, null, "no destination point");
  if (!target) return drawing(cue, category, opacity, null, "destination page missing");
  const from = arrowSourcePoint(cue.cuePosition, source.heightPoints, { left: columnLeft + 9, top: source.top }, cueScale, zoom);
  const to = {
    x: target.left + point.x * POINT_TO_PIXEL * zoom,
    y: target.top + (target.heightPoints - point.y) * POINT_TO_PIXEL * zoom,
  };
  return drawing(cue, category, opacity, arrowPath(from, to, arrowTrunkX(cue.id, target.left, target.width)), "");
}

// One category list per model's categories, so that the link groups are computed once for them.
const categoryLists = new WeakMap<Map<string, DisplayCategory>, DisplayCategory[]>();
function categoryList(model: DocumentModel): DisplayCategory[] {
  let list = categoryLists.get(model.categories);
  if (!list) categoryLists.set(model.categories, (list = [...model.categories.values()]));
  return list;
}

// What a cue's arrow takes from the show alone (its category, where a link ends, the pages it
// spans): worked out once per show, so that a Go, which changes only the session, walks the cues
// without resolving their links again.
interface ShowArrow {
  cue: Cue;
  category: DisplayCategory;
  point: { x: number; y: number; page: number } | null;
  linked: Cue | undefined;
  // The lowest and highest page the arrow touches.
  from: number;
  to: number;
}

function showArrows(model: DocumentModel): ShowArrow[] {
  const byId = new Map(model.cues.map((c) => [c.id, c]));
  const out: ShowArrow[] = [];
  for (const cue of model.cues) {
    if (!cue.cueDestination) continue;
    const category = categoryOf(model, cue.cueCategory);
    let point = isPageDestination(cue.cueDestination) ? cue.cueDestination.pagePosition : null;
    let linked: Cue | undefined;
    // A link ends at the first visible cue along it, or at the page point of a hidden cue on the
    // way; hidden cues that only link pass it on.
    if (category.visible && isLinkDestination(cue.cueDestination)) {
      const resolved = resolveCueDestination(cue, model.cues, categoryList(model));
      if (resolved?.kind === "cue") linked = byId.get(resolved.cueId);
      else if (resolved?.kind === "page") point = resolved.pagePosition;
    }
    const end = linked ? linked.cuePosition.page : (point?.page ?? cue.cuePosition.page);
    out.push({ cue, category, point, linked, from: Math.min(cue.cuePosition.page, end), to: Math.max(cue.cuePosition.page, end) });
  }
  return out;
}

/** Resolves every cue's arrow, reusing the drawings whose inputs did not change. */
export function createArrowResolver() {
  const kept = new Map<string, { inputs: Inputs | null; drawing: ArrowDrawing }>();
  let show: { cues: readonly Cue[]; categories: DocumentModel["categories"]; arrows: ShowArrow[] } | null = null;
  return (model: DocumentModel, geometry: ArrowGeometry): ArrowDrawing[] => {
    const { pages, zoom, columnLeft, doc, currentPage } = geometry;
    if (show?.cues !== model.cues || show.categories !== model.categories) show = { cues: model.cues, categories: model.categories, arrows: showArrows(model) };
    const performing = model.mode !== "editMode";
    const drawings: ArrowDrawing[] = [];
    const seen = new Set<string>();
    for (const { cue, category, point, linked, from, to } of show.arrows) {
      seen.add(cue.id);
      const previous = kept.get(cue.id);
      // Far away the arrow is not drawn: its state (how faded) shows nowhere, so it is not looked at.
      if (category.visible && (to < currentPage - MOUNTED_PAGE_DISTANCE || from > currentPage + MOUNTED_PAGE_DISTANCE)) {
        if (previous?.drawing.reason !== FAR_AWAY || previous.drawing.color !== category.color) kept.set(cue.id, { inputs: null, drawing: drawing(cue, category, 1, null, FAR_AWAY) });
        drawings.push(kept.get(cue.id)!.drawing);
        continue;
      }
      const done = performing && (standbyOf(model, cue.id) === "complete" || category.visibility === "skipped");
      const opacity = done ? 0.5 : 1;
      if (!category.visible) {
        drawings.push(drawing(cue, category, opacity, null, "category hidden"));
        continue;
      }
      if (linked) {
        drawings.push(linkArrow(cue, linked, category, opacity, doc));
        continue;
      }
      const inputs: Inputs = {
        x: cue.cuePosition.x,
        y: cue.cuePosition.y,
        page: cue.cuePosition.page,
        // Compared by value, so that a re-read show with equal points keeps its paths.
        toPage: point ? point.page : isLinkDestination(cue.cueDestination) ? cue.cueDestination.cueId : null,
        toX: point ? point.x : null,
        toY: point ? point.y : null,
        category: cue.cueCategory,
        color: category.color,
        visible: category.visible,
        arrowsHidden: category.settings.arrowsHidden === true,
        done,
        source: pages[cue.cuePosition.page - 1],
        target: point ? pages[point.page - 1] : undefined,
        columnLeft,
        zoom,
        cueScale: model.cueScale,
      };
      if (previous?.inputs && sameInputs(previous.inputs, inputs)) {
        drawings.push(previous.drawing);
        continue;
      }
      const made = pageArrow(cue, category, opacity, point, inputs, model.cueScale);
      kept.set(cue.id, { inputs, drawing: made });
      drawings.push(made);
    }
    for (const id of kept.keys()) if (!seen.has(id)) kept.delete(id);
    return drawings;
  };
}

// While a cue's arrow end follows the pointer (an arrow end being moved), its arrow runs to the
// pointer: the point in the container's pixels. Set by the move, read at every redraw.
export interface FollowingArrowEnd {
  cueId: string;
  x: number;
  y: number;
}
let followingEnd: FollowingArrowEnd | null = null;
export function setFollowingArrowEnd(doc: Document, end: FollowingArrowEnd | null): void {
  followingEnd = end;
  doc.dispatchEvent(new Event(ARROW_GEOMETRY_EVENT));
}

/** The drawings with the arrow of the cue whose end follows the pointer drawn to it. */
export function withFollowingEnd(drawings: ArrowDrawing[], model: DocumentModel, geometry: ArrowGeometry): ArrowDrawing[] {
  const end = followingEnd;
  const cue = end && model.cues.find((c) => c.id === end.cueId);
  const source = cue && geometry.pages[cue.cuePosition.page - 1];
  if (!end || !cue || !source || geometry.columnLeft === null) return drawings;
  const from = arrowSourcePoint(cue.cuePosition, source.heightPoints, { left: geometry.columnLeft + 9, top: source.top }, model.cueScale, geometry.zoom);
  // Over a script page the trunk stands where the arrow's will once it ends there.
  const page = geometry.pages.find((p) => end.x >= p.left && end.x <= p.left + p.width && end.y >= p.top && end.y <= p.top + p.height);
  const trunk = page ? arrowTrunkX(cue.id, page.left, page.width) : (from.x + end.x) / 2;
  const moving = drawing(cue, categoryOf(model, cue.cueCategory), 1, arrowPath(from, end, trunk), "");
  return [...drawings.filter((d) => d.cueId !== cue.id), moving];
}

const SVG = "http://www.w3.org/2000/svg";

/** Brings the layer's paths in line with the drawings, touching only those that changed. */
export function createArrowPainter() {
  const painted = new Map<string, { path: SVGPathElement; drawing: ArrowDrawing }>();
  // The cues painted last, in order: a Go changes one or two drawings and no cue's place, so
  // no path is left over to remove.
  let last: readonly ArrowDrawing[] = [];
  return (layer: SVGSVGElement, drawings: readonly ArrowDrawing[]): void => {
    const doc = layer.ownerDocument;
    const sameCues = drawings.length === last.length && drawings.every((d, i) => d.cueId === last[i].cueId);
    last = drawings;
    for (const d of drawings) {
      const present = painted.get(d.cueId);
      if (present?.drawing === d) continue;
      let path = present?.path;
      if (!path) {
        path = doc.createElementNS(SVG, "path");
        path.setAttribute("class", "cue-arrow");
        path.setAttribute("fill", "none");
        path.dataset.cueId = d.cueId;
        layer.appendChild(path);
      }
      writeChanges(path, present?.drawing, d);
      painted.set(d.cueId, { path, drawing: d });
    }
    if (sameCues) return;
    const seen = new Set(drawings.map((d) => d.cueId));
    for (const [id, { path }] of painted)
      if (!seen.has(id)) {
        path.remove();
        painted.delete(id);
      }
  };
}

// Only what differs from the path's last drawing is written: a zoom changes every path's points
// and nothing else, and each write into the frame's DOM costs more than the comparison. A path is
// its stroke alone, so its stroke opacity draws what its opacity would, without the effect that
// opacity below 1 adds (each Go would have the frame laid out and layered again for it).
function writeChanges(path: SVGPathElement, was: ArrowDrawing | undefined, d: ArrowDrawing): void {
  const state = d.d ? "drawn" : d.reason;
  if (!was || (was.d ? "drawn" : was.reason) !== state) path.dataset.arrowState = state;
  if (!was || was.d !== d.d) path.setAttribute("d", d.d ?? "");
  if (!was || was.color !== d.color) path.setAttribute("stroke", d.color);
  if (!was || was.width !== d.width) path.style.strokeWidth = d.width;
  if (!was || was.opacity !== d.opacity) path.setAttribute("stroke-opacity", String(d.opacity));
}
