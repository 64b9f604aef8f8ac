// The cues over the script, inside the viewer's frame: a blank virtual cue page beside every
// script page holding the bodies of its cues, the arrow layer from each cue to the point it
// refers to, and the page labels at those points. Everything here lives in the frame's document,
// so it is styled inline (the page's component styles do not reach the frame).
import { memo, useEffect, useLayoutEffect, useMemo, useRef, useState, type CSSProperties } from "react";
import { createPortal } from "react-dom";
import { cueOverlayTheme } from "../../../foundation/theme/palettes";
import { arrowPath, arrowSourcePoint, arrowTrunkX, cueBodyNotes, cueBodyPlacement, cueBodyTitle, isCueDrawn, labelPart, linkTrunkX, MOUNTED_PAGE_DISTANCE, readableText, type LabelPart } from "../cueDrawing";
import { categoryOf, standbyOf, type DocumentModel } from "../documentModel";
import { POINT_TO_PIXEL } from "../geometry";
import { isLinkDestination, isPageDestination, type Cue, type DisplayCategory } from "../showTypes";
import { ensureDocumentContainer, measurePages, type PageBox } from "../viewer/pageLayout";
import { useViewer } from "../viewer/ViewerContext";
import { pdfjs } from "../viewer/pdfjsAdapter";
import { sanitizeGeometry } from "../geometrySanitiser";
import { showActions } from "../../show/showActions";

const SELECTED_BORDER = "#66bb6a"; // the overlay theme's success.light
const STANDBY_COLOUR = "#f5c542";
const paper = cueOverlayTheme.palette.background.paper;
const dim = (colour: string) => `color-mix(in srgb, ${colour} 50%, ${paper} 50%)`;

interface CueBodyProps {
  cue: Cue;
  category: DisplayCategory;
  page: PageBox;
  zoom: number;
  cueScale: number;
  selected: boolean;
  dimmed: boolean;
  standby: boolean;
  linkedLabel: string | null;
  onSelect(cueId: string, additive: boolean): void;
}

const CueBody = memo(function CueBody({ cue, category, page, zoom, cueScale, selected, dimmed, standby, linkedLabel, onSelect }: CueBodyProps) {
  const ref = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(0);
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return;
    const measure = () => {
      const w = element.offsetWidth;
      setWidth((old) => (Math.abs(old - w) >= 2 ? w : old));
    };
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  const { left, top } = cueBodyPlacement(cue.cuePosition, page.heightPoints, page.width / zoom, width + 6, cueScale);
  const fill = dimmed ? dim(category.color) : category.color;
  const text = readableText(category.color);
  const notes = cueBodyNotes(cue, category);
  const style: CSSProperties = {
    position: "absolute",
    left,
    top,
    transform: `translateY(-50%) scale(${cueScale})`,
    transformOrigin: "left center",
    zIndex: 3,
    pointerEvents: "auto",
    whiteSpace: "nowrap",
  };
  return (
    <div id={`CueBody${cue.id}`} ref={ref} style={style} data-cue-id={cue.id} onMouseDown={(e) => onSelect(cue.id, e.shiftKey || e.metaKey || e.ctrlKey)}>
      <div
        data-cue-shape-id={cue.id}
        style={{
          position: "relative",
          display: "flex",
          alignItems: "center",
          margin: 3,
          padding: "2px 8px",
          borderRadius: 10,
          border: `4px solid ${selected ? SELECTED_BORDER : fill}`,
          background: fill,
          color: dimmed ? dim(text) : text,
          font: "600 14px Inter, Avenir, Helvetica, Arial, sans-serif",
          cursor: "pointer",
          boxSizing: "border-box",
        }}
      >
        {standby && (
          <span style={{ position: "absolute", left: -14, top: "50%", width: 12, height: 14, transform: "translateY(-50%)", clipPath: "polygon(0 0, 100% 50%, 0 100%)", background: dimmed ? dim(STANDBY_COLOUR) : STANDBY_COLOUR }} />
        )}
        {linkedLabel && (
          <span
            className="cue-link-tab"
            title={linkedLabel}
            aria-label={linkedLabel}
            style={{ position: "absolute", left: -18, top: "50%", height: "55%", minHeight: 14, maxHeight: 24, aspectRatio: "14 / 20", transform: "translateY(-50%)", background: fill, borderRadius: "6px 0 0 6px" }}
          />
        )}
        <span>{cueBodyTitle(cue, category)}</span>
        {notes && <span style={{ marginLeft: 20, marginRight: 10, fontWeight: 400 }}>{notes}</span>}
      </div>
    </div>
  );
});

interface LayerProps {
  model: DocumentModel;
  onSelectCue(cueId: string, additive: boolean): void;
}

function useMeasuredPages(): PageBox[] {
  const viewer = useViewer();
  const [pages, setPages] = useState<PageBox[]>([]);
  useEffect(() => {
    const doc = viewer.document;
    if (!doc || !viewer.ready) return;
    const frame = requestAnimationFrame(() => setPages(measurePages(doc, viewer.zoom)));
    return () => cancelAnimationFrame(frame);
  }, [viewer.document, viewer.ready, viewer.layoutVersion, viewer.zoom]);
  return pages;
}

// Destinations resolved to viewer points, with the cue that owns each label.
interface ResolvedArrow {
  cue: Cue;
  category: DisplayCategory;
  d: string | null;
  reason: string;
  width: string;
  opacity: number;
}

function resolveArrows(model: DocumentModel, pages: PageBox[], zoom: number, doc: Document | null): ResolvedArrow[] {
  const byId = new Map(model.cues.map((c) => [c.id, c]));
  const pageOf = (n: number) => pages[n - 1];
  const columnLeft = (() => {
    const column = doc?.getElementById("cueColumn");
    const container = doc?.getElementById("customDocumentContainer");
    if (!column || !container) return null;
    return column.getBoundingClientRect().left - container.getBoundingClientRect().left;
  })();
  const performing = model.mode !== "editMode";
  const arrows: ResolvedArrow[] = [];
  for (const cue of model.cues) {
    if (!cue.cueDestination) continue;
    const category = categoryOf(model, cue.cueCategory);
    const done = performing && (standbyOf(model, cue.id) === "complete" || category.visibility === "skipped");
    const base = { cue, category, width: "var(--cue-arrow-stroke-width, 2px)", opacity: done ? 0.5 : 1 };
    if (!category.visible) {
      arrows.push({ ...base, d: null, reason: "category hidden" });
      continue;
    }
    let point = isPageDestination(cue.cueDestination) ? cue.cueDestination.pagePosition : null;
    let linked: Cue | null = null;
    if (isLinkDestination(cue.cueDestination)) {
      linked = byId.get(cue.cueDestination.cueId) ?? null;
      if (linked && !categoryOf(model, linked.cueCategory).visible && isPageDestination(linked.cueDestination)) {
        point = linked.cueDestination.pagePosition;
        linked = null;
      }
    }
    if (!linked && category.settings.arrowsHidden) {
      arrows.push({ ...base, d: null, reason: "arrows hidden" });
      continue;
    }
    const sourcePage = pageOf(cue.cuePosition.page);
    if (!sourcePage || columnLeft === null) {
      arrows.push({ ...base, d: null, reason: "page not measured" });
      continue;
    }
    const virtualPage = { left: columnLeft + 9, top: sourcePage.top };
    const source = arrowSourcePoint(cue.cuePosition, sourcePage.heightPoints, virtualPage, model.cueScale, zoom);
    if (linked) {
      const shape = doc?.querySelector(`[data-cue-shape-id="${linked.id}"]`);
      const own = doc?.querySelector(`[data-cue-shape-id="${cue.id}"]`);
      const container = doc?.getElementById("customDocumentContainer");
      if (!shape || !own || !container) {
        arrows.push({ ...base, d: null, reason: "linked cue not mounted" });
        continue;
      }
      const origin = container.getBoundingClientRect();
      const ownBox = own.getBoundingClientRect();
      const target = shape.getBoundingClientRect();
      const from = { x: ownBox.left - origin.left + 2, y: ownBox.top - origin.top + ownBox.height / 2 };
      const to = { x: target.right - origin.left, y: target.top - origin.top + target.height / 2 };
      const tab = own.querySelector(".cue-link-tab")?.getBoundingClientRect();
      arrows.push({ ...base, width: "calc(var(--cue-arrow-stroke-width, 2px) * 2)", d: arrowPath(from, to, linkTrunkX(from.x, to.x, tab ? tab.left - origin.left : null)), reason: "" });
      continue;
    }
    if (!point) {
      arrows.push({ ...base, d: null, reason: "no destination point" });
      continue;
    }
    const destinationPage = pageOf(point.page);
    if (!destinationPage) {
      arrows.push({ ...base, d: null, reason: "destination page missing" });
      continue;
    }
    const to = {
      x: destinationPage.left + point.x * POINT_TO_PIXEL * zoom,
      y: destinationPage.top + (destinationPage.heightPoints - point.y) * POINT_TO_PIXEL * zoom,
    };
    arrows.push({ ...base, d: arrowPath(source, to, arrowTrunkX(cue.id, destinationPage.left, destinationPage.width)), reason: "" });
  }
  return arrows;
}

// The label parts of a destination: every visible cue of its link group that shows a label.
function labelParts(model: DocumentModel, group: Cue[]): LabelPart[] {
  return group.map((c) => labelPart(c, categoryOf(model, c.cueCategory))).filter((p): p is LabelPart => p !== null);
}

export interface CueLayersProps extends LayerProps {
  // Whether the viewer shows this show's own PDF (not the sample script): only then are cue
  // positions checked against its pages.
  ownPdf: boolean;
  // The closure of cues under their links, in the show's cue order.
  linkedGroup(cueIds: readonly string[]): string[];
}

export function CueLayers({ model, onSelectCue, linkedGroup, ownPdf }: CueLayersProps) {
  const viewer = useViewer();
  const doc = viewer.document;
  const pages = useMeasuredPages();
  const [host, setHost] = useState<{ container: HTMLElement; column: HTMLElement } | null>(null);
  useEffect(() => {
    if (doc && viewer.ready) setHost(ensureDocumentContainer(doc));
  }, [doc, viewer.ready]);
  const zoom = viewer.zoom;
  useEffect(() => {
    if (!host) return;
    host.container.style.setProperty("--cue-scale", String(zoom));
    host.container.style.setProperty("--cue-inverse-scale", String(1 / zoom));
    host.container.style.setProperty("--cue-arrow-stroke-width", `${2 * zoom}px`);
  }, [host, zoom, viewer.layoutVersion]);

  const widest = pages.reduce((w, p) => Math.max(w, p.width), 0);
  const lowest = pages.reduce((h, p) => Math.max(h, p.top + p.height), 0);
  useEffect(() => {
    if (!host) return;
    host.column.style.width = `${Math.max(300, widest) + 9 + 20}px`;
    host.column.style.height = `${lowest}px`;
  }, [host, widest, lowest]);

  // Geometry that no longer fits the script is corrected once the pages of this very PDF are
  // all measured; the corrections go through the show action, never from drawing.
  const pageSizes = pages.map((p) => `${p.widthPoints.toFixed(1)}x${p.heightPoints.toFixed(1)}`).join(",");
  useEffect(() => {
    if (!ownPdf || pages.length === 0 || pages.length !== pdfjs.getPageCount(viewer)) return;
    const fixes = sanitizeGeometry(model.cues, pages.map((p) => ({ width: p.widthPoints, height: p.heightPoints })));
    if (fixes.length > 0) showActions.sanitizeCueGeometry(fixes);
    // Runs when the cues, the cue scale or the page sizes change, not on every measurement.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [ownPdf, model.cues, model.cueScale, pageSizes]);

  const current = viewer.currentPage;
  const selected = useMemo(() => new Set(model.selection), [model.selection]);
  const byPage = useMemo(() => {
    const map = new Map<number, Cue[]>();
    for (const cue of model.cues) {
      if (!isCueDrawn(cue, categoryOf(model, cue.cueCategory), current)) continue;
      const list = map.get(cue.cuePosition.page) ?? [];
      list.push(cue);
      map.set(cue.cuePosition.page, list);
    }
    return map;
  }, [model, current]);
  const byId = useMemo(() => new Map(model.cues.map((c) => [c.id, c])), [model.cues]);

  // Arrows are drawn after the bodies they may point at are in the frame.
  const [arrows, setArrows] = useState<ResolvedArrow[]>([]);
  // How long a redraw of the arrow layer took, from resolving the points to the paths being in
  // the frame, for the benchmarks (a user timing measure, "cue-arrow-redraw").
  const redrawStart = useRef<number | null>(null);
  useEffect(() => {
    if (!host) return;
    const frame = requestAnimationFrame(() => {
      redrawStart.current = performance.now();
      setArrows(resolveArrows(model, pages, zoom, doc));
    });
    return () => cancelAnimationFrame(frame);
  }, [host, model, pages, zoom, doc, byPage]);
  useLayoutEffect(() => {
    if (redrawStart.current === null) return;
    performance.measure("cue-arrow-redraw", { start: redrawStart.current, end: performance.now() });
    redrawStart.current = null;
  }, [arrows]);

  if (!host || !doc) return null;
  const performing = model.mode !== "editMode";
  const svgSize = { width: host.container.scrollWidth, height: host.container.scrollHeight };
  const labelled = model.cues.filter((c) => {
    const d = c.cueDestination;
    return isPageDestination(d) && Math.abs(d.pagePosition.page - current) <= MOUNTED_PAGE_DISTANCE && categoryOf(model, c.cueCategory).visible;
  });
  return (
    <>
      {createPortal(
        <>
          {pages.map((p) => (
            <div
              key={p.page}
              id={`VirtualCuePage${p.page}`}
              style={{
                position: "absolute",
                left: 9,
                top: p.top,
                width: p.width,
                height: p.height,
                boxSizing: "border-box",
                background: cueOverlayTheme.palette.virtualCuePageBackground,
                border: `1px solid ${cueOverlayTheme.palette.divider}`,
                pointerEvents: "none",
                // Above the arrow layer: arrows run behind the bodies they start from.
                zIndex: 3,
              }}
            >
              <div
                id={`VirtualCuePageCueLayer${p.page}`}
                style={{ position: "absolute", left: 0, top: 0, width: p.width / zoom, height: p.height / zoom, transform: "scale(var(--cue-scale, 1))", transformOrigin: "top left" }}
              >
                {(byPage.get(p.page) ?? []).map((cue) => {
                  const category = categoryOf(model, cue.cueCategory);
                  const state = standbyOf(model, cue.id);
                  const link = isLinkDestination(cue.cueDestination) ? byId.get(cue.cueDestination.cueId) : undefined;
                  return (
                    <CueBody
                      key={cue.id}
                      cue={cue}
                      category={category}
                      page={p}
                      zoom={zoom}
                      cueScale={model.cueScale}
                      selected={selected.has(cue.id)}
                      dimmed={performing && (state === "complete" || category.visibility === "skipped")}
                      standby={performing && state === "standby"}
                      linkedLabel={link ? `Fires with ${categoryOf(model, link.cueCategory).shortHand}-${link.cueNumber}` : null}
                      onSelect={onSelectCue}
                    />
                  );
                })}
              </div>
            </div>
          ))}
        </>,
        host.column,
      )}
      {createPortal(
        <>
          <svg id="cue-arrow-layer" width={svgSize.width} height={svgSize.height} style={{ position: "absolute", left: 0, top: 0, pointerEvents: "none", zIndex: 2, overflow: "visible" }}>
            {arrows.map((a) => (
              <path
                key={a.cue.id}
                className="cue-arrow"
                data-cue-id={a.cue.id}
                data-arrow-state={a.d ? "drawn" : a.reason}
                d={a.d ?? ""}
                fill="none"
                stroke={a.category.color}
                style={{ strokeWidth: a.width, opacity: a.opacity }}
              />
            ))}
          </svg>
          {labelled.map((cue) => {
            const d = cue.cueDestination as { pagePosition: { x: number; y: number; page: number }; highlightPosition?: { x: number; y: number; page: number } | null };
            const page = pages[d.pagePosition.page - 1];
            if (!page) return null;
            const group = linkedGroup([cue.id]).map((id) => byId.get(id)).filter((c): c is Cue => !!c);
            // The group's first cue with a page destination owns the label.
            const owner = group.find((c) => isPageDestination(c.cueDestination));
            if (owner && owner.id !== cue.id) return null;
            const parts = labelParts(model, group);
            const s = model.cueDestinationScale;
            const x = (page.left + d.pagePosition.x * POINT_TO_PIXEL * zoom) / zoom;
            const y = (page.top + (page.heightPoints - d.pagePosition.y) * POINT_TO_PIXEL * zoom) / zoom;
            const done = performing && group.every((c) => standbyOf(model, c.id) === "complete" || categoryOf(model, c.cueCategory).visibility === "skipped");
            const circle = cue.cueDestinationShape === "circle";
            const fontSize = 16 * s;
            const highlight = d.highlightPosition && d.highlightPosition.page === d.pagePosition.page ? d.highlightPosition : null;
            return (
              <div key={cue.id} style={{ position: "absolute", left: 0, top: 0, width: 0, height: 0, transform: "scale(var(--cue-scale, 1))", transformOrigin: "top left", zIndex: 3, pointerEvents: "none" }}>
                {highlight && (
                  <HighlightMark
                    from={{ x, y }}
                    to={{ x: (page.left + highlight.x * POINT_TO_PIXEL * zoom) / zoom, y: (page.top + (page.heightPoints - highlight.y) * POINT_TO_PIXEL * zoom) / zoom }}
                    colour={parts[0]?.color ?? categoryOf(model, cue.cueCategory).color}
                    faded={done}
                  />
                )}
                <div id={`CueDestination${cue.id}`} style={{ position: "absolute", left: x, top: y, width: 0, height: 0 }}>
                  <div
                    className="CueDestinationLabel"
                    style={{
                      position: "absolute",
                      left: 10 * s,
                      top: -20 * s,
                      fontSize,
                      lineHeight: 1.2,
                      whiteSpace: "nowrap",
                      fontFamily: "Inter, Avenir, Helvetica, Arial, sans-serif",
                      fontWeight: 700,
                      textDecoration: cue.cueDestinationStrikethrough ? "line-through" : undefined,
                      textDecorationThickness: cue.cueDestinationStrikethrough ? `${Math.max(2, 0.15 * fontSize)}px` : undefined,
                    }}
                  >
                    {circle && parts.length > 0 && (
                      <span style={{ position: "absolute", inset: `${-4 * s}px ${-8 * s}px`, border: `${Math.max(1.5, 2 * s)}px solid ${parts[0].color}`, borderRadius: "50%" }} />
                    )}
                    {parts.map((part, i) => {
                      const partDone = performing && (standbyOf(model, part.cueId) === "complete" || categoryOf(model, byId.get(part.cueId)?.cueCategory ?? "").visibility === "skipped");
                      return (
                        <span key={part.cueId} style={{ color: part.color, opacity: partDone ? 0.5 : 1 }}>
                          {i > 0 ? ", " : ""}
                          {part.text}
                        </span>
                      );
                    })}
                  </div>
                </div>
              </div>
            );
          })}
        </>,
        host.container,
      )}
    </>
  );
}

function HighlightMark({ from, to, colour, faded }: { from: { x: number; y: number }; to: { x: number; y: number }; colour: string; faded: boolean }) {
  const opacity = faded ? 0.5 : 1;
  if (Math.abs(from.x - to.x) <= 0.5)
    return <div style={{ position: "absolute", left: from.x - 1, top: Math.min(from.y, to.y), width: 2, height: Math.abs(to.y - from.y), background: colour, opacity }} />;
  return (
    <div
      style={{
        position: "absolute",
        left: Math.min(from.x, to.x),
        top: Math.min(from.y, to.y),
        width: Math.abs(to.x - from.x),
        height: Math.abs(to.y - from.y),
        boxSizing: "border-box",
        background: `${colour}80`,
        border: `2px solid ${colour}`,
        opacity,
      }}
    />
  );
}
