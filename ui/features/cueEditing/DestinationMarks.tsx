// The edit-mode controls of the destination nearest the pointer (within 56 px of its point, its
// highlight point or its label; a press elsewhere moved beyond a few pixels puts them away until
// it ends): buttons that circle, clear or strike through the label, and the handle that sets the
// highlight point. They sit in the viewer's frame and are styled inline.
import { useEffect, useRef, useState, type CSSProperties, type PointerEvent as ReactPointerEvent } from "react";
import { createPortal } from "react-dom";
import { useStore } from "react-redux";
import type { DocumentModel } from "../documentWindow/documentModel";
import { categoryOf } from "../documentWindow/documentModel";
import { CONTAINER_ID } from "../documentWindow/viewer/pageLayout";
import { useViewer } from "../documentWindow/viewer/ViewerContext";
import { isPageDestination, type CuePosition, type CueState } from "../cues/cueTypes";
import { showActions } from "../show/showActions";
import { getShowState } from "../show/stores";
import { currentWarningsCheck, uiActions, type UiStore } from "../uiStore/uiStore";
import { POINT_TO_PIXEL } from "../documentWindow/geometry";
import { scriptLayout, scriptPointAt, type ScriptLayout } from "./scriptGeometry";
import { movedDestination, RECENT_HANDLE_MS } from "./recentDestination";
import { movedBeyondSlop } from "./highlightBoxMove";
import { listenAll } from "./listenAll";

export const MARK_REACH_PX = 56;
const HANDLE_SIZE = 36;
const HIGHLIGHT_SNAP_PX = 12;

interface Near {
  cueId: string;
  point: { x: number; y: number };
  highlight: { x: number; y: number } | null;
  labelTop: number;
}

const distanceToBox = (x: number, y: number, box: DOMRect) => Math.hypot(Math.max(box.left - x, 0, x - box.right), Math.max(box.top - y, 0, y - box.bottom));

// The highlight's new point for a release: none near the destination point, the point's x when
// within reach horizontally, else where it was released.
export function highlightForRelease(destination: CuePosition, released: CuePosition, pixelsPerPoint: number): CuePosition | null {
  const dx = Math.abs(released.x - destination.x) * pixelsPerPoint;
  const dy = Math.abs(released.y - destination.y) * pixelsPerPoint;
  if (released.page === destination.page && Math.hypot(dx, dy) <= HIGHLIGHT_SNAP_PX) return null;
  return dx <= HIGHLIGHT_SNAP_PX && released.page === destination.page ? { ...released, x: destination.x } : released;
}

const button: CSSProperties = {
  font: "600 12px Inter, Avenir, Helvetica, Arial, sans-serif",
  padding: "4px 8px",
  border: "none",
  borderRadius: 6,
  background: "#1f2937",
  color: "#ffffff",
  cursor: "pointer",
  whiteSpace: "nowrap",
};

// The marks of a destination found from the page layout (no pointer near it).
function nearFromLayout(cue: CueState, layout: ScriptLayout | null, zoom: number): Near | null {
  const d = cue.cueDestination;
  if (!layout || !isPageDestination(d)) return null;
  const at = (p: CuePosition) => {
    const page = layout.pages[p.page - 1];
    return page ? { x: page.left + p.x * POINT_TO_PIXEL * zoom, y: page.top + (page.heightPoints - p.y) * POINT_TO_PIXEL * zoom } : null;
  };
  const point = at(d.pagePosition);
  if (!point) return null;
  return { cueId: cue.id, point, highlight: d.highlightPosition ? at(d.highlightPosition) : null, labelTop: point.y - 20 };
}

// The cue whose destination was just moved or added, for RECENT_HANDLE_MS.
function useRecentDestination(cues: readonly CueState[], editing: boolean): string | null {
  const [recent, setRecent] = useState<string | null>(null);
  const previous = useRef(cues);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => {
    const moved = editing ? movedDestination(previous.current, cues) : null;
    previous.current = cues;
    if (!moved) return;
    clearTimeout(timer.current);
    setRecent(moved);
    timer.current = setTimeout(() => setRecent(null), RECENT_HANDLE_MS);
  }, [cues, editing]);
  useEffect(() => () => clearTimeout(timer.current), []);
  return recent;
}

export function DestinationMarks({ model }: { model: DocumentModel }) {
  const viewer = useViewer();
  const store = useStore() as UiStore;
  const [near, setNear] = useState<Near | null>(null);
  const [dragging, setDragging] = useState<{ x: number; y: number } | null>(null);
  const [pressCancelled, setPressCancelled] = useState(false);
  const latest = useRef({ model, zoom: viewer.zoom, near });
  latest.current = { model, zoom: viewer.zoom, near };
  const editing = model.mode === "editMode";
  const doc = viewer.document;
  const container = doc?.getElementById(CONTAINER_ID) ?? null;
  const recent = useRecentDestination(model.cues, editing);

  useEffect(() => {
    if (!doc || !editing) return setNear(null);
    // A press held and moved beyond the slop (dragging a label, a box, a selection of text) puts
    // the marks away until it ends.
    let press: { x: number; y: number } | null = null;
    const onDown = (event: PointerEvent) => {
      const onMarks = (event.target as Element | null)?.closest?.(".CueDestinationFloatingControls, .CueHighlightHandle");
      press = onMarks ? null : { x: event.clientX, y: event.clientY };
    };
    const onUp = () => {
      press = null;
      setPressCancelled(false);
    };
    const onMove = (event: PointerEvent) => {
      if (press && event.buttons !== 0 && movedBeyondSlop(press, { x: event.clientX, y: event.clientY })) {
        press = null;
        setNear(null);
        setPressCancelled(true);
      }
      const ui = store.getState().window;
      if (ui.cueArrowFollowingCursor || (ui.draggingCues as unknown[]).length > 0 || event.buttons !== 0) return;
      const origin = doc.getElementById(CONTAINER_ID)?.getBoundingClientRect();
      if (!origin) return;
      if ((event.target as Element | null)?.closest?.(".CueDestinationFloatingControls, .CueHighlightHandle")) return;
      const { model: m, zoom } = latest.current;
      const layout = scriptLayout(doc, zoom);
      let best: Near | null = null;
      let bestDistance = MARK_REACH_PX;
      for (const element of doc.querySelectorAll<HTMLElement>("[id^=CueDestination]")) {
        if (!/^CueDestination[0-9a-f-]+$/i.test(element.id)) continue;
        const cueId = element.id.slice("CueDestination".length);
        const anchor = element.getBoundingClientRect();
        const label = element.querySelector(".CueDestinationLabel")?.getBoundingClientRect();
        const cue = m.cues.find((c) => c.id === cueId);
        let highlight: { x: number; y: number } | null = null;
        if (cue && isPageDestination(cue.cueDestination) && cue.cueDestination.highlightPosition && layout) {
          const h = cue.cueDestination.highlightPosition;
          const page = layout.pages[h.page - 1];
          if (page) highlight = { x: page.left + h.x * POINT_TO_PIXEL * zoom, y: page.top + (page.heightPoints - h.y) * POINT_TO_PIXEL * zoom };
        }
        const distances = [Math.hypot(event.clientX - anchor.left, event.clientY - anchor.top)];
        if (label) distances.push(distanceToBox(event.clientX, event.clientY, label));
        if (highlight) distances.push(Math.hypot(event.clientX - origin.left - highlight.x, event.clientY - origin.top - highlight.y));
        const distance = Math.min(...distances);
        if (distance <= bestDistance) {
          bestDistance = distance;
          best = { cueId, point: { x: anchor.left - origin.left, y: anchor.top - origin.top }, highlight, labelTop: (label?.top ?? anchor.top) - origin.top };
        }
      }
      const current = latest.current.near;
      if (best?.cueId !== current?.cueId || best?.point.x !== current?.point.x || best?.point.y !== current?.point.y || best?.highlight?.x !== current?.highlight?.x)
        setNear(best);
    };
    return listenAll([doc], { pointerdown: onDown, pointermove: onMove, pointerup: onUp, pointercancel: onUp }, true);
  }, [doc, editing, store]);

  // The marks follow the show: a cleared destination loses them.
  const recentCue = !near && recent ? model.cues.find((c) => c.id === recent) : undefined;
  const shown = near ?? (recentCue && doc ? nearFromLayout(recentCue, scriptLayout(doc, viewer.zoom), viewer.zoom) : null);
  const cue = shown ? model.cues.find((c) => c.id === shown.cueId) : undefined;
  if (!doc || !container || !editing || !shown || !cue || !isPageDestination(cue.cueDestination) || (pressCancelled && !dragging)) return null;
  const colour = categoryOf(model, cue.cueCategory).color;
  const circled = cue.cueDestinationShape === "circle";
  const struck = cue.cueDestinationStrikethrough;
  const handleAt = dragging ?? shown.highlight ?? shown.point;

  const onHandleDown = (event: ReactPointerEvent<HTMLDivElement>) => {
    event.preventDefault();
    event.stopPropagation();
    event.currentTarget.setPointerCapture(event.pointerId);
    setDragging(handleAt);
  };
  const onHandleMove = (event: ReactPointerEvent<HTMLDivElement>) => {
    if (!dragging) return;
    const origin = container.getBoundingClientRect();
    setDragging({ x: event.clientX - origin.left, y: event.clientY - origin.top });
  };
  const onHandleUp = (event: ReactPointerEvent<HTMLDivElement>) => {
    if (!dragging) return;
    setDragging(null);
    const released = scriptPointAt(viewer, viewer.zoom, event.clientX, event.clientY);
    // The destination as the show holds it at the release (another window may have moved it).
    const now = getShowState().cues.find((c) => c.id === cue.id)?.cueDestination;
    if (!released || !isPageDestination(now)) return;
    const highlight = highlightForRelease(now.pagePosition, released, POINT_TO_PIXEL * viewer.zoom);
    if (highlight) showActions.updateCueHighlightPosition(cue.id, highlight);
    else showActions.updateCueDestinationAndHighlightPosition(cue.id, now.pagePosition, null);
  };

  return createPortal(
    <>
      <div className="CueDestinationFloatingControlsAnchor" style={{ position: "absolute", left: shown.point.x, top: shown.labelTop, width: 0, height: 0, zIndex: 45 }}>
        <div className="CueDestinationFloatingControls" style={{ position: "absolute", left: 0, bottom: 6, display: "flex", gap: 4, padding: 4, borderRadius: 8, background: "rgba(15, 23, 42, 0.85)", boxShadow: "0 2px 8px rgba(0,0,0,0.3)" }}>
          <button type="button" style={button} aria-label={circled ? "Remove circle" : "Circle destination"} title={circled ? "Remove circle" : "Circle destination"} onClick={() => showActions.cycleCueDestinationShape(cue.id)}>
            ◯
          </button>
          <button
            type="button"
            style={button}
            aria-label="Clear cue destination"
            title="Clear cue destination"
            onClick={() => {
              showActions.clearCueDestination(cue.id);
              store.dispatch(uiActions.checkWarnings(currentWarningsCheck()));
              setNear(null);
            }}
          >
            ✕
          </button>
          <button type="button" style={{ ...button, textDecoration: "line-through" }} aria-label={struck ? "Remove strikethrough" : "Strikethrough"} title={struck ? "Remove strikethrough" : "Strikethrough"} onClick={() => showActions.toggleCueDestinationStrikethrough(cue.id)}>
            S
          </button>
        </div>
      </div>
      <div
        className="CueHighlightHandle"
        role="button"
        aria-label="Drag cue highlight handle"
        onPointerDown={onHandleDown}
        onPointerMove={onHandleMove}
        onPointerUp={onHandleUp}
        style={{ position: "absolute", left: handleAt.x - HANDLE_SIZE / 2, top: handleAt.y - HANDLE_SIZE / 2, width: HANDLE_SIZE, height: HANDLE_SIZE, cursor: "crosshair", zIndex: 46, display: "flex", alignItems: "center", justifyContent: "center", touchAction: "none" }}
      >
        <span style={{ width: 12, height: 12, borderRadius: "50%", background: colour, boxShadow: "0 0 0 2px #ffffff", pointerEvents: "none" }} />
      </div>
    </>,
    container,
  );
}
