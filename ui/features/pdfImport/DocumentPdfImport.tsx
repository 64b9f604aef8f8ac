// The PDF import dialog in the document window (replace mode): its modal is the page's modal
// field, the script it replaces is the viewer's, and the cues it moves are the show's. Its
// session hears the menu and dropped files from the window's start; the dialog's code loads
// when it first opens, out of the modules the window evaluates before the script's first page.
import { lazy, useCallback, useEffect, useMemo, useRef } from "react";
import type { PDFDocumentProxy } from "pdfjs-dist";
import { useStore } from "react-redux";
import { isPageDestination } from "../cues/cueTypes";
import { scriptBytesNow, showScriptNow, takeScript, type ShowScript } from "../documentWindow/showScript";
import { pdfjs } from "../documentWindow/viewer/pdfjsAdapter";
import { closeUndoStep, undoCoordinator } from "../../foundation/crdt/pageUndoCoordinator";
import { useViewerNow, type useViewer } from "../documentWindow/viewer/ViewerContext";
import { clearAllCueSelections } from "../show/sessionActions";
import { showActions } from "../show/showActions";
import { getShowState } from "../show/stores";
import { createWarningsScheduler, currentWarningsCheck, uiActions, type UiStore } from "../uiStore/uiStore";
import { WhenOpened } from "../../foundation/WhenOpened";
import { usePdfImportSession } from "./usePdfImportSession";
import { beginScriptReplacement } from "./scriptReplacementUndo";
import type { ImportCue, ModalHost, PageSize, PdfImportSession, PreparedPdf, ReplaceDocument } from "./pdfImportSession";

type Viewer = ReturnType<typeof useViewer>;
// A script an undo step puts back: the viewer opens its bytes (the sample's, for a show without
// a script of its own).
type StepScript = ShowScript & { readonly bytes: Uint8Array };

export function storeModalHost(store: UiStore): ModalHost & { subscribe(listener: () => void): () => void } {
  const dispatch = store.dispatch;
  return {
    subscribe: (listener) => store.subscribe(listener),
    isOpen: () => store.getState().window.currentFullscreenModal === "pdfImport",
    open: () => void dispatch(uiActions.setFullscreenModal({ modal: "pdfImport" })),
    close: () => void dispatch(uiActions.setFullscreenModal({ modal: "none" })),
    setBusy: (busy) => void dispatch(uiActions.setFullscreenModalBusy(busy)),
    clearPending: () => void dispatch(uiActions.clearPendingFullscreenModal()),
    forceClose: () => void dispatch(uiActions.forceCloseFullscreenModal()),
  };
}

export function importCuesOfShow(): ImportCue[] {
  return getShowState().cues.map((cue) => {
    const destination = isPageDestination(cue.cueDestination) ? cue.cueDestination : null;
    return {
      id: cue.id,
      cueNumber: cue.cueNumber,
      cuePosition: { ...cue.cuePosition },
      pagePosition: destination ? { ...destination.pagePosition } : null,
      pagePosition2: destination?.highlightPosition ? { ...destination.highlightPosition } : null,
    };
  });
}

// The viewer's document already holds every page's box: asking it spares parsing the script
// again in the page. A viewport at scale 1 is in PDF units with the page's rotation applied.
async function pageSizesOf(pdf: PDFDocumentProxy): Promise<PageSize[]> {
  const numbers = Array.from({ length: pdf.numPages }, (_, i) => i + 1);
  return Promise.all(numbers.map(async (n) => {
    const { width, height } = (await pdf.getPage(n)).getViewport({ scale: 1 });
    return { width, height };
  }));
}

// Reads the viewer through a ref: the dialog's session lives as long as the page, while the
// viewer's context value changes with every zoom and page.
function viewerDocument(viewer: { current: Viewer }, store: UiStore): ReplaceDocument {
  const scheduleWarnings = createWarningsScheduler(store);
  // Opens `bytes` in the viewer without showing them yet.
  async function openInViewer(bytes: Uint8Array): Promise<PreparedPdf> {
    const application = viewer.current.window?.PDFViewerApplication;
    if (!application) throw new Error("the script viewer is not ready");
    // The viewer's display library takes the bytes over: it gets a copy.
    const loaded = await application.load({ data: bytes.slice() });
    let pages: PageSize[];
    try {
      pages = await pageSizesOf(loaded.pdfDocument);
    } catch (thrown) {
      void loaded.destroy();
      throw thrown;
    }
    return {
      pages,
      show() {
        application.show(loaded);
        viewer.current.bumpLayout();
      },
      discard: () => void loaded.destroy(),
    };
  }
  const script: ReplaceDocument = {
    currentPdfBytes: () => scriptBytesNow(() => pdfjs.getPDFDataPromise(viewer.current)),
    currentPageCount: () => pdfjs.getPageCount(viewer.current),
    cues: importCuesOfShow,
    // Undoing the replacement's step gives the show the previous script again (the sample's
    // place when it had none), redoing it the new one; each at once, with the cues of the step,
    // and the viewer shows it once it has opened it, unless another step came first.
    beginScriptReplacement(previous, next) {
      const before: StepScript = { bytes: previous, own: showScriptNow()?.own ?? true };
      const after: StepScript = { bytes: next, own: true };
      const showScript = (taken: StepScript) => {
        const mine = takeScript(taken, false);
        void openInViewer(taken.bytes).then((opened) => {
          if (!mine.stillCurrent()) return opened.discard();
          opened.show();
          mine.shown();
        }, (error) => console.warn("The script could not be put back:", error));
      };
      return beginScriptReplacement(undoCoordinator, closeUndoStep, showScript, before, after);
    },
    cueLabel(id) {
      const { cues, cueCategories } = getShowState();
      const cue = cues.find((c) => c.id === id);
      if (!cue) return null;
      return `${cueCategories.find((c) => c.id === cue.cueCategory)?.shortHand ?? ""}${cue.cueNumber}`;
    },
    // The new script is the show's from the moment the viewer shows it, with the cue moves that
    // follow in the same turn.
    async preparePdf(bytes) {
      const opened = await openInViewer(bytes);
      return {
        ...opened,
        show() {
          opened.show();
          takeScript({ bytes, own: true }, true);
        },
      };
    },
    hasViewerFrame: () => document.getElementById("iframe") !== null,
    zoomOut: () => pdfjs.zoomOut(viewer.current),
    migrateCuePositions: (cues) =>
      showActions.migrateCuePositions(cues.map((cue) => ({ id: cue.id, cuePosition: cue.cuePosition ?? undefined, pagePosition: cue.pagePosition, pagePosition2: cue.pagePosition2 }))),
    moveCuesAfterPage: (page) => showActions.moveCuesAfterPage(page),
    clearCueSelections: () => clearAllCueSelections(),
    scheduleCueWarningCheck: () => scheduleWarnings(currentWarningsCheck()),
    updateCuePosition: (id, position) => showActions.updateCuePosition(id, position.y, position.y),
    updateCueArrowPosition: (id, position) => showActions.updateCueArrowPosition(id, position),
    updateCueHighlightPosition: (id, position) => showActions.updateCueHighlightPosition(id, position),
  };
  return script;
}

export function DocumentPdfImport() {
  const store = useStore() as UiStore;
  const viewerNow = useViewerNow();
  const latest = useMemo(() => ({ get current() { return viewerNow(); } }), [viewerNow]);
  const modal = useMemo(() => storeModalHost(store), [store]);
  const document = useMemo(() => viewerDocument(latest, store), [latest, store]);
  const askToCancel = useRef<() => void>(() => undefined);
  // Another modal asked for while the import works waits as pending; the dialog then asks
  // whether to stop.
  useEffect(
    () =>
      store.subscribe(() => {
        const { currentFullscreenModal, pendingFullscreenModal } = store.getState().window;
        if (currentFullscreenModal === "pdfImport" && pendingFullscreenModal !== null) askToCancel.current();
      }),
    [store],
  );
  const onSession = useCallback((session: PdfImportSession) => void (askToCancel.current = () => session.askToCancel()), []);
  const view = usePdfImportSession({ modal, document, onSession });
  return (
    <WhenOpened open={view.open || view.state.cancelConfirmOpen}>
      <PdfImportDialogView {...view} newDocument={false} document={document} />
    </WhenOpened>
  );
}

export const loadPdfImportDialog = () => import("./PdfImportDialog");
const PdfImportDialogView = lazy(() => loadPdfImportDialog().then((module) => ({ default: module.PdfImportDialogView })));
