// The document window: the script PDF in the viewer with the show's cues beside its pages,
// the app bar's mode switch, and running the show in performance mode.
import { Box, CircularProgress, Switch, Typography } from "@mui/material";
import { useCallback, useEffect, useMemo, useState } from "react";
import { appEmitTo, appInvoke, currentWindowLabel, FAILURE_MESSAGE_EVENT } from "../../foundation/appInvoke";
import { useBlockContextMenu, useWindowTitle } from "../../foundation/pageHooks";
import { usePdfContentIsDark } from "../../foundation/theme/themeHooks";
import { SeamlessTitleBar } from "../../foundation/titleBar/SeamlessTitleBar";
import { CueLayers } from "./cues/CueLayers";
import { DocumentExportModals } from "../exports/DocumentExportModals";
import { DocumentPdfImport } from "../pdfImport/DocumentPdfImport";
import { DocumentQlabPaste } from "../qlabPaste/DocumentQlabPaste";
import { DocumentTableLayer, ViewSwitchButton } from "../tableView/DocumentTableLayer";
import { linkedGroupClosure } from "../cues/linkGroups";
import { repairDanglingCategory } from "../show/hooks";
import type { DocumentModel, ShowViewMode } from "./documentModel";
import { DimOverlay } from "./dimOverlay/DimOverlay";
import { ResetShowButton, ResetShowDialog } from "./reset/ResetShow";
import { usePerformanceMode } from "./performance/usePerformanceMode";
import { CORRUPTED_PDF_TEXT, loadScriptPdf, type ScriptPdf } from "./scriptPdf";
import { useDocumentModel } from "./useDocumentState";
import { userSettingsActions } from "../show/userSettingsActions";
import { useAnnotationGate } from "./viewer/useAnnotationGate";
import { ViewerHost } from "./viewer/ViewerHost";
import { CustomizeControls } from "../appBar/CustomizeControls";
import { PerformanceWidgetLayer } from "../widgets/PerformanceWidgetLayer";
import { useViewer, ViewerProvider } from "./viewer/ViewerContext";

export const LOADING_TEXT = "Loading document";

function ModeSwitch({ mode, onChange }: { mode: ShowViewMode; onChange(mode: ShowViewMode): void }) {
  const editing = mode === "editMode";
  const word = (text: string, active: boolean, target: ShowViewMode) => (
    <Typography
      component="span"
      onClick={() => onChange(target)}
      sx={{ cursor: "pointer", opacity: active ? 1 : 0.45, transition: "opacity 300ms", userSelect: "none", fontSize: 14, display: { xs: "none", md: "inline" } }}
    >
      {text}
    </Typography>
  );
  return (
    <Box sx={{ display: "flex", alignItems: "center" }}>
      {word("Edit", editing, "editMode")}
      <Switch
        color="warning"
        checked={!editing}
        disabled={mode === "customizeViewMode"}
        onChange={(e) => onChange(e.target.checked ? "performanceMode" : "editMode")}
        slotProps={{ input: { "aria-label": "Performance mode" } }}
      />
      {word("Performance", !editing, "performanceMode")}
    </Box>
  );
}

function Clock() {
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout>;
    const tick = () => {
      setNow(new Date());
      timer = setTimeout(tick, 1000 - (Date.now() % 1000));
    };
    timer = setTimeout(tick, 1000 - (Date.now() % 1000));
    return () => clearTimeout(timer);
  }, []);
  return (
    <Typography data-testid="performance-clock" sx={{ fontVariantNumeric: "tabular-nums", fontSize: 14 }}>
      {now.toLocaleTimeString(undefined, { hour12: false, hour: "2-digit", minute: "2-digit", second: "2-digit" })}
    </Typography>
  );
}

function DocumentBody({ model, mode, setMode, pdf }: { model: DocumentModel; mode: ShowViewMode; setMode(mode: ShowViewMode): void; pdf: ScriptPdf }) {
  const viewer = useViewer();
  const pdfContentDark = usePdfContentIsDark();
  const effective = useMemo(() => ({ ...model, mode }), [model, mode]);
  const linkedGroup = useMemo(() => (ids: readonly string[]) => linkedGroupClosure(effective.cues, ids), [effective.cues]);
  const performance = usePerformanceMode(effective, linkedGroup);
  useAnnotationGate(mode);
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
  return (
    <>
      <Box id="MyAppBar" sx={{ height: 48, minHeight: 48, px: "12px", display: "flex", alignItems: "center", gap: 2, bgcolor: "additionalLayers.layer1", color: "text.primary" }}>
        <Box sx={{ display: "flex", alignItems: "center", gap: 2, flex: 1 }}>{performing && <Clock />}</Box>
        <ViewSwitchButton />
        {mode === "performanceMode" && <ResetShowButton />}
        {mode === "customizeViewMode" ? <CustomizeControls onDone={() => setMode("performanceMode")} /> : <ModeSwitch mode={mode} onChange={setMode} />}
      </Box>
      <Box sx={{ flex: 1, display: "flex", minHeight: 0 }}>
        <Box sx={{ position: "relative", flex: 1, minWidth: 0 }}>
          <ViewerHost address={pdf.address} zoomLevel={model.zoomLevel} pdfContentDark={pdfContentDark} hidden={false} onDocumentError={onDocumentError} />
          <CueLayers model={shown} linkedGroup={linkedGroup} onSelectCue={performance.selectCue} ownPdf={!pdf.isSample} />
          <DocumentTableLayer model={shown} onGo={performance.go} />
          {performing && <PerformanceWidgetLayer model={effective} performance={performance} linkedGroup={linkedGroup} />}
        </Box>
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
    void loadScriptPdf().then(setPdf);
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
            <DocumentPdfImport />
            <DocumentQlabPaste />
          </>
        )}
      </Box>
    </ViewerProvider>
  );
}
