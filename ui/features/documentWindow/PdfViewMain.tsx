// The document window: the script PDF in the viewer with the show's cues beside its pages,
// the app bar, the window's events, and running the show in performance mode.
//
// Its menu shortcut handler is mounted on Linux as well as on Windows, and Ctrl+Q in it sends
// "Global:Quit" on both although Quit is no item of the document's shortcut table: the document
// window's menu bar holds no Quit on either platform, so the program could not otherwise be quit
// from the keyboard while a script is in front; and the Linux shell leaves the editing, find and
// zoom keys to the page, so without the handler they could not be used inside the script there.
import { Box, CircularProgress, Typography } from "@mui/material";
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { useStore } from "react-redux";
import { DocumentAppBar } from "../appBar/DocumentAppBar";
import { useWarningsCheck } from "../appBar/AppBarLists";
import { DocumentWindowEvents } from "../appBar/DocumentWindowEvents";
import { useCueNavigation } from "../appBar/useCueNavigation";
import { appEmitTo, appInvoke, currentWindowLabel, FAILURE_MESSAGE_EVENT } from "../../foundation/appInvoke";
import { useBlockContextMenu, useWindowTitle } from "../../foundation/pageHooks";
import { usePdfContentIsDark } from "../../foundation/theme/themeHooks";
import { SeamlessTitleBar } from "../../foundation/titleBar/SeamlessTitleBar";
import { currentPlatform } from "../../foundation/platform";
import { DocumentWindowMenuKeyboardShortcutsHandler } from "../../foundation/ShortcutHandlers";
import { CueLayers } from "./cues/CueLayers";
import { DocumentTableLayer } from "../tableView/DocumentTableLayer";
import { useLinkedGroup } from "../cues/useLinkedGroup";
import { repairDanglingCategory } from "../show/hooks";
import type { ShowViewMode } from "./documentModel";
import { DimOverlay } from "./dimOverlay/DimOverlay";
import { ResetShowDialog } from "./reset/ResetShow";
import { preloadWindowDialogs, WindowDialogs } from "./WindowDialogs";
import { usePerformanceMode } from "./performance/usePerformanceMode";
import { CORRUPTED_PDF_TEXT, loadScriptPdfOnce, scriptPdfArrived, type ScriptPdf } from "./scriptPdf";
import { useDocumentModel, useStoredZoomLevel } from "./useDocumentState";
import { useBarModel } from "./barModel";
import { userSettingsActions } from "../show/userSettingsActions";
import { useReplicasLoaded } from "../show/replicasLoaded";
import { useAnnotationGate } from "./viewer/useAnnotationGate";
import { ViewerHost } from "./viewer/ViewerHost";
import { DOCUMENT_TITLE_BAR_HEIGHT } from "./titleBarHeight";
import { PerformanceWidgetLayer } from "../widgets/PerformanceWidgetLayer";
import { WidgetLayerFade } from "../widgets/WidgetLayerFade";
import { useViewer, useViewerPage, ViewerProvider } from "./viewer/ViewerContext";
import { pdfjs } from "./viewer/pdfjsAdapter";
import { AddCueColumn } from "../cueEditing/AddCueColumn";
import { uiActions, useAppSelector, type UiStore } from "../uiStore/uiStore";
import { ScriptEditingLayers } from "../cueEditing/ScriptEditingLayers";
import { useCurrentWindow } from "../tableView/DocumentTableLayer";

export const LOADING_TEXT = "Loading document";

// Where the parts that need the document go in the window's layout.
interface DocumentSlots {
  bar: HTMLElement;
  view: HTMLElement;
  column: HTMLElement;
}

// The window's layout with the viewer in it. The viewer starts with the page, while the replicas
// load, so that the script's first page does not wait for the cues; until they are loaded the
// loading text covers everything below the title bar, and what needs the document comes into
// the slots once it is there.
function DocumentFrame({ pdf, zoomLevel, loaded, content }: { pdf: ScriptPdf; zoomLevel: number; loaded: boolean; content(slots: DocumentSlots): ReactNode }) {
  const pdfContentDark = usePdfContentIsDark();
  const [bar, setBar] = useState<HTMLElement | null>(null);
  const [view, setView] = useState<HTMLElement | null>(null);
  const [column, setColumn] = useState<HTMLElement | null>(null);
  // For the benchmarks: when the loading text gave way to the document (a user timing mark).
  useLayoutEffect(() => {
    if (loaded) performance.mark("document-shown");
  }, [loaded]);
  const onDocumentError = useCallback(() => {
    void appInvoke("corrupted_pdf_message", {}, { suppressFailureMessage: true });
    void appEmitTo(currentWindowLabel(), FAILURE_MESSAGE_EVENT, CORRUPTED_PDF_TEXT);
  }, []);
  return (
    <>
      <div ref={setBar} style={{ display: "contents" }} />
      <Box sx={{ flex: 1, display: "flex", minHeight: 0, position: "relative" }}>
        <Box ref={setView} sx={{ position: "relative", flex: 1, minWidth: 0 }}>
          <ViewerHost address={pdf.address} zoomLevel={zoomLevel} pdfContentDark={pdfContentDark} hidden={false} onDocumentError={onDocumentError} />
        </Box>
        <div ref={setColumn} style={{ display: "contents" }} />
        {!loaded && <LoadingText cover />}
      </Box>
      {loaded && bar && view && column && content({ bar, view, column })}
    </>
  );
}

// The window's document mounts in two steps: first what is drawn over the script, the window's
// events and what opens its dialogs, then, once the viewer has drawn its first page and the cue
// layers theirs (the cues the stage manager looks for first), the bar, the editing layers and
// the widgets, and the dialogs' code loads. The viewer shares the page's thread: mounted in one
// go, a large show's window held the first page and then its cues back by the time the bar took
// to mount. A viewer that draws nothing (a corrupt PDF) waits no longer than this for the bar,
// nor cue layers that draw nothing.
const LONGEST_BAR_WAIT_MS = 1000;
const LONGEST_CUE_LAYER_WAIT_MS = 500;

function useSecondStep(viewerReady: boolean, viewerDocument: Document | null): boolean {
  const [second, setSecond] = useState(false);
  useEffect(() => {
    if (second) return;
    if (!viewerReady) {
      const timer = setTimeout(() => setSecond(true), LONGEST_BAR_WAIT_MS);
      return () => clearTimeout(timer);
    }
    // The cue layers lay their first page out a frame or two after the viewer's first page.
    const until = performance.now() + LONGEST_CUE_LAYER_WAIT_MS;
    let frame = 0;
    const look = () => {
      if (viewerDocument?.getElementById("VirtualCuePage1") || performance.now() >= until) setSecond(true);
      else frame = requestAnimationFrame(look);
    };
    look();
    return () => cancelAnimationFrame(frame);
  }, [viewerReady, viewerDocument, second]);
  return second;
}

// The window's parts that draw the show and the session: this is where the state stores are read,
// so that a Go renders what draws the session and leaves the frame around it alone.
function DocumentBody({ setMode, pdf, slots }: { setMode(mode: ShowViewMode): void; pdf: ScriptPdf; slots: DocumentSlots }) {
  const viewer = useViewer();
  const second = useSecondStep(viewer.ready, viewer.document);
  // The file's name without ".wfx": set when the script loads and by every save.
  const documentName = useAppSelector((state) => state.file.fileName);
  // For the benchmarks: when the bar and the editing layers came (a user timing mark).
  useLayoutEffect(() => {
    if (second) window.performance.mark("document-controls-shown");
  }, [second]);
  useEffect(() => (second ? preloadWindowDialogs() : undefined), [second]);
  const model = useDocumentModel();
  const mode = model.mode;
  const linkedGroup = useLinkedGroup(model.cues);
  const performance = usePerformanceMode(model);
  useAnnotationGate(mode);
  const tableShown = useCurrentWindow() === "table";
  useEffect(() => {
    for (const id of model.missingCategories) repairDanglingCategory(id, false);
  }, [model.missingCategories]);
  // The zoom is the user's. A viewer that opened before the replicas held the stored zoom takes
  // it first; after that every change of the viewer's scale is written.
  const storedZoomApplied = useRef(false);
  useEffect(() => {
    if (!viewer.ready) return;
    const differs = Math.abs(viewer.zoom - model.zoomLevel) > 1e-6;
    if (!storedZoomApplied.current) {
      storedZoomApplied.current = true;
      if (differs) {
        pdfjs.setZoomLevel(viewer, model.zoomLevel);
        return;
      }
    }
    if (differs) userSettingsActions.setPdfZoomLevel(viewer.zoom);
    // Only the viewer's changes are written back.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [viewer.ready, viewer.zoom]);
  const performing = mode !== "editMode";
  const navigation = useCueNavigation(model, linkedGroup);
  // What reads only the show, the mode and the edit selection keeps this model while a Go
  // changes the rest of the session.
  const barModel = useBarModel(model);
  // Page widths in points, for the warning about cues covered by others.
  // A new function only when the pages' layout can have changed, not at each page turned, so
  // that scrolling starts no warnings check.
  const viewerNow = useRef(viewer);
  viewerNow.current = viewer;
  const pageWidths = useCallback(() => {
    const now = viewerNow.current;
    const count = pdfjs.getPageCount(now);
    return count ? Array.from({ length: count }, (_, i) => (pdfjs.getPageWidth(now.document, i + 1, now.zoom) ?? 0) / (1123 / 842)) : undefined;
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [viewer.document, viewer.ready, viewer.layoutVersion, viewer.zoom]);
  const refreshWarnings = useWarningsCheck(pageWidths);
  const widgetLayer = useMemo(() => <PerformanceWidgetLayer model={barModel} performance={performance} linkedGroup={linkedGroup} />, [barModel, performance, linkedGroup]);
  return (
    <>
      {createPortal(
        <>
          {second && <DocumentAppBar model={barModel} mode={mode} setMode={setMode} navigation={navigation} refreshWarnings={refreshWarnings} />}
          <DocumentWindowEvents model={barModel} navigation={navigation} performance={performance} setMode={setMode} recheckWarnings={refreshWarnings} />
        </>,
        slots.bar,
      )}
      {createPortal(
        <>
          {/* Behind the table the hidden script's cues keep the model a Go leaves alone, and the
              table keeps it while the script is shown: a Go renders only the view that is seen. */}
          <CueLayers model={tableShown ? barModel : model} linkedGroup={linkedGroup} onSelectCue={performance.selectCue} ownPdf={!pdf.isSample} />
          <DocumentTableLayer model={tableShown ? model : barModel} editingModel={barModel} onGoCue={performance.goCue} settleGo={performance.settle} />
          {/* Not drawn before the script's first page and its cues: mounted shown, it is opaque at once. */}
          {second && (
            <WidgetLayerFade shown={performing} customizing={mode === "customizeViewMode"}>
              {widgetLayer}
            </WidgetLayerFade>
          )}
          {second && <ScriptEditingLayers model={barModel} tableShown={tableShown} linkedGroup={linkedGroup} />}
        </>,
        slots.view,
      )}
      {second && createPortal(<AddCueColumn model={barModel} tableShown={tableShown} />, slots.column)}
      <DimOverlay />
      <ResetShowDialog />
      <WindowDialogs documentName={documentName} />
      {performance.lastSkipped.length > 0 && (
        <Box data-testid="osc-skipped" sx={{ display: "none" }}>
          {performance.lastSkipped.join("\n")}
        </Box>
      )}
      <ViewerStateMarker categoryCount={model.categories.size} />
    </>
  );
}

// The viewer's state for tests and tools; its own component, so that a page turned renders it alone.
function ViewerStateMarker({ categoryCount }: { categoryCount: number }) {
  const viewer = useViewer();
  const page = useViewerPage();
  return <span hidden data-testid="viewer-state" data-ready={String(viewer.ready)} data-page={page} data-zoom={viewer.zoom} data-category-count={categoryCount} />;
}

// The spinner above the loading text; `cover`: laid over the viewer that loads beneath it.
function LoadingText({ cover = false }: { cover?: boolean }) {
  return (
    <Box
      sx={{
        ...(cover ? { position: "absolute", inset: 0, zIndex: 1 } : { flex: 1 }),
        display: "flex",
        flexDirection: "column",
        alignItems: "center",
        justifyContent: "center",
        gap: 2,
        bgcolor: "background.default",
        color: "text.primary",
      }}
    >
      <CircularProgress size={36} />
      <Typography>{LOADING_TEXT}</Typography>
    </Box>
  );
}

// Until the replicas hold the document and the script's address is known.
export function DocumentLoading() {
  return (
    <Box sx={{ height: "100vh", display: "flex", flexDirection: "column" }}>
      <LoadingText />
    </Box>
  );
}

// Every mode change first blurs an input focused in the viewer and ends an arrow end's move (so
// that no click of the new mode rewrites a destination), then stores the user's mode.
export function changeMode(store: UiStore, mode: ShowViewMode): void {
  const frame = document.getElementById("iframe") as HTMLIFrameElement | null;
  (frame?.contentDocument?.activeElement as HTMLElement | null)?.blur?.();
  store.dispatch(uiActions.stopFollowingCursor());
  userSettingsActions.setShowViewMode(mode);
}

// The menu's keys, in the page and in the viewer's frame. On Windows the page owns every key; the
// Linux shell binds the menu's other keys natively and leaves the editing, find and zoom keys
// to the page, which forwards what reaches it.
function MenuShortcuts() {
  const viewer = useViewer();
  const { isWindows, isLinux } = currentPlatform();
  if (!isWindows && !isLinux) return null;
  return <DocumentWindowMenuKeyboardShortcutsHandler viewerWindow={viewer.window} />;
}

// A press anywhere in the page outside the viewer ends typing in a field inside it, so that the
// keys that follow go where the press was, not into the script's field.
function useBlurViewerFieldsOnOuterPress(): void {
  useEffect(() => {
    const onPress = (event: PointerEvent) => {
      if ((event.target as Element | null)?.closest?.("#viewer")) return;
      const frame = document.getElementById("iframe") as HTMLIFrameElement | null;
      const focused = frame?.contentDocument?.activeElement as HTMLElement | null | undefined;
      if (focused && (focused.tagName === "INPUT" || focused.tagName === "TEXTAREA")) focused.blur();
    };
    document.addEventListener("pointerdown", onPress, true);
    return () => document.removeEventListener("pointerdown", onPress, true);
  }, []);
}

export function PdfViewMain() {
  useBlurViewerFieldsOnOuterPress();
  useBlockContextMenu();
  const title = useWindowTitle("Wrenfold");
  const loaded = useReplicasLoaded();
  const zoomLevel = useStoredZoomLevel();
  const store = useStore() as UiStore;
  const setMode = useCallback((mode: ShowViewMode) => changeMode(store, mode), [store]);
  const [pdf, setPdf] = useState<ScriptPdf | null>(scriptPdfArrived);
  useEffect(() => {
    void loadScriptPdfOnce().then((loaded) => {
      if (loaded.fileName !== null) store.dispatch(uiActions.setName(loaded.fileName));
      setPdf(loaded);
    });
  }, [store]);
  return (
    <ViewerProvider>
      <MenuShortcuts />
      <Box sx={{ height: "100vh", display: "flex", flexDirection: "column", bgcolor: "background.default", color: "text.primary", overflow: "hidden" }}>
        <SeamlessTitleBar title={title} height={DOCUMENT_TITLE_BAR_HEIGHT} backgroundColor="additionalLayers.layer1" />
        {!pdf ? (
          <LoadingText />
        ) : (
          <>
            <DocumentFrame pdf={pdf} zoomLevel={zoomLevel} loaded={loaded} content={(slots) => <DocumentBody setMode={setMode} pdf={pdf} slots={slots} />} />
          </>
        )}
      </Box>
    </ViewerProvider>
  );
}
