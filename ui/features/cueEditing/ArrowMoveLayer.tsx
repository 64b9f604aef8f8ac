// Moving a cue's arrow end in edit mode: a press on its destination label (or the arrow button
// of an expanded cue, through `startFollowingCursor`) makes the destination follow the pointer;
// the release links it to the cue body under the pointer, puts it on the script point there, or
// clears it elsewhere; a label pressed and released in place keeps it. Escape ends the move
// without a change. While it moves, the destination's label follows the pointer with the arrow
// drawn to it, and the page under the pointer is kept as the window's `tempPageNumber`; the
// hovered body's border is a style rule in the viewer's frame.
import { useEffect, useRef } from "react";
import { useStore } from "react-redux";
import type { DocumentModel } from "../documentWindow/documentModel";
import { categoryOf } from "../documentWindow/documentModel";
import { setFollowingArrowEnd } from "../documentWindow/cues/arrowLayer";
import { CONTAINER_ID } from "../documentWindow/viewer/pageLayout";
import { useViewer } from "../documentWindow/viewer/ViewerContext";
import { isCueLink, isPageDestination, type CueState } from "../cues/cueTypes";
import { showActions } from "../show/showActions";
import { currentWarningsCheck, uiActions, useAppSelector, type UiStore } from "../uiStore/uiStore";
import { cueIdUnder, scriptPointAt } from "./scriptGeometry";
import { listenAll } from "./listenAll";
import { movedBeyondSlop } from "./highlightBoxMove";

export const HOVER_BORDER_COLOUR = "#f07818";
const HOVER_STYLE_ID = "cueHoverBorder";

// The script page, or the virtual cue page beside it, under a frame point.
function pageUnder(doc: Document, x: number, y: number): number | null {
  for (const element of doc.elementsFromPoint(x, y)) {
    const page = element.closest<HTMLElement>(".page, [id^=VirtualCuePage]");
    if (!page) continue;
    const n = Number(page.dataset.pageNumber ?? /(\d+)$/.exec(page.id)?.[1]);
    if (n > 0) return n;
  }
  return null;
}

// The cue whose destination a move changes: a cue linked to a cue of a hidden category that has
// its own page point changes that cue's point.
export function destinationOwner(cue: CueState, cues: readonly CueState[], isVisible: (categoryId: string) => boolean): CueState {
  if (!isCueLink(cue.cueDestination)) return cue;
  const linkedId = cue.cueDestination.cueId;
  const linked = cues.find((c) => c.id === linkedId);
  return linked && !isVisible(linked.cueCategory) && isPageDestination(linked.cueDestination) ? linked : cue;
}

// The hover border of the body under a dragged arrow end or add-cue button.
export function HoverBorderStyle() {
  const viewer = useViewer();
  const hovered = useAppSelector((s) => s.window.cueArrowHoveredCueId);
  useEffect(() => {
    const doc = viewer.document;
    if (!doc) return;
    doc.getElementById(HOVER_STYLE_ID)?.remove();
    if (!hovered) return;
    const style = doc.createElement("style");
    style.id = HOVER_STYLE_ID;
    style.textContent = `[data-cue-shape-id="${CSS.escape(hovered)}"]{border-color:${HOVER_BORDER_COLOUR} !important}`;
    doc.head.appendChild(style);
    return () => style.remove();
  }, [viewer.document, hovered]);
  return null;
}

export function ArrowMoveLayer({ model }: { model: DocumentModel }) {
  const viewer = useViewer();
  const store = useStore() as UiStore;
  const following = useAppSelector((s) => s.window.cueArrowFollowingCursor);
  const latest = useRef({ model, zoom: viewer.zoom });
  latest.current = { model, zoom: viewer.zoom };
  const editing = model.mode === "editMode";
  // Where the move began with a press on the label (its release ends it), or null when it began
  // with the button.
  const pressedAt = useRef<{ x: number; y: number } | null>(null);

  // A press on a destination label starts a move.
  useEffect(() => {
    const doc = viewer.document;
    if (!doc || !editing) return;
    const onDown = (event: PointerEvent) => {
      if (event.button !== 0) return;
      const state = store.getState().window;
      if (state.pdfInteractionMode === "pdfAnnotation" || state.cueArrowFollowingCursor) return;
      const label = (event.target as Element | null)?.closest?.("[id^=CueDestination]");
      if (!label || label.closest(".CueDestinationFloatingControls, .CueHighlightHandle")) return;
      event.preventDefault();
      event.stopPropagation();
      pressedAt.current = { x: event.clientX, y: event.clientY };
      store.dispatch(uiActions.startFollowingCursor(label.id.slice("CueDestination".length)));
    };
    // A click on the label is no move: released where it was pressed, the destination stays. This
    // listener is there before the move's own, which a quick click can beat.
    const onUp = (event: PointerEvent) => {
      const pressed = pressedAt.current;
      if (!pressed || movedBeyondSlop(pressed, { x: event.clientX, y: event.clientY })) return;
      pressedAt.current = null;
      event.stopImmediatePropagation();
      store.dispatch(uiActions.stopFollowingCursor());
    };
    return listenAll([doc], { pointerdown: onDown, pointerup: onUp }, true);
  }, [viewer.document, editing, store]);

  // A move belongs to edit mode: however the mode changed, it ends with it.
  useEffect(() => {
    if (!editing && following) store.dispatch(uiActions.stopFollowingCursor());
  }, [editing, following, store]);

  useEffect(() => {
    const doc = viewer.document;
    if (!doc || !following || !editing) return;
    const { model: m } = latest.current;
    const cue = m.cues.find((c) => c.id === following);
    if (!cue) {
      store.dispatch(uiActions.stopFollowingCursor());
      return;
    }
    const category = categoryOf(m, cue.cueCategory);
    const owner = destinationOwner(cue, m.cues, (id) => categoryOf(m, id).visible);
    const container = doc.getElementById(CONTAINER_ID);
    // A destination that is drawn follows the pointer itself (moved by a transform, which its
    // own rendering never sets); a cue without one shows a mark there instead.
    const marker = doc.createElement("div");
    marker.id = "cueArrowMarker";
    Object.assign(marker.style, { position: "absolute", width: "14px", height: "14px", marginLeft: "-7px", marginTop: "-7px", borderRadius: "50%", background: category.color, border: "2px solid #ffffff", boxSizing: "border-box", pointerEvents: "none", zIndex: "50", display: "none" });
    container?.appendChild(marker);
    let moved: HTMLElement | null = null;
    const putBack = () => {
      if (!moved) return;
      moved.style.transform = "";
      moved.style.pointerEvents = "";
      moved = null;
    };

    const hoverAt = (x: number, y: number) => {
      const hovered = cueIdUnder(doc, x, y, cue.id);
      if (store.getState().window.cueArrowHoveredCueId !== hovered) store.dispatch(uiActions.setCueArrowHoveredCueId(hovered));
      return hovered;
    };
    const end = () => store.dispatch(uiActions.stopFollowingCursor());
    const onMove = (event: PointerEvent) => {
      const origin = container?.getBoundingClientRect();
      if (!origin) return;
      const x = event.clientX - origin.left;
      const y = event.clientY - origin.top;
      const destination = doc.getElementById(`CueDestination${owner.id}`);
      if (destination !== moved) putBack();
      if (destination) {
        // The label layer is scaled by the zoom from the container's corner.
        const zoom = latest.current.zoom;
        destination.style.transform = `translate(${x / zoom - parseFloat(destination.style.left || "0")}px, ${y / zoom - parseFloat(destination.style.top || "0")}px)`;
        destination.style.pointerEvents = "none";
        moved = destination;
        marker.style.display = "none";
      } else {
        marker.style.display = "block";
        marker.style.left = `${x}px`;
        marker.style.top = `${y}px`;
      }
      setFollowingArrowEnd(doc, { cueId: cue.id, x, y });
      const page = pageUnder(doc, event.clientX, event.clientY);
      if (page !== null && store.getState().window.tempPageNumber !== page) store.dispatch(uiActions.adjustTempPageNumber(page));
      hoverAt(event.clientX, event.clientY);
    };
    const release = (x: number, y: number) => {
      const { model: now, zoom } = latest.current;
      const target = hoverAt(x, y) ?? store.getState().window.cueArrowHoveredCueId;
      if (target && target !== cue.id && now.cues.some((c) => c.id === target)) {
        showActions.updateCueDestination(owner.id, { cueId: target });
        store.dispatch(uiActions.checkWarnings(currentWarningsCheck()));
      } else {
        const point = target === cue.id ? null : scriptPointAt(viewer, zoom, x, y);
        showActions.updateCueArrowPosition(owner.id, point);
      }
      end();
    };
    const onUp = (event: PointerEvent) => {
      const onButton = (event.target as Element | null)?.closest?.(".ArrowButton");
      const pressed = pressedAt.current;
      if (onButton && !pressed) {
        // A mouse click on the button toggles the move: the first click's release keeps it going.
        if (event.pointerType !== "mouse") end();
        return;
      }
      pressedAt.current = null;
      if (pressed && !movedBeyondSlop(pressed, { x: event.clientX, y: event.clientY })) return end();
      release(event.clientX, event.clientY);
    };
    // A release in the page around the viewer lies on no script point.
    const onOuterUp = () => {
      pressedAt.current = null;
      showActions.updateCueArrowPosition(owner.id, null);
      end();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      event.stopPropagation();
      end();
    };
    const stopFrame = listenAll([doc], { pointermove: onMove, pointerup: onUp, keydown: onKey }, true);
    const stopPage = listenAll([window], { pointerup: onOuterUp, keydown: onKey }, true);
    return () => {
      stopFrame();
      stopPage();
      marker.remove();
      putBack();
      setFollowingArrowEnd(doc, null);
      if (store.getState().window.cueArrowHoveredCueId) store.dispatch(uiActions.setCueArrowHoveredCueId(null));
    };
  }, [viewer, following, editing, store]);

  return null;
}
