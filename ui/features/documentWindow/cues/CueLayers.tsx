// The cues over the script, inside the viewer's frame: a blank virtual cue page beside every
// script page holding the bodies of its cues, the arrow layer from each cue to the point it
// refers to, and the page labels at those points. Everything here lives in the frame's document,
// so it is styled inline (the page's component styles do not reach the frame).
import { memo, useEffect, useLayoutEffect, useMemo, useRef, useState, type CSSProperties } from "react";
import { createPortal, flushSync } from "react-dom";
import { cueOverlayColours } from "../../../foundation/theme/palettes";
import { cueBodyNotes, cueBodyPlacement, cueBodyTitle, FIRST_DRAWN_PAGE_DISTANCE, isCueDrawn, labelDoneKey, labelMarkFaded, labelPart, MOUNTED_PAGE_DISTANCE, readableText, type LabelPart } from "../cueDrawing";
import { ARROW_GEOMETRY_EVENT, createArrowPainter, createArrowResolver, withFollowingEnd } from "./arrowLayer";
import { categoryOf, standbyOf, type DocumentModel } from "../documentModel";
import { POINT_TO_PIXEL, type PageSize } from "../geometry";
import { isLinkDestination, isPageDestination, type Cue, type DisplayCategory } from "../showTypes";
import { ensureDocumentContainer, measureCueColumnLeft, measurePages, type PageBox } from "../viewer/pageLayout";
import { useViewer, useViewerPage } from "../viewer/ViewerContext";
import { pdfjs } from "../viewer/pdfjsAdapter";
import { sanitizeGeometry } from "../geometrySanitiser";
import { showActions } from "../../show/showActions";
import { useAppSelector } from "../../uiStore/uiStore";
import type { ClickModifiers } from "../../cueEditing/clickSelection";
import { EditableCueContent } from "../../cueEditing/expandedEditor/EditableCueContent";
import { useAnyExpanded, useIsExpanded } from "../../cueEditing/expandedEditor/expandedRegistry";
import { BodyExtensionBadges } from "../../cueEditing/extensions/BodyExtensionBadges";
import { useWarningPopover } from "./useWarningPopover";
import { WarningPopover } from "./WarningPopover";
import { showScriptInViewer } from "../showScript";

const ABOVE_THE_BODY = { left: 3, bottom: "100%", marginBottom: 6 } as const;

const SELECTED_BORDER = "#66bb6a"; // the overlay theme's success.light
const STANDBY_COLOUR = "#f5c542";
const MAX_ARROW_RETRIES = 120;
export const CUE_Z_INDEX = 3;
export const EXPANDED_CUE_Z_INDEX = 23;
const paper = cueOverlayColours.paper;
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
  editing: boolean;
  // The texts of the cue's open warning popover, or null.
  warningLines: readonly string[] | null;
  onSelect(cueId: string, keys: ClickModifiers): void;
}

// One observer takes every body's size, after the frame's own layout and before it is drawn,
// all in one render: a body that read its width as it mounted forced a layout of the frame (and
// of the window around it, mounting too) in the middle of the cue layers' first mount.
const bodySizeListeners = new Map<Element, () => void>();
let bodySizes: ResizeObserver | null = null;
let cueBodiesDrawn = false;

function observeBodySize(element: Element, onSize: () => void): () => void {
  bodySizes ??= new ResizeObserver((entries) => {
    flushSync(() => {
      for (const entry of entries) bodySizeListeners.get(entry.target)?.();
    });
    // For the benchmarks: when the window first drew cue bodies, laid out and placed (a user
    // timing mark).
    if (!cueBodiesDrawn) {
      cueBodiesDrawn = true;
      performance.mark("cue-bodies-drawn");
    }
  });
  bodySizeListeners.set(element, onSize);
  bodySizes.observe(element);
  return () => {
    bodySizeListeners.delete(element);
    bodySizes?.unobserve(element);
  };
}

const CueBody = memo(function CueBody({ cue, category, page, zoom, cueScale, selected, dimmed, standby, linkedLabel, editing, warningLines, onSelect }: CueBodyProps) {
  const ref = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(0);
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return;
    // A size change after the first (an editor opening or closing, in steps) moves the arrows
    // that end at the body.
    let size: string | null = null;
    return observeBodySize(element, () => {
      const w = element.offsetWidth;
      setWidth((old) => (Math.abs(old - w) >= 2 ? w : old));
      const now = `${w}x${element.offsetHeight}`;
      if (size !== null && now !== size) element.ownerDocument.dispatchEvent(new Event(ARROW_GEOMETRY_EVENT));
      size = now;
    });
  }, []);
  const { left, top } = cueBodyPlacement(cue.cuePosition, page.heightPoints, page.width / zoom, width + 6, cueScale);
  const fill = dimmed ? dim(category.color) : category.color;
  const text = readableText(category.color);
  const notes = cueBodyNotes(cue, category);
  // An expanded cue's editor lies over its neighbours.
  const expanded = useIsExpanded(cue.id) && editing;
  const style: CSSProperties = {
    position: "absolute",
    left,
    top,
    transform: `translateY(-50%) scale(${cueScale})`,
    transformOrigin: "left center",
    zIndex: expanded || warningLines ? EXPANDED_CUE_Z_INDEX : CUE_Z_INDEX,
    pointerEvents: "auto",
    whiteSpace: "nowrap",
  };
  return (
    <div id={`CueBody${cue.id}`} ref={ref} style={style} data-cue-id={cue.id} onMouseDown={(e) => onSelect(cue.id, { shift: e.shiftKey, command: e.metaKey || e.ctrlKey })}>
      {warningLines && <WarningPopover cueId={cue.id} lines={warningLines} place={ABOVE_THE_BODY} />}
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
        {editing ? (
          <EditableCueContent cue={cue as never} category={category as never} title={cueBodyTitle(cue, category)} notes={notes && <span style={{ marginLeft: 20, marginRight: 10, fontWeight: 400 }}>{notes}</span>} />
        ) : (
          <>
            <span>{cueBodyTitle(cue, category)}</span>
            {notes && <span style={{ marginLeft: 20, marginRight: 10, fontWeight: 400 }}>{notes}</span>}
            <BodyExtensionBadges cue={cue as never} dimmed={dimmed} />
          </>
        )}
      </div>
    </div>
  );
});

// What one body is drawn from besides its page, the zoom and the click handler.
type BodyState = Omit<CueBodyProps, "page" | "zoom" | "onSelect">;

function sameBodies(a: readonly BodyState[], b: readonly BodyState[]): boolean {
  if (a.length !== b.length) return false;
  return a.every((body, i) => (Object.keys(body) as (keyof BodyState)[]).every((key) => body[key] === b[i][key]));
}

interface CuePageProps {
  page: PageBox;
  zoom: number;
  bodies: BodyState[];
  onSelect(cueId: string, keys: ClickModifiers): void;
}

// The blank cue page beside a script page and the bodies of its cues. A Go changes the bodies of
// a page or two: the other pages are not rendered again, nor their elements' styles compared.
const CuePage = memo(
  function CuePage({ page: p, zoom, bodies, onSelect }: CuePageProps) {
    // The cue layer is a stacking context of its own (it is scaled): an expanded editor lies over
    // the next pages' bodies only when its whole layer is raised.
    const expanded = useAnyExpanded(bodies.filter((b) => b.editing).map((b) => b.cue.id));
    return (
      <div
        id={`VirtualCuePage${p.page}`}
        style={{
          position: "absolute",
          left: 9,
          top: p.top,
          width: p.width,
          height: p.height,
          boxSizing: "border-box",
          background: cueOverlayColours.virtualCuePageBackground,
          // Its edge is drawn over the page, not beside its content: the bodies' layer starts at
          // the page's corner, the point their positions, their arrows and the editing layers
          // are measured from (a border would move the bodies 1 px off them).
          boxShadow: `inset 0 0 0 1px ${cueOverlayColours.divider}`,
          pointerEvents: "none",
        }}
      >
        {/* The page's background lies under the arrow layer and its bodies over it, so that arrows
            between two bodies show on the page and run behind the bodies they start from. A page
            without bodies (most of a long script's, away from the current page) has no layer:
            each is a scaled stacking context that every frame's paint and layering walk. */}
        {bodies.length > 0 && (
          <div
            id={`VirtualCuePageCueLayer${p.page}`}
            style={{
              position: "absolute",
              left: 0,
              top: 0,
              width: p.width / zoom,
              height: p.height / zoom,
              transform: "scale(var(--cue-scale, 1))",
              transformOrigin: "top left",
              zIndex: expanded ? EXPANDED_CUE_Z_INDEX : CUE_Z_INDEX,
            }}
          >
            {bodies.map((body) => (
              <CueBody key={body.cue.id} {...body} page={p} zoom={zoom} onSelect={onSelect} />
            ))}
          </div>
        )}
      </div>
    );
  },
  (a, b) => a.page === b.page && a.zoom === b.zoom && a.onSelect === b.onSelect && sameBodies(a.bodies, b.bodies),
);

const NO_CUES: Cue[] = [];

interface LayerProps {
  model: DocumentModel;
  onSelectCue(cueId: string, keys: ClickModifiers): void;
}

interface MeasuredLayout {
  pages: PageBox[];
  // The cue column's left edge inside the container (null until laid out).
  columnLeft: number | null;
}

// The pages and the cue column, measured together at most once per frame: the layers draw from
// these figures and read no layout themselves. Besides the viewer's own layout changes (a page
// drawn at a new size, a zoom), the pages move when the viewer changes width (the window resized,
// the add-cue column gone in performance mode, the table shown or hidden) and when its page list
// changes: the viewer's size and its pages' elements are watched for both.
function useMeasuredLayout(host: { container: HTMLElement } | null): MeasuredLayout {
  const viewer = useViewer();
  const [layout, setLayout] = useState<MeasuredLayout>({ pages: [], columnLeft: null });
  const { document: doc, ready, zoom } = viewer;
  const measured = layout.pages.length > 0;
  useLayoutEffect(() => {
    if (!doc || !ready || !host) return;
    let frame = 0;
    // Boxes that did not move stay the same objects, so that what was drawn from them is kept.
    const measure = () => {
      frame = 0;
      setLayout((old) => {
        const pages = keepUnmovedPages(old.pages, measurePages(doc, zoom));
        const columnLeft = measureCueColumnLeft(doc);
        return pages === old.pages && columnLeft === old.columnLeft ? old : { pages, columnLeft };
      });
    };
    const soon = () => {
      if (!frame) frame = requestAnimationFrame(measure);
    };
    // The first measure is taken at once; later changes are measured once per frame.
    if (measured) soon();
    else measure();
    // The frame's own observers watch its elements.
    const frameWindow = (doc.defaultView ?? window) as Window & typeof globalThis;
    const resized = new frameWindow.ResizeObserver(soon);
    const pageList = doc.getElementById("viewer");
    for (const element of [doc.getElementById("viewerContainer"), host.container, pageList]) if (element) resized.observe(element);
    // What is drawn inside a page (its canvases, text layer) moves no page: only changes of the
    // page list and of its pages' own elements are measured for.
    const changed = new frameWindow.MutationObserver((records) => {
      if (records.some((r) => r.target === pageList || r.target.parentNode === pageList)) soon();
    });
    if (pageList) changed.observe(pageList, { childList: true, subtree: true, attributes: true, attributeFilter: ["style", "class"] });
    return () => {
      cancelAnimationFrame(frame);
      resized.disconnect();
      changed.disconnect();
    };
    // Being measured is what the first measure changes; it starts nothing anew.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [doc, ready, host, viewer.layoutVersion, zoom]);
  return layout;
}

function samePageBox(a: PageBox, b: PageBox): boolean {
  return a.page === b.page && a.left === b.left && a.top === b.top && a.width === b.width && a.height === b.height && a.heightPoints === b.heightPoints;
}
function keepUnmovedPages(old: PageBox[], measured: PageBox[]): PageBox[] {
  let changed = old.length !== measured.length;
  const kept = measured.map((box, i) => {
    if (old[i] && samePageBox(old[i], box)) return old[i];
    changed = true;
    return box;
  });
  return changed ? kept : old;
}

// The arrow layer, drawn into the frame by hand: its paths are many and change one by one.
function ArrowLayer({ host, model, pages, columnLeft, zoom, currentPage, doc, mounted }: { host: { container: HTMLElement; column: HTMLElement }; model: DocumentModel; pages: PageBox[]; columnLeft: number | null; zoom: number; currentPage: number; doc: Document; mounted: unknown }) {
  const layer = useRef<SVGSVGElement>(null);
  const resolve = useMemo(createArrowResolver, []);
  const paint = useMemo(createArrowPainter, []);
  // Asks for a redraw in the next frame, with what the layer was last rendered with.
  const redrawSoon = useRef(() => undefined as void);
  useEffect(() => {
    let frame = 0;
    let retries = 0;
    redrawSoon.current = () => {
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(redraw);
    };
    const redraw = () => {
      const svg = layer.current;
      // Before the pages are measured no arrow has its points: the first drawing waits for them
      // rather than making every cue's path only to make it again a frame later.
      if (!svg || pages.length === 0) return;
      // How long a redraw takes, from resolving the points to the paths being in the frame, for
      // the benchmarks (a user timing measure, "cue-arrow-redraw").
      const start = performance.now();
      const geometry = { pages, zoom, columnLeft, currentPage, doc };
      const drawings = withFollowingEnd(resolve(model, geometry), model, geometry);
      paint(svg, drawings);
      performance.measure("cue-arrow-redraw", { start, end: performance.now() });
      // The layer spans the container's scrolling area, read here (the frame's layout is taken
      // for the redraw anyway) rather than as the layer renders, where each render of the cue
      // layers forced a layout of the frame in the middle of their mount; and read after the
      // paths are written, so that one style update takes in both the render's changes and the
      // paths' (read before, a Go's frame updated the frame's styles twice).
      const width = String(host.container.scrollWidth), height = String(host.container.scrollHeight);
      if (svg.getAttribute("width") !== width) svg.setAttribute("width", width);
      if (svg.getAttribute("height") !== height) svg.setAttribute("height", height);
      // Bodies an arrow runs to may mount a few frames later.
      if (retries++ < MAX_ARROW_RETRIES && drawings.some((d) => d.reason === "linked cue not mounted")) frame = requestAnimationFrame(redraw);
    };
    frame = requestAnimationFrame(redraw);
    return () => cancelAnimationFrame(frame);
  }, [host, model, pages, columnLeft, zoom, currentPage, doc, mounted, resolve, paint]);
  // A body that changed its size (an editor opening) moves the arrows that end at it: only the
  // arrows are drawn again, once per frame however many changes came.
  useEffect(() => {
    const onChange = () => redrawSoon.current();
    doc.addEventListener(ARROW_GEOMETRY_EVENT, onChange);
    return () => doc.removeEventListener(ARROW_GEOMETRY_EVENT, onChange);
  }, [doc]);
  return <svg ref={layer} id="cue-arrow-layer" style={{ position: "absolute", left: 0, top: 0, pointerEvents: "none", zIndex: 2, overflow: "visible" }} />;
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

// The PDF's own page sizes once the viewer has loaded every page; null before, and again from a
// new document until its pages are loaded.
function useLoadedPageSizes(): PageSize[] | null {
  const viewer = useViewer();
  const pdf = viewer.window?.PDFViewerApplication?.pdfDocument ?? null;
  const [sizes, setSizes] = useState<{ pdf: unknown; sizes: PageSize[] } | null>(null);
  useEffect(() => {
    if (!pdf) return;
    let live = true;
    pdfjs.getLoadedPageSizes(viewer).then(
      (found) => live && found && setSizes({ pdf, sizes: found }),
      () => undefined,
    );
    return () => void (live = false);
    // The document decides; the viewer's other changes (a layout, a zoom) do not.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [pdf]);
  return sizes && sizes.pdf === pdf ? sizes.sizes : null;
}

// A window opens with the cue pages in view and their neighbours, with their bodies and labels;
// the others within MOUNTED_PAGE_DISTANCE and the blank pages of the rest of a long script
// (hundreds of elements, each styled) come in a task of their own once the first ones are
// drawn, so that the first cues are not held back by what nobody sees yet. A page that draws no
// frames (hidden) gets them a little later.
const LONGEST_PAGE_WAIT_MS = 100;

function useAllPagesAfterFirstDraw(laidOut: boolean): boolean {
  const [all, setAll] = useState(false);
  useEffect(() => {
    if (all || !laidOut) return;
    let timer = setTimeout(() => setAll(true), LONGEST_PAGE_WAIT_MS);
    const frame = requestAnimationFrame(() => {
      clearTimeout(timer);
      timer = setTimeout(() => setAll(true), 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [all, laidOut]);
  return all;
}

// Memoised: behind the table the window gives it a model that a Go leaves alone.
export const CueLayers = memo(function CueLayers({ model, onSelectCue, linkedGroup, ownPdf }: CueLayersProps) {
  const viewer = useViewer();
  const doc = viewer.document;
  const [host, setHost] = useState<{ container: HTMLElement; column: HTMLElement } | null>(null);
  // Laid out before the frame is drawn, as are the first pages' sizes (useMeasuredLayout): the
  // first cues come with the commit that found the viewer ready, not tasks and frames later.
  useLayoutEffect(() => {
    if (doc && viewer.ready) setHost(ensureDocumentContainer(doc));
  }, [doc, viewer.ready]);
  const { pages, columnLeft } = useMeasuredLayout(host);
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
    // The page list gives way to the column: where the column starts is measured again.
    viewer.bumpLayout();
    // The context's setters are stable; only the sizes decide.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [host, widest, lowest]);

  // Geometry that no longer fits the script is corrected against the pages of this very PDF,
  // once all are loaded with their own sizes, and never while cues or an arrow end are moved;
  // the corrections go through the show action, never from drawing. Nor while the viewer still
  // shows the script before the show's own: an Undo of a replacement that shortened the script
  // puts its cues back on pages the shorter script has not, and they stay there.
  const realSizes = useLoadedPageSizes();
  const moving = useAppSelector((s) => s.window.draggingCues.length > 0 || s.window.cueArrowFollowingCursor !== null);
  useEffect(() => {
    if (!ownPdf || !realSizes || moving || !showScriptInViewer()) return;
    const fixes = sanitizeGeometry(model.cues, realSizes, { cueScale: model.cueScale, zoom: viewer.zoom });
    if (fixes.length > 0) showActions.sanitizeCueGeometry(fixes);
    // Runs when the cues, the cue scale or the pages change, not at a zoom.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [ownPdf, model.cues, model.cueScale, realSizes, moving]);

  const current = useViewerPage();
  const allPages = useAllPagesAfterFirstDraw(pages.length > 0);
  const distance = allPages ? MOUNTED_PAGE_DISTANCE : FIRST_DRAWN_PAGE_DISTANCE;
  const selected = useMemo(() => new Set(model.selection), [model.selection]);
  // The show's part alone decides which cues are drawn: a Go keeps the lists.
  const { cues, categories } = model;
  const byPage = useMemo(() => {
    const map = new Map<number, Cue[]>();
    for (const cue of cues) {
      if (!isCueDrawn(cue, categoryOf({ categories }, cue.cueCategory), current, distance)) continue;
      const list = map.get(cue.cuePosition.page) ?? [];
      list.push(cue);
      map.set(cue.cuePosition.page, list);
    }
    return map;
  }, [cues, categories, current, distance]);
  const byId = useMemo(() => new Map(model.cues.map((c) => [c.id, c])), [model.cues]);

  // The labels' contents come from the show alone; only their faded parts follow the session.
  const labels = useMemo(() => {
    const out: LabelData[] = [];
    for (const cue of model.cues) {
      const d = cue.cueDestination;
      if (!isPageDestination(d) || Math.abs(d.pagePosition.page - current) > distance) continue;
      const page = pages[d.pagePosition.page - 1];
      if (!page) continue;
      const group = linkedGroup([cue.id]).map((id) => byId.get(id)).filter((c): c is Cue => !!c);
      // The group's first cue with a page destination owns the label.
      const owner = group.find((c) => isPageDestination(c.cueDestination));
      if (owner && owner.id !== cue.id) continue;
      // A cue of a hidden category still carries the label of the visible cues linked to it.
      const category = categoryOf(model, cue.cueCategory);
      const parts = labelParts(model, group);
      if (!category.visible && parts.length === 0) continue;
      const highlight = d.highlightPosition && d.highlightPosition.page === d.pagePosition.page ? d.highlightPosition : null;
      out.push({ cue, point: d.pagePosition, highlight, page, group, parts, colour: category.visible ? category.color : parts[0].color });
    }
    return out;
    // The session's part of the model does not change what the labels say.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [model.cues, model.categories, current, distance, pages, linkedGroup, byId]);
  const isDone = (c: Cue) => standbyOf(model, c.id) === "complete" || categoryOf(model, c.cueCategory).visibility === "skipped";

  const performing = model.mode !== "editMode";
  const warningPopover = useWarningPopover(model.cues as never, doc);
  const bodyState = (cue: Cue): BodyState => {
    const category = categoryOf(model, cue.cueCategory);
    const state = standbyOf(model, cue.id);
    const link = isLinkDestination(cue.cueDestination) ? byId.get(cue.cueDestination.cueId) : undefined;
    return {
      cue,
      category,
      cueScale: model.cueScale,
      selected: selected.has(cue.id),
      dimmed: performing && (state === "complete" || category.visibility === "skipped"),
      standby: performing && state === "standby",
      linkedLabel: link ? `Fires with ${categoryOf(model, link.cueCategory).shortHand}-${link.cueNumber}` : null,
      editing: !performing,
      warningLines: warningPopover?.cueId === cue.id ? warningPopover.lines : null,
    };
  };

  if (!host || !doc) return null;
  return (
    <>
      {createPortal(
        <>
          {pages.map((p) =>
            allPages || Math.abs(p.page - current) <= distance ? (
              <CuePage key={p.page} page={p} zoom={zoom} bodies={(byPage.get(p.page) ?? NO_CUES).map(bodyState)} onSelect={onSelectCue} />
            ) : null,
          )}
        </>,
        host.column,
      )}
      {createPortal(
        <>
          <ArrowLayer host={host} model={model} pages={pages} columnLeft={columnLeft} zoom={zoom} currentPage={current} doc={doc} mounted={byPage} />
          {labels.map((label) => (
            <DestinationLabel
              key={label.cue.id}
              label={label}
              zoom={zoom}
              scale={model.cueDestinationScale}
              doneKey={performing ? labelDoneKey(label.group, isDone, (c) => categoryOf(model, c.cueCategory).visible) : ""}
              performing={performing}
            />
          ))}
        </>,
        host.container,
      )}
    </>
  );
});

interface LabelData {
  cue: Cue;
  point: { x: number; y: number; page: number };
  highlight: { x: number; y: number; page: number } | null;
  page: PageBox;
  group: Cue[];
  parts: LabelPart[];
  colour: string;
}

// A label part of a cue that ran is half transparent. Its colour at half alpha draws the same text
// as opacity 0.5 without an effect of its own, which each Go would add to the frame's paint
// properties and have the whole frame laid out and layered again. A struck label keeps the
// opacity: the line through it is drawn in the label's colour, not the part's, and fades only so.
function partStyle(colour: string, done: boolean, struck: boolean): CSSProperties {
  if (!done) return { color: colour };
  return struck ? { color: colour, opacity: 0.5 } : { color: `color-mix(in srgb, ${colour} 50%, transparent)` };
}

// One destination's page label and mark. `doneKey` says which of its group's cues are complete
// or skipped (`labelDoneKey`; "" in edit mode), so that a Go re-renders only the labels it changed.
const DestinationLabel = memo(function DestinationLabel({ label, zoom, scale: s, doneKey, performing }: { label: LabelData; zoom: number; scale: number; doneKey: string; performing: boolean }) {
  const { cue, point, highlight, page, group, parts } = label;
  const doneOf = (id: string) => doneKey !== "" && doneKey[group.findIndex((c) => c.id === id)] === "1";
  const done = labelMarkFaded(doneKey);
  const x = (page.left + point.x * POINT_TO_PIXEL * zoom) / zoom;
  const y = (page.top + (page.heightPoints - point.y) * POINT_TO_PIXEL * zoom) / zoom;
  const circle = cue.cueDestinationShape === "circle";
  const fontSize = 16 * s;
  return (
    <div className="CueDestinationMarks" data-cue-id={cue.id} style={{ position: "absolute", left: 0, top: 0, width: 0, height: 0, transform: "scale(var(--cue-scale, 1))", transformOrigin: "top left", zIndex: 3, pointerEvents: "none" }}>
      {highlight && (
        <HighlightMark
          cueId={cue.id}
          movable={!performing}
          from={{ x, y }}
          to={{ x: (page.left + highlight.x * POINT_TO_PIXEL * zoom) / zoom, y: (page.top + (page.heightPoints - highlight.y) * POINT_TO_PIXEL * zoom) / zoom }}
          colour={parts[0]?.color ?? label.colour}
          faded={done}
        />
      )}
      <div id={`CueDestination${cue.id}`} style={{ position: "absolute", left: x, top: y, width: 0, height: 0, pointerEvents: performing ? "none" : "auto", cursor: performing ? undefined : "grab" }}>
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
          {parts.map((part, i) => (
            <span key={part.cueId} style={partStyle(part.color, doneOf(part.cueId), cue.cueDestinationStrikethrough)}>
              {i > 0 ? ", " : ""}
              {part.text}
            </span>
          ))}
        </div>
      </div>
    </div>
  );
});

// The mark from a destination point to its highlight: a line when they share x (with a wider,
// invisible grip around it), else a box. In edit mode it can be dragged (`HighlightBoxDrag`).
function HighlightMark({ cueId, movable, from, to, colour, faded }: { cueId: string; movable: boolean; from: { x: number; y: number }; to: { x: number; y: number }; colour: string; faded: boolean }) {
  const grip: CSSProperties = { position: "absolute", opacity: faded ? 0.5 : 1, pointerEvents: movable ? "auto" : "none", cursor: movable ? "move" : undefined, touchAction: "none" };
  if (Math.abs(from.x - to.x) <= 0.5)
    return (
      <div
        className="CueHighlightBox"
        data-cue-id={cueId}
        style={{ ...grip, left: from.x - 5, top: Math.min(from.y, to.y), width: 10, height: Math.abs(to.y - from.y), background: `linear-gradient(${colour}, ${colour}) center / 2px 100% no-repeat` }}
      />
    );
  return (
    <div
      className="CueHighlightBox"
      data-cue-id={cueId}
      style={{
        ...grip,
        left: Math.min(from.x, to.x),
        top: Math.min(from.y, to.y),
        width: Math.abs(to.x - from.x),
        height: Math.abs(to.y - from.y),
        boxSizing: "border-box",
        background: `${colour}80`,
        border: `2px solid ${colour}`,
      }}
    />
  );
}
