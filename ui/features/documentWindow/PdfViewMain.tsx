// The document window: the script PDF in the viewer with the show's cues beside its pages,
// the app bar, the window's events, and running the show in performance mode.
import { Box, CircularProgress, Typography } from "@mui/material";
import { useCallback, useEffect, useMemo, useState } from "react";
import { DocumentAppBar } from "../appBar/DocumentAppBar";
import { useWarningsCheck } from "../appBar/AppBarLists";
import { DocumentWindowEvents } from "../appBar/DocumentWindowEvents";
import { useCueNavigation } from "../appBar/useCueNavigation";
import { appEmitTo, appInvoke, currentWindowLabel, FAILURE_MESSAGE_EVENT } from "../../foundation/appInvoke";
import { useBlockContextMenu, useWindowTitle } from "../../foundation/pageHooks";
import { usePdfContentIsDark } from "../../foundation/theme/themeHooks";
import { SeamlessTitleBar } from "../../foundation/titleBar/SeamlessTitleBar";
import { CueLayers } from "./cues/CueLayers";
import { DocumentExportModals } from "../exports/DocumentExportModals";
import { DocumentPdfImport } from "../pdfImport/DocumentPdfImport";
import { DocumentQlabPaste } from "../qlabPaste/DocumentQlabPaste";
import { DocumentTableLayer } from "../tableView/DocumentTableLayer";
import { linkedGroupClosure } from "../cues/linkGroups";
import { repairDanglingCategory } from "../show/hooks";
import type { DocumentModel, ShowViewMode } from "./documentModel";
import { DimOverlay } from "./dimOverlay/DimOverlay";
import { ResetShowDialog } from "./reset/ResetShow";
import { usePerformanceMode } from "./performance/usePerformanceMode";
import { CORRUPTED_PDF_TEXT, loadScriptPdfOnce, type ScriptPdf } from "./scriptPdf";
import { useDocumentModel } from "./useDocumentState";
import { userSettingsActions } from "../show/userSettingsActions";
import { useAnnotationGate } from "./viewer/useAnnotationGate";
import { ViewerHost } from "./viewer/ViewerHost";
import { PerformanceWidgetLayer } from "../widgets/PerformanceWidgetLayer";
import { SettingsDialog } from "../settings/SettingsDialog";
import { useViewer, ViewerProvider } from "./viewer/ViewerContext";
import { pdfjs } from "./viewer/pdfjsAdapter";
import { AddCueColumn } from "../cueEditing/AddCueColumn";
import { ScriptEditingLayers } from "../cueEditing/ScriptEditingLayers";
import { useCurrentWindow } from "../tableView/DocumentTableLayer";

export const LOADING_TEXT = "Loading document";

function DocumentBody({ model, mode, setMode, pdf }: { model: DocumentModel; mode: ShowViewMode; setMode(mode: ShowViewMode): void; pdf: ScriptPdf }) {
  const viewer = useViewer();
  const pdfContentDark = usePdfContentIsDark();
  const effective = useMemo(() => ({ ...model, mode }), [model, mode]);
  const linkedGroup = useMemo(() => (ids: readonly string[]) => linkedGroupClosure(effective.cues, ids), [effective.cues]);
  const performance = usePerformanceMode(effective, linkedGroup);
  useAnnotationGate(mode);
  const tableShown = useCurrentWindow() === "table";
  const shown = effective;
  useEffect(() => {
    for (const id of model.missingCategories) repairDanglingCategory(id, false);
  }, [model.missingCategories]);
  // The zoom is the user's: written whenever the viewer's scale changes.
  useEffect(() => {
    if (viewer.ready && Math.abs(viewer.zoom - model.zoomLevel) > 1e-6) userSettingsActions.setPdfZoomLevel(viewer.zoom);
    // Only the viewer's changes are written back.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [viewer.ready, viewer.zoom]);
  const onDocumentError = useCallback(() => {
    void appInvoke("corrupted_pdf_message", {}, { suppressFailureMessage: true });
    void appEmitTo(currentWindowLabel(), FAILURE_MESSAGE_EVENT, CORRUPTED_PDF_TEXT);
  }, []);
  const performing = mode !== "editMode";
  const navigation = useCueNavigation(effective, linkedGroup);
  // Page widths in points, for the warning about cues covered by others.
  const pageWidths = useCallback(() => {
    const count = pdfjs.getPageCount(viewer);
    return count ? Array.from({ length: count }, (_, i) => (pdfjs.getPageWidth(viewer.document, i + 1, viewer.zoom) ?? 0) / (1123 / 842)) : undefined;
  }, [viewer]);
  const refreshWarnings = useWarningsCheck(pageWidths);
  return (
    <>
      <DocumentAppBar model={effective} mode={mode} setMode={setMode} navigation={navigation} refreshWarnings={refreshWarnings} />
      <DocumentWindowEvents model={effective} navigation={navigation} performance={performance} setMode={setMode} recheckWarnings={refreshWarnings} isSamplePdf={pdf.isSample} />
      <Box sx={{ flex: 1, display: "flex", minHeight: 0 }}>
        <Box sx={{ position: "relative", flex: 1, minWidth: 0 }}>
          <ViewerHost address={pdf.address} zoomLevel={model.zoomLevel} pdfContentDark={pdfContentDark} hidden={false} onDocumentError={onDocumentError} />
          <CueLayers model={shown} linkedGroup={linkedGroup} onSelectCue={performance.selectCue} ownPdf={!pdf.isSample} />
          <DocumentTableLayer model={shown} onGo={performance.go} />
          {performing && <PerformanceWidgetLayer model={effective} performance={performance} linkedGroup={linkedGroup} />}
          <ScriptEditingLayers model={shown} tableShown={tableShown} linkedGroup={linkedGroup} />
        </Box>
        <AddCueColumn model={shown} tableShown={tableShown} />
      </Box>
      <DimOverlay />
      <ResetShowDialog />
      {performance.lastSkipped.length > 0 && (
        <Box data-testid="osc-skipped" sx={{ display: "none" }}>
          {performance.lastSkipped.join("\n")}
        </Box>
      )}
      <span hidden data-testid="viewer-state" data-ready={String(viewer.ready)} data-page={viewer.currentPage} data-zoom={viewer.zoom} data-category-count={model.categories.size} />
    </>
  );
}

// Until the replicas hold the document and the script's address is known.
export function DocumentLoading() {
  return (
    <Box sx={{ height: "100vh", display: "flex", flexDirection: "column", alignItems: "center", justifyContent: "center", gap: 2, bgcolor: "background.default", color: "text.primary" }}>
      <CircularProgress size={36} />
      <Typography>{LOADING_TEXT}</Typography>
    </Box>
  );
}

// Every mode change first blurs an input focused in the viewer, then stores the user's mode.
function changeMode(mode: ShowViewMode): void {
  const frame = document.getElementById("iframe") as HTMLIFrameElement | null;
  (frame?.contentDocument?.activeElement as HTMLElement | null)?.blur?.();
  userSettingsActions.setShowViewMode(mode);
}

export function PdfViewMain() {
  useBlockContextMenu();
  const title = useWindowTitle("Wrenfold");
  const model = useDocumentModel();
  const [pdf, setPdf] = useState<ScriptPdf | null>(null);
  useEffect(() => {
    void loadScriptPdfOnce().then(setPdf);
  }, []);
  return (
    <ViewerProvider>
      <Box sx={{ height: "100vh", display: "flex", flexDirection: "column", bgcolor: "background.default", color: "text.primary", overflow: "hidden" }}>
        <SeamlessTitleBar title={title} height={28} backgroundColor="additionalLayers.layer1" />
        {!pdf ? (
          <Box sx={{ flex: 1, display: "flex", flexDirection: "column", alignItems: "center", justifyContent: "center", gap: 2 }}>
            <CircularProgress size={36} />
            <Typography>{LOADING_TEXT}</Typography>
          </Box>
        ) : (
          <>
            <DocumentBody model={model} mode={model.mode} setMode={changeMode} pdf={pdf} />
            <DocumentExportModals documentName={pdf.fileName ?? "Cues"} />
            <SettingsDialog />
            <DocumentPdfImport />
            <DocumentQlabPaste />
          </>
        )}
      </Box>
    </ViewerProvider>
  );
}
