// "PDF Export Options": the script with the show's cues drawn in, in one of four layouts, with a
// live preview of each exported page. The export itself runs on a worker thread and reports each
// page; it can be stopped at any time, and nothing is written unless it finishes.
import ChevronLeftIcon from "@mui/icons-material/ChevronLeft";
import ChevronRightIcon from "@mui/icons-material/ChevronRight";
import PictureAsPdfIcon from "@mui/icons-material/PictureAsPdf";
import WarningAmberIcon from "@mui/icons-material/WarningAmber";
import { Alert, Box, Button, FormControl, IconButton, InputLabel, MenuItem, Select, TextField, Tooltip, Typography } from "@mui/material";
import { useEffect, useMemo, useRef, useState } from "react";
import type { PDFDocumentProxy } from "pdfjs-dist";
import { ModalFrame } from "../../../foundation/ModalFrame";
import { ProgressBar } from "../../../foundation/ProgressBar";
import { asPrintWithCues, effectiveTitlePage, firstPreviewIndex, hasCueSheet, PRINT_WITH_CUES_CHOICES } from "./exportLayout";
import { exportedTexts, exportLayerBuilder, type ExportLayer, type LayerInputs, type TextMetrics } from "./exportLayer";
import { PreviewLoading, PreviewPage, previewFaces } from "./PdfExportPreview";
import type { ExportFonts } from "./exportFonts";
import { startPdfExport, type ExportRun } from "./pdfExportRun";
import type { PdfExportRequest } from "./pdfExportWriter";
import { PDF_WORKER_ADDRESS } from "../../pdfViewer/workerAddress";

export interface PdfExportSettingsValue {
  printWithCues: string;
  includeOnlyVisibleCues: boolean;
  generateTitlePage: boolean;
}

export interface PdfExportSettingsActions {
  setPrintWithCues(value: string): void;
  setPdfExportIncludeOnlyVisibleCues(value: boolean): void;
  setPdfExportGenerateTitlePage(value: boolean): void;
}

// What an export draws, as the stores hold it when Export is pressed.
export interface PdfExportInputs {
  settings: PdfExportSettingsValue;
  cues: LayerInputs["cues"];
  categories: LayerInputs["categories"];
  cueScale: number;
  cueDestinationScale: number;
}

export interface PdfExportDialogProps extends PdfExportInputs {
  open: boolean;
  // Closes the dialog when nothing runs.
  onClose(): void;
  // Closes it after a finished or stopped export, showing a modal that waited meanwhile.
  onFinished(): void;
  documentName: string;
  actions: PdfExportSettingsActions;
  // The inputs now: the props above are the last render's, for the preview; an export started
  // before the next render (a cue typed, an Undo) must draw what the show holds.
  inputsNow(): PdfExportInputs;
  // The show's PDF as it would be saved (annotation edits included), or null.
  readPdf(): Promise<Uint8Array | null>;
  // Hands the finished bytes to the core, which asks where to write them.
  savePdf(bytes: Uint8Array): Promise<unknown>;
  setBusy(busy: boolean): void;
  // Another modal was asked for while exporting.
  pendingModal: boolean;
  clearPendingModal(): void;
  showFailure(text: string): void;
}

interface LoadedPdf {
  proxy: PDFDocumentProxy;
  pages: { width: number; height: number }[];
}

async function openPreview(bytes: Uint8Array): Promise<LoadedPdf> {
  const pdfjsLib = await import("pdfjs-dist");
  pdfjsLib.GlobalWorkerOptions.workerSrc = PDF_WORKER_ADDRESS;
  const proxy = await pdfjsLib.getDocument({ data: bytes.slice() }).promise;
  // Asked all at once: the pdf.js worker answers them side by side.
  const pages = await Promise.all(
    Array.from({ length: proxy.numPages }, async (_, i) => {
      const viewport = (await proxy.getPage(i + 1)).getViewport({ scale: 1 });
      return { width: viewport.width, height: viewport.height };
    }),
  );
  return { proxy, pages };
}

function usePreviewPdf(open: boolean, readPdf: () => Promise<Uint8Array | null>) {
  const [state, setState] = useState<{ pdf: LoadedPdf | null; error: string | null }>({ pdf: null, error: null });
  useEffect(() => {
    if (!open) return;
    let gone = false;
    let loaded: LoadedPdf | null = null;
    setState({ pdf: null, error: null });
    void readPdf()
      .then((bytes) => {
        if (!bytes) throw new Error("The show has no script PDF");
        return openPreview(bytes);
      })
      .then(
        (pdf) => {
          loaded = pdf;
          if (gone) void pdf.proxy.destroy();
          else setState({ pdf, error: null });
        },
        (error: unknown) => !gone && setState({ pdf: null, error: error instanceof Error ? error.message : String(error) }),
      );
    return () => {
      gone = true;
      void loaded?.proxy.destroy();
    };
    // Read once per opening.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open]);
  return state;
}

// The export's fonts, measured as the writer measures them and registered for the preview to
// draw with, loaded on the first opening and again when the show's text needs a character the
// loaded fonts lack. A load that fails is shown; one that ends after the dialog is gone changes
// nothing.
function useTextMetrics(open: boolean, texts: string[]) {
  const [state, setState] = useState<{ metrics: TextMetrics | null; error: string | null }>({ metrics: null, error: null });
  const loaded = useRef<ExportFonts | null>(null);
  const needsMore = !loaded.current || !texts.every((text) => loaded.current!.covers(text));
  useEffect(() => {
    if (!open || !needsMore) return;
    let gone = false;
    // One module after the other: a failed first load leaves no second one running.
    void import("./exportFontFiles")
      .then(async ({ fetchedFontSource }) => (await import("./exportFonts")).loadExportFonts(fetchedFontSource, texts))
      .then(
        (fonts) => {
          if (gone) return;
          previewFaces(fonts);
          loaded.current = fonts;
          setState({ metrics: fonts, error: null });
        },
        (error: unknown) => !gone && setState({ metrics: null, error: error instanceof Error ? error.message : String(error) }),
      );
    return () => {
      gone = true;
    };
    // Loaded again only when the text outgrows the fonts.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open, needsMore]);
  return state;
}

function SettingSelect<T extends string>({ label, value, choices, onChange, disabled }: { label: string; value: T; choices: [T, React.ReactNode][]; onChange(v: T): void; disabled: boolean }) {
  const id = `pdf-export-${label.replace(/\s+/g, "-").toLowerCase()}`;
  return (
    <FormControl size="small" fullWidth disabled={disabled}>
      <InputLabel id={id}>{label}</InputLabel>
      <Select labelId={id} label={label} value={value} onChange={(e) => onChange(e.target.value as T)}>
        {choices.map(([v, text]) => (
          <MenuItem key={v} value={v}>{text}</MenuItem>
        ))}
      </Select>
    </FormControl>
  );
}

export function PdfExportDialog(props: PdfExportDialogProps) {
  const { open, settings, actions, documentName } = props;
  const layout = asPrintWithCues(settings.printWithCues);
  const title = effectiveTitlePage(layout, settings.generateTitlePage);
  const { pdf, error: previewError } = usePreviewPdf(open, props.readPdf);
  const texts = useMemo(() => exportedTexts({ cues: props.cues, categories: props.categories }, documentName), [props.cues, props.categories, documentName]);
  const { metrics, error: metricsError } = useTextMetrics(open, texts);
  const [index, setIndex] = useState(() => firstPreviewIndex(title));
  const [typed, setTyped] = useState<string | null>(null);
  const [progress, setProgress] = useState<{ step: number; total: number } | null>(null);
  const [exporting, setExportingState] = useState(false);
  // Read by a second Enter or click in the same task as the first, before any render.
  const exportingNow = useRef(false);
  const setExporting = (on: boolean) => {
    exportingNow.current = on;
    setExportingState(on);
  };
  const [confirming, setConfirming] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const run = useRef<ExportRun | null>(null);
  // Bumped by every stop, so that an export stopped while it still reads the script never starts.
  const stops = useRef(0);
  const count = pdf?.pages.length ?? 0;
  const first = firstPreviewIndex(title);

  // The index follows the title page: raised to the first valid one when it disappears.
  useEffect(() => {
    if (index < first) setIndex(first);
    else if (count > 0 && index > count - 1) setIndex(count - 1);
  }, [index, first, count]);
  useEffect(() => {
    if (!open) {
      setIndex(firstPreviewIndex(title));
      setFailure(null);
    }
    // Reset on closing only.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open]);
  // A modal asked for while exporting asks the user first.
  useEffect(() => {
    if (exporting && props.pendingModal) setConfirming(true);
  }, [exporting, props.pendingModal]);

  const layerOf = useMemo<((layer: number) => ExportLayer) | null>(() => {
    if (!pdf || !metrics || layout === "none") return null;
    const build = exportLayerBuilder(
      {
        cues: props.cues, categories: props.categories, includeOnlyVisibleCues: settings.includeOnlyVisibleCues,
        cueScale: props.cueScale, cueDestinationScale: props.cueDestinationScale, layout, titlePage: title, pages: pdf.pages,
      },
      metrics,
    );
    const cache = new Map<number, ExportLayer>();
    return (layer) => {
      let found = cache.get(layer);
      if (!found) cache.set(layer, (found = build(layer)));
      return found;
    };
  }, [pdf, metrics, layout, title, settings.includeOnlyVisibleCues, props.cues, props.categories, props.cueScale, props.cueDestinationScale]);

  const finish = () => {
    run.current = null;
    setExporting(false);
    setProgress(null);
    setConfirming(false);
    props.setBusy(false);
    props.onFinished();
  };

  const startExport = async () => {
    if (exportingNow.current || confirming) return;
    setFailure(null);
    setExporting(true);
    setProgress(null);
    props.setBusy(true);
    const generation = stops.current;
    // Taken together with the script, as a save takes the show and its script at once.
    const now = props.inputsNow();
    const layoutNow = asPrintWithCues(now.settings.printWithCues);
    const bytes = await props.readPdf();
    if (stops.current !== generation) return;
    if (!bytes) {
      setExporting(false);
      props.setBusy(false);
      setFailure("The show has no script PDF to export.");
      return;
    }
    if (layoutNow === "none") {
      await props.savePdf(bytes);
      return finish();
    }
    const request: PdfExportRequest = {
      layout: layoutNow, generateTitlePage: now.settings.generateTitlePage, documentName,
      layers: { cues: now.cues, categories: now.categories, includeOnlyVisibleCues: now.settings.includeOnlyVisibleCues, cueScale: now.cueScale, cueDestinationScale: now.cueDestinationScale },
    };
    const current = startPdfExport(bytes, request, (step, total, page) => {
      setProgress({ step, total });
      setIndex(page);
    });
    run.current = current;
    try {
      const out = await current.result;
      if (run.current !== current) return;
      if (out) await props.savePdf(out);
      finish();
    } catch (error) {
      if (run.current !== current) return;
      const text = error instanceof Error ? error.message : String(error);
      run.current = null;
      setExporting(false);
      setProgress(null);
      setConfirming(false);
      props.setBusy(false);
      setFailure(text);
      props.showFailure(`Error: ${text}`);
    }
  };

  const stopExport = () => {
    stops.current += 1;
    run.current?.stop();
    finish();
  };
  const requestClose = () => (exporting ? setConfirming(true) : props.onClose());
  // Enter anywhere in the window but on a button, a text area or an editable element exports.
  const enterExports = useRef<(e: globalThis.KeyboardEvent) => void>(() => undefined);
  enterExports.current = (e) => {
    const target = e.target as HTMLElement | null;
    if (e.key !== "Enter" || e.repeat || exportingNow.current || confirming) return;
    if (target?.closest?.("button, textarea, [contenteditable=true], [role=listbox], [role=option], [role=combobox]")) return;
    e.preventDefault();
    void startExport();
  };
  useEffect(() => {
    if (!open) return;
    const listener = (e: globalThis.KeyboardEvent) => enterExports.current(e);
    window.addEventListener("keydown", listener);
    return () => window.removeEventListener("keydown", listener);
  }, [open]);

  const jump = (text: string) => {
    setTyped(text);
    const n = Number(text);
    if (Number.isInteger(n) && n >= 1 && n <= count) setIndex(n - 1);
  };
  const cueSheet = index >= 0 && layout !== "none" && hasCueSheet(layout, title, index);
  const busy = exporting;

  return (
    <>
      <ModalFrame
        open={open}
        onClose={requestClose}
        title="PDF Export Options"
        icon={<PictureAsPdfIcon fontSize="small" />}
        size="2xl"
        height="min(1300px, 95vh)"
        noBodyPadding
        footer={
          <>
            {exporting && progress && (
              <Box sx={{ flex: 1, display: "flex", alignItems: "center", gap: 2, mr: 2 }}>
                <Typography variant="body2" data-testid="pdf-export-progress" sx={{ whiteSpace: "nowrap" }}>
                  Rendering Page {progress.step} of {progress.total}
                </Typography>
                <ProgressBar value={(100 * progress.step) / progress.total} height={8} />
              </Box>
            )}
            <Button onClick={() => (exporting ? stopExport() : props.onClose())}>Cancel</Button>
            <Button variant="contained" disabled={exporting || !open} onClick={() => void startExport()}>Export</Button>
          </>
        }
      >
        <Box sx={{ display: "flex", flexDirection: "column", height: "100%", minHeight: 0 }}>
          <Box sx={{ display: "grid", gridTemplateColumns: "1fr 1fr", gap: 2, p: "16px 20px" }}>
            <SettingSelect label="Include Cues" value={layout} choices={PRINT_WITH_CUES_CHOICES} onChange={actions.setPrintWithCues} disabled={busy} />
            {layout !== "none" && (
              <SettingSelect
                label="Choose Cue Visibility"
                value={settings.includeOnlyVisibleCues ? "visible" : "all"}
                choices={[["visible", "Follow Visibility Settings"], ["all", "All Cues Visible"]]}
                onChange={(v) => actions.setPdfExportIncludeOnlyVisibleCues(v === "visible")}
                disabled={busy}
              />
            )}
            {layout === "seperatePageEven" && (
              <SettingSelect
                label="Title Page"
                value={settings.generateTitlePage ? "title" : "skip"}
                choices={[
                  ["title", "Generate Title Page"],
                  ["skip", (
                    <Box key="skip" sx={{ display: "flex", alignItems: "center", gap: 1 }}>
                      Skip adding Title Page
                      <Tooltip title="Any cues on the first page of the PDF will NOT be rendered">
                        <WarningAmberIcon fontSize="small" color={settings.generateTitlePage ? "disabled" : "warning"} />
                      </Tooltip>
                    </Box>
                  )],
                ]}
                onChange={(v) => actions.setPdfExportGenerateTitlePage(v === "title")}
                disabled={busy}
              />
            )}
          </Box>
          {failure && <Alert severity="error" sx={{ mx: "20px", mb: 1 }} data-testid="pdf-export-error">{failure}</Alert>}
          <Box sx={{ display: "flex", alignItems: "center", gap: 1, px: "20px", pb: 1 }}>
            <Typography sx={{ fontWeight: 600, flex: 1 }}>PDF Preview</Typography>
            <IconButton aria-label="Previous page" size="small" disabled={index <= first} onClick={() => setIndex(index - 1)}>
              <ChevronLeftIcon />
            </IconButton>
            {index < 0 ? (
              <Typography data-testid="pdf-export-position">Title Page</Typography>
            ) : (
              <Box data-testid="pdf-export-position" sx={{ display: "flex", alignItems: "center", gap: 0.5 }}>
                <Typography>Page</Typography>
                <TextField
                  size="small"
                  value={typed ?? String(index + 1)}
                  onChange={(e) => jump(e.target.value)}
                  onBlur={() => setTyped(null)}
                  slotProps={{ htmlInput: { "aria-label": "Preview page", style: { width: 35, padding: "2px 4px", textAlign: "center" } } }}
                />
                <Typography>of {count}</Typography>
              </Box>
            )}
            <IconButton aria-label="Next page" size="small" disabled={index >= count - 1} onClick={() => setIndex(index + 1)}>
              <ChevronRightIcon />
            </IconButton>
          </Box>
          <Box data-testid="pdf-export-preview" sx={{ flex: 1, minHeight: 0, overflow: "auto", display: "flex", bgcolor: "action.hover" }}>
            <Box sx={{ m: "auto", p: 1 }}>
              {previewError ? (
                <Alert severity="error">The script PDF cannot be previewed: {previewError}</Alert>
              ) : metricsError ? (
                <Alert severity="error">The cues cannot be drawn in the preview: {metricsError}</Alert>
              ) : !pdf ? (
                <PreviewLoading />
              ) : (
                <PreviewPage pdf={pdf.proxy} index={index} pages={pdf.pages} documentName={documentName} layerOf={layerOf} cueSheet={cueSheet} landscape={layout === "landscapePages"} />
              )}
            </Box>
          </Box>
        </Box>
      </ModalFrame>
      <ModalFrame
        open={confirming}
        onClose={() => {
          setConfirming(false);
          props.clearPendingModal();
        }}
        title="Cancel PDF Export?"
        size="xs"
        footer={
          <>
            <Button
              onClick={() => {
                setConfirming(false);
                props.clearPendingModal();
              }}
            >
              Keep Exporting
            </Button>
            <Button color="error" variant="contained" onClick={stopExport}>Cancel Export</Button>
          </>
        }
      >
        <Typography>The export preview needs to stay open while the PDF is being generated. Do you want to cancel the export?</Typography>
      </ModalFrame>
    </>
  );
}
