// Dragging a destination's highlight box in edit mode: the point and its highlight move together
// on their page, as one show action (one undo step) at the release. While the pointer moves the
// label and the box are shifted in place; a press that moves no more than a few pixels changes
// nothing, and Escape ends the drag without a change.
import { useEffect, useRef } from "react";
import { useStore } from "react-redux";
import { POINT_TO_PIXEL } from "../documentWindow/geometry";
import { useViewer } from "../documentWindow/viewer/ViewerContext";
import { isPageDestination } from "../cues/cueTypes";
import { showActions } from "../show/showActions";
import { getShowState } from "../show/stores";
import type { UiStore } from "../uiStore/uiStore";
import { movedBeyondSlop, movedHighlightBox } from "./highlightBoxMove";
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
      press = { cueId, pointerId: event.pointerId, start: { x: event.clientX, y: event.clientY }, dragging: false, marks: box.closest(`.${DESTINATION_MARKS_CLASS}`) };
    };
    const onMove = (event: PointerEvent) => {
      if (!press || event.pointerId !== press.pointerId) return;
      const at = { x: event.clientX, y: event.clientY };
      if (!press.dragging && !movedBeyondSlop(press.start, at)) return;
      press.dragging = true;
      const next = moved(press, at.x, at.y);
      if (!next || !press.marks) return;
      const scale = POINT_TO_PIXEL * zoom.current;
      press.marks.style.translate = `${(next.point.x - next.from.x) * scale}px ${(next.from.y - next.point.y) * scale}px`;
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
