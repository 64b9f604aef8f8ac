// Moving cues by their drag handles in edit mode. While the pointer moves, copies of the dragged
// bodies follow it in an overlay of the viewer's frame (the stored show is not touched, so
// nothing re-renders but the overlay); the drop writes every dragged cue's move in one show
// action, so one undo step takes the whole drag back.
import { useEffect, useRef } from "react";
import { useStore } from "react-redux";
import { pixelDeltaToPoints, POINT_TO_PIXEL } from "../documentWindow/geometry";
import type { DocumentModel } from "../documentWindow/documentModel";
import { categoryOf } from "../documentWindow/documentModel";
import { CONTAINER_ID } from "../documentWindow/viewer/pageLayout";
import { useViewer } from "../documentWindow/viewer/ViewerContext";
import { isPageDestination } from "../cues/cueTypes";
import { editSelectionActions } from "../show/sessionActions";
import { showActions, type PositionDelta } from "../show/showActions";
import { userSettingsSelectors } from "../show/selectors";
import { getShowState } from "../show/stores";
import { currentWarningsCheck, uiActions, type UiStore } from "../uiStore/uiStore";
import { DRAG_HANDLE_ATTRIBUTE } from "./CueEditHandles";
import { listenAll } from "./listenAll";
import { autoScrollStep, keepOnScript, snapBody, type SnapCandidate } from "./dragSnapping";
import { pageAtHeight, scriptLayout, storedBodyPoint, type ScriptLayout } from "./scriptGeometry";
import { followDrag, liftArrows } from "./dragArrows";

const START_DISTANCE_PX = 5;
const HOLD_MS = 200;
const HOLD_SLACK_PX = 10;
const GUIDE_COLOUR = "#2196f3";
const HIDE_STYLE_ID = "cueDragHidden";

interface Pending {
  cueId: string;
  pointerId: number;
  x: number;
  y: number;
  timer: ReturnType<typeof setTimeout>;
  handle: Element;
}

interface Drag {
  cueId: string;
  ids: string[];
  layout: ScriptLayout;
  zoom: number;
  start: { left: number; centreY: number };
  grab: { x: number; y: number };
  width: number;
  height: number;
  bodyHeightPx: number;
  candidates: SnapCandidate[];
  destinationY: number | null;
  horizontal: boolean;
  vertical: boolean;
  overlay: HTMLElement;
  movers: HTMLElement[];
  guideX: HTMLElement;
  guideY: HTMLElement;
  pointer: { x: number; y: number };
  at: { left: number; centreY: number };
  shift: boolean;
  frame: number;
  arrows: ReturnType<typeof liftArrows>;
  /** The container's box in the frame's viewport, measured again only when the view scrolls. */
  origin: { left: number; top: number };
  /** The viewer's box, for the automatic scrolling at its edges. */
  view: { left: number; top: number; width: number; height: number } | null;
}

function guide(doc: Document, vertical: boolean): HTMLElement {
  const line = doc.createElement("div");
  Object.assign(line.style, {
    position: "absolute",
    visibility: "hidden",
    willChange: "translate",
    pointerEvents: "none",
    [vertical ? "borderLeft" : "borderTop"]: `1px dashed ${GUIDE_COLOUR}`,
    [vertical ? "top" : "left"]: "0",
    [vertical ? "height" : "width"]: "100%",
  });
  line.className = vertical ? "cue-snap-guide-x" : "cue-snap-guide-y";
  return line;
}

export function CueDragLayer({ model, linkedGroup }: { model: DocumentModel; linkedGroup(ids: readonly string[]): string[] }) {
  const viewer = useViewer();
  const store = useStore() as UiStore;
  const latest = useRef({ model, linkedGroup, zoom: viewer.zoom });
  latest.current = { model, linkedGroup, zoom: viewer.zoom };
  const editing = model.mode === "editMode";

  useEffect(() => {
    const doc = viewer.document;
    if (!doc || !editing) return;
    let pending: Pending | null = null;
    let drag: Drag | null = null;

    const measureOrigin = () => {
      const box = doc.getElementById(CONTAINER_ID)!.getBoundingClientRect();
      return { left: box.left, top: box.top };
    };
    const contentPoint = (x: number, y: number, origin = measureOrigin()) => ({ x: x - origin.left, y: y - origin.top });

    // A pointer move costs no layout: the container's box is kept from the last scroll, and the
    // moving copies and guides are moved by transforms on their own layers.
    const place = (d: Drag) => {
      const began = performance.now();
      const p = contentPoint(d.pointer.x, d.pointer.y, d.origin);
      const rawLeft = p.x - d.grab.x;
      const rawCentre = p.y - d.grab.y;
      const page = pageAtHeight(d.layout.pages, rawCentre);
      const snapped = snapBody(rawLeft, rawCentre, d.candidates, { horizontal: d.horizontal, vertical: d.vertical, page: page?.page ?? 1, destinationY: d.destinationY });
      const pages = d.layout.pages;
      const last = pages[pages.length - 1];
      const kept = keepOnScript(snapped.left, snapped.centreY, d.width, d.height, {
        top: pages[0].top - 9,
        bottom: last.top + last.height,
        pageLeft: d.layout.cuePageLeft,
        pageRight: d.layout.cuePageLeft + (page?.width ?? last.width),
      });
      d.at = kept;
      const dx = kept.left - d.start.left;
      const dy = kept.centreY - d.start.centreY;
      for (const mover of d.movers) mover.style.translate = `${dx}px ${dy}px`;
      followDrag(d.arrows.arrows, { x: dx, y: dy }, d.shift, d.zoom);
      const showX = snapped.guideX !== null && kept.left === snapped.left;
      const showY = snapped.guideY !== null && kept.centreY === snapped.centreY;
      d.guideX.style.visibility = showX ? "visible" : "hidden";
      if (showX) d.guideX.style.translate = `${kept.left}px 0`;
      d.guideY.style.visibility = showY ? "visible" : "hidden";
      if (showY) d.guideY.style.translate = `0 ${kept.centreY}px`;
      // For the benchmarks: the work of one pointer move (a user timing measure).
      performance.measure("cue-drag-move", { start: began, end: performance.now() });
    };

    const measureView = () => {
      const box = doc.getElementById("viewerContainer")?.getBoundingClientRect();
      return box ? { left: box.left, top: box.top, width: box.width, height: box.height } : null;
    };
    const tick = () => {
      if (!drag) return;
      const step = drag.view ? autoScrollStep(drag.pointer, drag.view) : { dx: 0, dy: 0 };
      if (step.dx || step.dy) {
        doc.getElementById("viewerContainer")?.scrollBy(step.dx, step.dy);
        drag.origin = measureOrigin();
        place(drag);
      }
      drag.frame = requestAnimationFrame(tick);
    };
    // Any scroll of the view (the wheel as well) moves the container under the pointer.
    const onScroll = () => {
      if (!drag) return;
      drag.origin = measureOrigin();
      place(drag);
    };

    const begin = (p: Pending, x: number, y: number) => {
      const { model: m, linkedGroup: group, zoom } = latest.current;
      const layout = scriptLayout(doc, zoom);
      const cue = m.cues.find((c) => c.id === p.cueId);
      const body = doc.getElementById(`CueBody${p.cueId}`);
      const container = doc.getElementById(CONTAINER_ID);
      const start = cue && layout ? storedBodyPoint(cue, layout, zoom) : null;
      if (!layout || !cue || !body || !container || !start || layout.pages.length === 0) return;
      const selection = editSelectionActions.getSelectedCues();
      const ids = selection.includes(cue.id) ? m.cues.filter((c) => selection.includes(c.id)).map((c) => c.id) : [cue.id];
      const dragged = new Set(ids);
      const linked = new Set(group([cue.id]));
      const candidates: SnapCandidate[] = [];
      for (const other of m.cues) {
        if (dragged.has(other.id) || !categoryOf(m, other.cueCategory).visible) continue;
        const at = storedBodyPoint(other, layout, zoom);
        if (at) candidates.push({ ...at, page: other.cuePosition.page, linked: linked.has(other.id) });
      }
      let destinationY: number | null = null;
      if (isPageDestination(cue.cueDestination)) {
        const page = layout.pages[cue.cueDestination.pagePosition.page - 1];
        if (page) destinationY = page.top + (page.heightPoints - cue.cueDestination.pagePosition.y) * POINT_TO_PIXEL * zoom;
      }
      const user = userSettingsSelectors.userSettings(getShowState());
      const overlay = doc.createElement("div");
      overlay.id = "cueDragOverlay";
      Object.assign(overlay.style, { position: "absolute", left: "0", top: "0", width: "100%", height: "100%", pointerEvents: "none", zIndex: "40" });
      const movers: HTMLElement[] = [];
      for (const id of ids) {
        const original = doc.getElementById(`CueBody${id}`);
        const other = m.cues.find((c) => c.id === id);
        const page = other ? layout.pages[other.cuePosition.page - 1] : undefined;
        if (!original || !page) continue;
        // A copy of the body in a box laid out like its cue layer (unzoomed pixels, scaled).
        const mover = doc.createElement("div");
        Object.assign(mover.style, { position: "absolute", left: `${layout.cuePageLeft}px`, top: `${page.top}px`, width: `${page.width / zoom}px`, height: `${page.height / zoom}px`, transform: `scale(${zoom})`, transformOrigin: "top left", willChange: "translate" });
        const copy = original.cloneNode(true) as HTMLElement;
        copy.id = `CueOverlay${id}`;
        copy.style.zIndex = "30";
        mover.appendChild(copy);
        overlay.appendChild(mover);
        movers.push(mover);
      }
      const guideX = guide(doc, true);
      const guideY = guide(doc, false);
      overlay.append(guideX, guideY);
      const arrows = liftArrows(doc, overlay, m.cues, new Set(ids));
      container.appendChild(overlay);
      const hidden = doc.createElement("style");
      hidden.id = HIDE_STYLE_ID;
      hidden.textContent = ids.map((id) => `#CueBody${id}`).join(",") + "{visibility:hidden}";
      doc.head.appendChild(hidden);
      const box = body.getBoundingClientRect();
      const pointer = contentPoint(x, y);
      drag = {
        cueId: cue.id,
        ids,
        layout,
        zoom,
        start,
        grab: { x: pointer.x - start.left, y: pointer.y - start.centreY },
        width: box.width,
        height: box.height,
        bodyHeightPx: body.offsetHeight || 50,
        candidates,
        destinationY,
        horizontal: !user?.disableHorizontalSnapping,
        vertical: !user?.disableVerticalSnapping,
        overlay,
        movers,
        guideX,
        guideY,
        pointer: { x, y },
        at: start,
        shift: false,
        frame: 0,
        arrows,
        origin: measureOrigin(),
        view: measureView(),
      };
      store.dispatch(uiActions.setDraggingCues(ids));
      store.dispatch(uiActions.setOffsetMap(Object.fromEntries(ids.map((id) => [id, offsetFrom(m, cue.id, id)]))));
      drag.frame = requestAnimationFrame(tick);
      place(drag);
    };

    const finish = (commit: boolean) => {
      const d = drag;
      drag = null;
      if (!d) return;
      cancelAnimationFrame(d.frame);
      d.arrows.drop();
      d.overlay.remove();
      doc.getElementById(HIDE_STYLE_ID)?.remove();
      store.dispatch(uiActions.setDraggingCues([]));
      store.dispatch(uiActions.setOffsetMap({}));
      if (!commit) return;
      const dxPx = (d.at.left - d.start.left) / d.zoom;
      const dyPx = (d.at.centreY - d.start.centreY) / d.zoom;
      if (Math.abs(dxPx) < 0.01 && Math.abs(dyPx) < 0.01) return;
      const { dx, dy } = pixelDeltaToPoints(dxPx, dyPx);
      const pageHeights = d.layout.pages.map((p) => p.heightPoints);
      const pageWidths = d.layout.pages.map((p) => p.widthPoints);
      const deltas: PositionDelta[] = d.ids.map((cueId) => ({
        cueId,
        xDelta: dx,
        positionDelta: dy,
        zoomLevel: d.zoom,
        pageHeights,
        pageWidths,
        cueHeight: d.bodyHeightPx,
        moveDestination: d.shift,
      }));
      showActions.updateCuePositionsByDeltas(deltas);
      store.dispatch(uiActions.checkWarnings(currentWarningsCheck()));
    };

    const clearPending = () => {
      if (pending) clearTimeout(pending.timer);
      pending = null;
    };

    const onDown = (event: PointerEvent) => {
      if (event.button !== 0 || drag) return;
      const handle = (event.target as Element | null)?.closest?.(`[${DRAG_HANDLE_ATTRIBUTE}]`);
      if (!handle) return;
      event.preventDefault();
      event.stopPropagation();
      clearPending();
      const cueId = handle.getAttribute(DRAG_HANDLE_ATTRIBUTE)!;
      const p: Pending = {
        cueId,
        pointerId: event.pointerId,
        x: event.clientX,
        y: event.clientY,
        handle,
        timer: setTimeout(() => {
          if (pending === p) {
            pending = null;
            begin(p, p.x, p.y);
          }
        }, HOLD_MS),
      };
      pending = p;
      try {
        (handle as HTMLElement).setPointerCapture?.(event.pointerId);
      } catch {
        // A pointer the browser no longer tracks: the document's listeners still follow it.
      }
    };
    const onMove = (event: PointerEvent) => {
      if (pending && event.pointerId === pending.pointerId) {
        const moved = Math.hypot(event.clientX - pending.x, event.clientY - pending.y);
        if (moved >= START_DISTANCE_PX) {
          const p = pending;
          clearPending();
          begin(p, p.x, p.y);
        } else if (moved > HOLD_SLACK_PX) clearPending();
      }
      if (!drag) return;
      drag.pointer = { x: event.clientX, y: event.clientY };
      drag.shift = event.shiftKey;
      place(drag);
    };
    const onUp = (event: PointerEvent) => {
      clearPending();
      if (!drag) return;
      drag.pointer = { x: event.clientX, y: event.clientY };
      drag.shift = event.shiftKey;
      const view = doc.getElementById("viewerContainer")?.getBoundingClientRect();
      const inside = !!view && event.clientX >= view.left && event.clientX <= view.right && event.clientY >= view.top && event.clientY <= view.bottom;
      if (inside) place(drag);
      finish(inside);
    };
    const onCancel = () => {
      clearPending();
      finish(false);
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape" && drag) {
        event.preventDefault();
        finish(false);
      }
    };
    const stopFrame = listenAll([doc], { pointerdown: onDown, pointermove: onMove, pointerup: onUp, pointercancel: onCancel, keydown: onKey, scroll: onScroll }, true);
    const stopPage = listenAll([window], { keydown: onKey }, true);
    return () => {
      clearPending();
      finish(false);
      stopFrame();
      stopPage();
    };
  }, [viewer.document, editing, store]);

  return null;
}

// Each dragged cue's offset (points, same page) from the one under the pointer.
function offsetFrom(model: DocumentModel, from: string, to: string): { x: number; y: number; page: number } {
  const a = model.cues.find((c) => c.id === from)?.cuePosition;
  const b = model.cues.find((c) => c.id === to)?.cuePosition;
  if (!a || !b) return { x: 0, y: 0, page: 0 };
  return { x: b.x - a.x, y: b.y - a.y, page: b.page - a.page };
}
