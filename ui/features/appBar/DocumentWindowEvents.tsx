// The document window's answers to its menu, the core, the widgets window and the OSC server
// (the table of `documentWindowEventHandlers`), with the snackbars and alerts they raise.
import { Alert, Snackbar } from "@mui/material";
import { memo, useEffect, useRef, useState } from "react";
import { useStore } from "react-redux";
import type { JsonValue } from "../../bridge/bridge";
import { appInvoke, appListen, currentWindowLabel } from "../../foundation/appInvoke";
import { frontendLogger } from "../../foundation/frontendLogger";
import { scriptAddCommands } from "../cueEditing/useScriptAdd";
import { useTableAddKey } from "../tableView/useTableAddKey";
import type { DocumentModel, ShowViewMode } from "../documentWindow/documentModel";
import { pdfjs } from "../documentWindow/viewer/pdfjsAdapter";
import { useViewer } from "../documentWindow/viewer/ViewerContext";
import { resetShow } from "../documentWindow/reset/resetShow";
import { savedScriptBytesNow } from "../documentWindow/showScript";
import { toggleSettingsDialog } from "../settings/openSettings";
import { userSettingsSelectors } from "../show/selectors";
import { editSelectionActions, performanceSelectionActions } from "../show/sessionActions";
import { showActions } from "../show/showActions";
import { getShowState, showFileOfState } from "../show/stores";
import { userSettingsActions } from "../show/userSettingsActions";
import { uiActions, useAppDispatch, useAppSelector, type UiStore } from "../uiStore/uiStore";
import { replayPerformanceKey, showPage, stepPage } from "../widgets/useDocumentWidgetCommands";
import { FileSummaryDialog } from "./FileSummaryDialog";
import { applyOscUiBehaviour, tableZoomAfter, type OscUiTarget } from "./oscUiBehaviours";
import { redo, undo } from "./undoRedo";
import type { CueNavigation } from "./useCueNavigation";
import { documentWindowEventHandlers, listenToWindowEvents, type DocumentWindowCommands, type SnackbarKind } from "./windowEvents";
import { isTextField } from "../../foundation/textFields";

const SNACKBAR_MS = 3000;
type Viewer = ReturnType<typeof useViewer>;

export interface DocumentWindowEventsProps {
  model: DocumentModel;
  navigation: CueNavigation;
  performance: { go(): void; back(): void };
  setMode(mode: ShowViewMode): void;
  recheckWarnings(): void;
}

const tableShown = () => userSettingsSelectors.currentWindow(getShowState()) === "table";

// The window's dialog and popovers as attributes, for automation.
function WindowUiState() {
  const state = useAppSelector((s) => s.window);
  return <span hidden data-testid="window-ui" data-modal={state.currentFullscreenModal} data-settings-section={state.activeSettingsSection ?? ""} data-go-to-cue={String(state.goToCuePopover)} data-search={String(state.searchPopover)} data-flag-popover={String(state.flagPopoverTrigger ?? "")} data-warning-popover={String(state.warningPopoverTrigger ?? "")} data-interaction={state.pdfInteractionMode} />;
}

// Memoised: given the app bar's model, a Go does not render its dialog and snackbars again.
export const DocumentWindowEvents = memo(function DocumentWindowEvents({ model, navigation, performance, setMode, recheckWarnings }: DocumentWindowEventsProps) {
  const viewer = useViewer();
  const dispatch = useAppDispatch();
  const store = useStore() as UiStore;
  const [snackbar, setSnackbar] = useState<{ kind: SnackbarKind; text: string; key: number } | null>(null);
  const [deletedPath, setDeletedPath] = useState<string | null>(null);
  const addInTable = useTableAddKey();
  const latest = useRef({ model, viewer, navigation, performance, setMode, recheckWarnings, addInTable });
  latest.current = { model, viewer, navigation, performance, setMode, recheckWarnings, addInTable };

  useEffect(() => {
    const l = () => latest.current;
    const show = (kind: SnackbarKind, text: string) => setSnackbar({ kind, text, key: Date.now() });
    const save = async (asNewFile: boolean) => {
      // The show and its script as they are when the save is asked for, both taken at once: an
      // Undo just before may have put back a script the viewer has not opened yet, and the
      // show's cues go on changing while the viewer's bytes are read.
      const showFile = showFileOfState(getShowState()) as { [key: string]: JsonValue };
      const bytes = await savedScriptBytesNow(() => pdfjs.getPDFDataPromise(l().viewer));
      await appInvoke(asNewFile ? "save_as_showfile_command" : "save_showfile_command", { showFile, pdfData: bytes ? Array.from(bytes) : [] });
    };
    const undoStep = () => undo(() => l().recheckWarnings());
    const redoStep = () => redo(() => l().recheckWarnings());
    const commands: DocumentWindowCommands = {
      save: (asNewFile) => void save(asNewFile),
      savedAs: (fileName, filePath) => {
        dispatch(uiActions.setName(fileName));
        setDeletedPath(null);
        show("success", "Saved file to " + filePath);
      },
      snackbar: show,
      fileDeleted: (path) => setDeletedPath(path),
      toggleFileSummary: () => {
        const open = store.getState().window.currentFullscreenModal === "aboutShowFile";
        dispatch(uiActions.setFullscreenModal({ modal: open ? "none" : "aboutShowFile" }));
      },
      toggleSettings: () => toggleSettingsDialog(),
      openModal: (modal) => dispatch(uiActions.setFullscreenModal({ modal })),
      customizeLayout: () => l().setMode("customizeViewMode"),
      toggleEditPerformance: () => {
        const mode = l().model.mode;
        if (mode === "customizeViewMode") return;
        l().setMode(mode === "editMode" ? "performanceMode" : "editMode");
      },
      undo: undoStep,
      redo: redoStep,
      zoom: (direction) => {
        if (tableShown()) userSettingsActions.setTableViewZoomLevel(tableZoomAfter(userSettingsSelectors.tableViewZoomLevel(), { step: direction }));
        else if (direction > 0) pdfjs.zoomIn(l().viewer);
        else pdfjs.zoomOut(l().viewer);
      },
      selectAll: () => {
        const focused = [document.activeElement, l().viewer.document?.activeElement].find(isTextField);
        if (focused) return focused.select();
        const m = l().model;
        const ids = m.cues.filter((c) => m.categories.get(c.cueCategory)?.visible !== false).map((c) => c.id);
        (m.mode === "editMode" ? editSelectionActions : performanceSelectionActions).setSelectedCues(ids);
      },
      clearSelection: () => (l().model.mode === "editMode" ? editSelectionActions : performanceSelectionActions).setSelectedCues([]),
      openFind: () => dispatch(uiActions.setSearchPopover(true)),
      toggleGoToCue: () => dispatch(uiActions.setGoToCuePopover(!store.getState().window.goToCuePopover)),
      // The add keys work as a drop at the pointer (the top of the view when it is elsewhere);
      // over the table, after the row under the pointer.
      addCue: (categoryId) => void (tableShown() ? l().addInTable(categoryId) : scriptAddCommands.addCueAtPointer(categoryId)),
      externalPdfCommand: (payload) => {
        switch (payload.command) {
          case "nextPage":
            return stepPage(l().viewer, 1);
          case "previousPage":
            return stepPage(l().viewer, -1);
          case "goToCue": {
            if (typeof payload.cueId !== "string") return;
            const cueId = payload.cueId;
            if (l().navigation.goToCue(cueId) && payload.openFlagNote === true) dispatch(uiActions.setFlagPopoverTrigger(cueId));
            return;
          }
          case "performanceModeKeydown":
            if (l().model.mode === "performanceMode") replayPerformanceKey(payload);
        }
      },
      oscUiBehaviour: (payload) => applyOscUiBehaviour(payload, oscTarget),
    };
    const scrollElement = () => (tableShown() ? document.getElementById("TableViewScrollView") : pdfjs.getViewerDomReference(l().viewer.document));
    const oscTarget: OscUiTarget = {
      go: () => l().performance.go(),
      back: () => l().performance.back(),
      resetShow,
      pageCount: () => pdfjs.getPageCount(l().viewer),
      currentPage: () => pdfjs.getCurrentPage(l().viewer) || l().viewer.currentPageNow(),
      showPage: (page) => showPage(l().viewer, page, "smooth"),
      goToCueNumber: (n) => void l().navigation.goToCueNumber(n),
      scrollBox: () => scrollElement(),
      scrollTo: (left, top) => scrollElement()?.scrollTo({ left, top }),
      tableShown,
      tableZoom: () => userSettingsSelectors.tableViewZoomLevel(),
      setTableZoom: (zoom) => userSettingsActions.setTableViewZoomLevel(zoom),
      pdfZoomStep: (direction) => (direction > 0 ? pdfjs.zoomIn(l().viewer) : pdfjs.zoomOut(l().viewer)),
      pdfScale: () => pdfjs.getZoomLevel(l().viewer),
      setPdfScale: (scale) => {
        const app = l().viewer.window?.PDFViewerApplication;
        if (app) app.pdfViewer.currentScale = scale;
      },
      addCueAtPointer: (category) => scriptAddCommands.addCueAtPointer(category),
      addCueInView: (category) => scriptAddCommands.addCueInView(category),
      save: () => commands.save(false),
      undo: undoStep,
      redo: redoStep,
      warn: (message, error) => frontendLogger.warn(message, error),
    };
    const label = currentWindowLabel();
    return listenToWindowEvents(
      (event, handle) => appListen(event, ({ payload }) => handle(payload), { target: { kind: "Window", label } }),
      documentWindowEventHandlers(commands),
    );
  }, [dispatch, store]);

  return (
    <>
      <WindowUiState />
      <FileSummaryDialog model={model} />
      <Snackbar
        key={snackbar?.key}
        open={snackbar !== null}
        autoHideDuration={SNACKBAR_MS}
        onClose={(_e, reason) => reason !== "clickaway" && setSnackbar(null)}
        anchorOrigin={{ vertical: "bottom", horizontal: "center" }}
      >
        <Alert id="DocumentSnackbar" severity={snackbar?.kind ?? "info"} variant="filled" onClose={() => setSnackbar(null)}>
          {snackbar?.text}
        </Alert>
      </Snackbar>
      <Snackbar open={deletedPath !== null} anchorOrigin={{ vertical: "top", horizontal: "center" }}>
        <Alert id="DeletedFileAlert" severity="error" onClose={() => setDeletedPath(null)}>
          {`Saved file at ${deletedPath ?? ""} has been removed or deleted. Please re-save if you would like to keep this file`}
        </Alert>
      </Snackbar>
    </>
  );
});
