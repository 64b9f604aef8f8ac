// The widget commands of the document window; the app bar's window events run the ones the
// widgets window sends.
import { useMemo, useRef } from "react";
import type { DocumentModel } from "../documentWindow/documentModel";
import { linkedGroupClosure } from "../cues/linkGroups";
import { documentModelNow } from "../documentWindow/modelNow";
import { setPerformanceSelection } from "../documentWindow/performance/goActions";
import { useViewer } from "../documentWindow/viewer/ViewerContext";
import { pdfjs } from "../documentWindow/viewer/pdfjsAdapter";
import { editSelectionActions } from "../show/sessionActions";
import type { WidgetCommands } from "./WidgetCommands";

type Viewer = ReturnType<typeof useViewer>;

/** The page the viewer moves to: one on, within the script; null at its first or last page. */
export function steppedPage(current: number, count: number, step: 1 | -1): number | null {
  const next = current + step;
  return next >= 1 && next <= count ? next : null;
}

export function showPage(viewer: Viewer, page: number, behavior: ScrollBehavior = "auto"): void {
  const container = pdfjs.getViewerDomReference(viewer.document);
  const offset = pdfjs.pageOffsetInViewer(viewer.document, page);
  viewer.setCurrentPage(page);
  if (container && offset) container.scrollTo({ top: offset.top, behavior });
}

export function stepPage(viewer: Viewer, step: 1 | -1): void {
  const page = steppedPage(pdfjs.getCurrentPage(viewer) || viewer.currentPageNow(), pdfjs.getPageCount(viewer), step);
  if (page !== null) showPage(viewer, page);
}

export interface PerformanceControls {
  go(): void;
  back(): void;
}

export function useDocumentWidgetCommands(model: DocumentModel, performance: PerformanceControls, linkedGroup: (ids: readonly string[]) => string[]): WidgetCommands {
  const viewer = useViewer();
  const latest = useRef({ model, performance, viewer, linkedGroup });
  latest.current = { model, performance, viewer, linkedGroup };
  const commands = useMemo<WidgetCommands>(
    () => ({
      go: () => latest.current.performance.go(),
      back: () => latest.current.performance.back(),
      nextPage: () => stepPage(latest.current.viewer, 1),
      previousPage: () => stepPage(latest.current.viewer, -1),
      goToCue: (cueId) => {
        // The show as the stores hold it at the press.
        const m = documentModelNow();
        const v = latest.current.viewer;
        const cue = m.cues.find((c) => c.id === cueId);
        if (!cue) return;
        if (m.mode === "performanceMode") setPerformanceSelection(linkedGroupClosure(m.cues, [cueId]));
        else editSelectionActions.setSelectedCues([cueId]);
        showPage(v, cue.cuePosition.page);
      },
    }),
    [],
  );

  return commands;
}

/** A key the widgets window passes on, pressed again in this window's performance mode. */
export function replayPerformanceKey(payload: Record<string, unknown>): void {
  if (typeof payload.key !== "string") return;
  window.dispatchEvent(
    new KeyboardEvent("keydown", {
      key: payload.key,
      shiftKey: payload.shiftKey === true,
      altKey: payload.altKey === true,
      ctrlKey: payload.ctrlKey === true,
      metaKey: payload.metaKey === true,
      bubbles: true,
      cancelable: true,
    }),
  );
}
