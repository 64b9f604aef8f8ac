// Dragging a destination's highlight box in edit mode: the point and its highlight move together
// on their page, as one show action (one undo step) at the release. While the pointer moves, the
// label, the box and the arrow's end are shifted in place; a press that moves no more than a few
// pixels changes nothing, and Escape ends the drag without a change.
import { useEffect, useRef } from "react";
import { useStore } from "react-redux";
import { POINT_TO_PIXEL } from "../documentWindow/geometry";
import { useViewer } from "../documentWindow/viewer/ViewerContext";
import { isPageDestination } from "../cues/cueTypes";
import { showActions } from "../show/showActions";
import { getShowState } from "../show/stores";
import type { UiStore } from "../uiStore/uiStore";
import { arrowPathWithEndMoved, movedBeyondSlop, movedHighlightBox } from "./highlightBoxMove";
import { listenAll } from "./listenAll";
import { scriptLayout } from "./scriptGeometry";

export const HIGHLIGHT_BOX_CLASS = "CueHighlightBox";
export const DESTINATION_MARKS_CLASS = "CueDestinationMarks";

interface Press {
  cueId: string;
  pointerId: number;
  start: { x: number; y: number };
  dragging: boolean;
  marks: HTMLElement | null;
  // The cue's arrow and its path as drawn from the show, given back when the drag ends.
  arrow: { path: SVGPathElement; d: string } | null;
}

export function HighlightBoxDrag({ editing }: { editing: boolean }) {
  const viewer = useViewer();
  const store = useStore() as UiStore;
  const zoom = useRef(viewer.zoom);
  zoom.current = viewer.zoom;

  useEffect(() => {
    const doc = viewer.document;
    if (!doc || !editing) return;
    let press: Press | null = null;

    // Where the box would go for the pointer at (x, y), from the show as it is now.
    const moved = (p: Press, x: number, y: number) => {
      const cue = getShowState().cues.find((c) => c.id === p.cueId);
      const d = cue?.cueDestination;
      if (!cue || !isPageDestination(d) || !d.highlightPosition) return null;
      const page = scriptLayout(doc, zoom.current)?.pages[d.pagePosition.page - 1];
      if (!page) return null;
      const next = movedHighlightBox(d.pagePosition, d.highlightPosition, x - p.start.x, y - p.start.y, zoom.current, { width: page.widthPoints, height: page.heightPoints });
      return { cue, from: d.pagePosition, ...next };
    };
    const end = () => {
      if (press?.marks) press.marks.style.translate = "";
      if (press?.arrow) press.arrow.path.setAttribute("d", press.arrow.d);
      press = null;
    };
    const onDown = (event: PointerEvent) => {
      if (event.button !== 0 || press) return;
      const ui = store.getState().window;
      if (ui.pdfInteractionMode === "pdfAnnotation" || ui.cueArrowFollowingCursor) return;
      const box = (event.target as Element | null)?.closest?.(`.${HIGHLIGHT_BOX_CLASS}`) as HTMLElement | null;
      const cueId = box?.dataset.cueId;
      if (!box || !cueId) return;
      event.preventDefault();
      event.stopPropagation();
      box.setPointerCapture?.(event.pointerId);
      const path = doc.querySelector<SVGPathElement>(`#cue-arrow-layer path[data-cue-id="${CSS.escape(cueId)}"]`);
      const arrow = path ? { path, d: path.getAttribute("d") ?? "" } : null;
      press = { cueId, pointerId: event.pointerId, start: { x: event.clientX, y: event.clientY }, dragging: false, marks: box.closest(`.${DESTINATION_MARKS_CLASS}`), arrow };
    };
    const onMove = (event: PointerEvent) => {
      if (!press || event.pointerId !== press.pointerId) return;
      const at = { x: event.clientX, y: event.clientY };
      if (!press.dragging && !movedBeyondSlop(press.start, at)) return;
      press.dragging = true;
      const next = moved(press, at.x, at.y);
      if (!next || !press.marks) return;
      const scale = POINT_TO_PIXEL * zoom.current;
      const dx = (next.point.x - next.from.x) * scale;
      const dy = (next.from.y - next.point.y) * scale;
      press.marks.style.translate = `${dx}px ${dy}px`;
      // The arrow runs to where the destination is going.
      if (press.arrow) press.arrow.path.setAttribute("d", arrowPathWithEndMoved(press.arrow.d, dx, dy));
    };
    const onUp = (event: PointerEvent) => {
      if (!press || event.pointerId !== press.pointerId) return;
      const next = press.dragging ? moved(press, event.clientX, event.clientY) : null;
      end();
      if (next) showActions.updateCueDestinationAndHighlightPosition(next.cue.id, next.point, next.highlight);
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || !press) return;
      event.preventDefault();
      event.stopPropagation();
      end();
    };
    const stop = listenAll([doc], { pointerdown: onDown, pointermove: onMove, pointerup: onUp, pointercancel: end, keydown: onKey }, true);
    const stopPage = listenAll([window], { keydown: onKey }, true);
    return () => {
      stop();
      stopPage();
      end();
    };
  }, [viewer.document, editing, store]);

  return null;
}
