// The arrows of dragged cues follow the drag: the arrow from a dragged cue starts at its moving
// copy, an arrow that links to a dragged cue ends there, and with Shift the destinations travel
// too (the arrow end and its label follow the pointer). The arrow layer's paths are copied into
// the drag overlay and moved there; the stored show is untouched until the drop.
import { isCueLink } from "../cues/cueTypes";
import type { CueState } from "../cues/cueTypes";

export interface Point {
  x: number;
  y: number;
}

/** An arrow as the arrow layer draws it: horizontal from the source, along a trunk, horizontal to the end. */
export interface ArrowShape {
  source: Point;
  trunkX: number;
  destination: Point;
}

const NUMBER = String.raw`(-?\d+(?:\.\d+)?)`;
const SHAPE = new RegExp(String.raw`^M ${NUMBER} ${NUMBER} L ${NUMBER} ${NUMBER} L ${NUMBER} ${NUMBER} L ${NUMBER} ${NUMBER}$`);

export function parseArrowPath(d: string): ArrowShape | null {
  const m = SHAPE.exec(d.trim());
  if (!m) return null;
  const [sx, sy, tx, , , dy, dx] = m.slice(1).map(Number);
  return { source: { x: sx, y: sy }, trunkX: tx, destination: { x: dx, y: dy } };
}

const r = (n: number) => Math.round(n * 100) / 100;

/** The arrow with its source moved by `from` and its end by `to`; the trunk moves only with both ends. */
export function movedArrowPath(shape: ArrowShape, from: Point, to: Point): string {
  const sx = shape.source.x + from.x;
  const sy = shape.source.y + from.y;
  const ex = shape.destination.x + to.x;
  const ey = shape.destination.y + to.y;
  const trunk = shape.trunkX + Math.min(from.x, to.x) * (from.x !== 0 && to.x !== 0 ? 1 : 0);
  return `M ${r(sx)} ${r(sy)} L ${r(trunk)} ${r(sy)} L ${r(trunk)} ${r(ey)} L ${r(ex)} ${r(ey)}`;
}

/** How the far end of an arrow follows a drag: with a dragged linked cue, never, or with Shift (a page point). */
export type EndFollows = "always" | "never" | "withShift";

/** Which arrows a drag moves: those of the dragged cues (source end) and those linking to them (far end). */
export function arrowsOfDrag(cues: readonly CueState[], dragged: ReadonlySet<string>): { cueId: string; moveSource: boolean; end: EndFollows }[] {
  const out: { cueId: string; moveSource: boolean; end: EndFollows }[] = [];
  for (const cue of cues) {
    if (!cue.cueDestination) continue;
    const own = dragged.has(cue.id);
    if (isCueLink(cue.cueDestination)) {
      const linked = dragged.has(cue.cueDestination.cueId);
      if (own || linked) out.push({ cueId: cue.id, moveSource: own, end: linked ? "always" : "never" });
    } else if (own) out.push({ cueId: cue.id, moveSource: true, end: "withShift" });
  }
  return out;
}

export interface DragArrow {
  path: SVGPathElement;
  shape: ArrowShape;
  moveSource: boolean;
  end: EndFollows;
  /** The destination's label, which travels with it. */
  label: HTMLElement | null;
}

const SVG = "http://www.w3.org/2000/svg";
const HIDE_ID = "cueDragArrowsHidden";

/** Copies the arrows a drag moves into `overlay` and hides the originals until `drop`. */
export function liftArrows(doc: Document, overlay: HTMLElement, cues: readonly CueState[], dragged: ReadonlySet<string>): { arrows: DragArrow[]; drop(): void } {
  const layer = doc.getElementById("cue-arrow-layer");
  const svg = doc.createElementNS(SVG, "svg");
  svg.setAttribute("style", "position:absolute;left:0;top:0;width:1px;height:1px;overflow:visible;pointer-events:none");
  const arrows: DragArrow[] = [];
  for (const { cueId, moveSource, end } of arrowsOfDrag(cues, dragged)) {
    const original = layer?.querySelector<SVGPathElement>(`path[data-cue-id="${CSS.escape(cueId)}"]`);
    const shape = original ? parseArrowPath(original.getAttribute("d") ?? "") : null;
    if (!original || !shape) continue;
    const path = original.cloneNode() as SVGPathElement;
    svg.appendChild(path);
    arrows.push({ path, shape, moveSource, end, label: end === "withShift" ? doc.getElementById(`CueDestination${cueId}`) : null });
  }
  overlay.appendChild(svg);
  const hide = doc.createElement("style");
  hide.id = HIDE_ID;
  hide.textContent = arrows.map((a) => `#cue-arrow-layer path[data-cue-id="${CSS.escape(a.path.dataset.cueId ?? "")}"]`).join(",") + "{visibility:hidden}";
  if (arrows.length) doc.head.appendChild(hide);
  return {
    arrows,
    drop() {
      hide.remove();
      svg.remove();
      for (const arrow of arrows) if (arrow.label) arrow.label.style.translate = "";
    },
  };
}

/**
 * Moves the lifted arrows for a drag offset (container pixels); `travel` is whether destinations
 * go with their cues (Shift). Labels sit in a layer scaled by the zoom, so they move by offset / zoom.
 */
export function followDrag(arrows: readonly DragArrow[], offset: Point, travel: boolean, zoom: number): void {
  const still = { x: 0, y: 0 };
  for (const arrow of arrows) {
    const endMoves = arrow.end === "always" || (arrow.end === "withShift" && travel);
    arrow.path.setAttribute("d", movedArrowPath(arrow.shape, arrow.moveSource ? offset : still, endMoves ? offset : still));
    if (arrow.label) arrow.label.style.translate = endMoves ? `${offset.x / zoom}px ${offset.y / zoom}px` : "";
  }
}
