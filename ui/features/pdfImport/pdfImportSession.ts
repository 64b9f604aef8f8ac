// The PDF import dialog's behaviour: choosing a file, inspecting it, the import run and its
// cancellation, with everything the dialog touches passed in (core calls, the page's modal
// host and, in replace mode, the open document), so that the component only draws the state.
//
// Two guards keep late answers out: the selection generation (answers for a file that has been
// cleared or replaced are dropped) and the cancelled mark of a run (every awaited step of a
// cancelled run stops, and its import job is cleared in the core), so that a failed or
// cancelled import leaves the show and its script as they were.
//
// A departure, for cost: the import job is not consumed when the page fetches its bytes. The core
// keeps them, the migration reads the new script from the job (newPdfJobId) rather than from
// bytes the page would send back across the bridge, and it starts as soon as the current script's
// bytes are at hand, beside the fetch of the new one; the job is cleared once the run is past it.
import type { Args, InvokeOptions } from "../../foundation/appInvoke";
import {
  effectiveMigrate,
  initialPdfImportState,
  isPdfFileName,
  nulledCueIds,
  type ImportJob,
  type MigratedCue,
  type MigrationReport,
  type MigrationStage,
  type OptimizeProgress,
  type PagePosition,
  type PdfImportState,
  type TextScan,
} from "./pdfImportModel";
import { decodeBase64, encodeBase64 } from "../../foundation/base64";

export type Invoke = <T>(command: string, args?: Args, options?: InvokeOptions) => Promise<T | null>;

// The page's modal field: this dialog is the modal "pdfImport".
export interface ModalHost {
  isOpen(): boolean;
  open(): void;
  close(): void;
  setBusy(busy: boolean): void;
  clearPending(): void;
  forceClose(): void;
}

// A page's size in PDF units, its rotation applied.
export interface PageSize {
  width: number;
  height: number;
}

// A new script parsed by the viewer, not yet shown.
export interface PreparedPdf {
  pages: PageSize[];
  // Puts it in the viewer in place of the current script, at once.
  show(): void;
  // Lets it go unseen.
  discard(): void;
}

export interface ImportCue {
  id: string;
  cueNumber: string;
  cuePosition: PagePosition;
  // The page-position destination's points, when the cue has one.
  pagePosition: PagePosition | null;
  pagePosition2: PagePosition | null;
}

// What replace mode needs of the open document (its viewer and its show actions).
export interface ReplaceDocument {
  currentPdfBytes(): Promise<Uint8Array | null>;
  currentPageCount(): number;
  cues(): ImportCue[];
  // How the window names a cue: its category's short hand and its number.
  cueLabel?(id: string): string | null;
  // Called before the new script is shown: makes the cue moves about to be made begin an undo
  // step of their own, and answers the function to call once they are made, which makes the
  // script change part of that step (a step of its own when no cue moved), so that one undo
  // puts back both.
  beginScriptReplacement?(previous: Uint8Array, next: Uint8Array): () => void;
  // Parses the PDF in the viewer without showing it yet (so that the parse runs beside the
  // migration, and the page never parses a script a second time).
  preparePdf(bytes: Uint8Array): Promise<PreparedPdf>;
  hasViewerFrame(): boolean;
  zoomOut(): void;
  migrateCuePositions(cues: MigratedCue[]): void;
  moveCuesAfterPage(page: number): void;
  clearCueSelections(): void;
  scheduleCueWarningCheck(): void;
  updateCuePosition(id: string, position: PagePosition): void;
  updateCueArrowPosition(id: string, position: PagePosition | null): void;
  updateCueHighlightPosition(id: string, position: PagePosition | null): void;
}

export interface PdfImportEnvironment {
  invoke: Invoke;
  modal: ModalHost;
  newJobId(): string;
  now(): number;
  // Present in replace mode.
  document?: ReplaceDocument;
}

interface Run {
  cancelled: boolean;
}

interface Migration {
  answer: Promise<{ text: string; error: null } | { text: null; error: string }>;
  cancel(): void;
}

// For the benchmarks: where an import run stands, as user timing marks of the page.
const mark = (step: string) => void globalThis.performance?.mark?.(`pdf-import:${step}`);

export class PdfImportSession {
  private state: PdfImportState = initialPdfImportState;
  private listeners = new Set<() => void>();
  private generation = 0;
  private inspectionJobs = new Set<string>();
  private optimisationJobId: string | null = null;
  private pendingScan: Promise<TextScan | null> | null = null;
  private currentScanStarted = false;
  private currentScanJobId: string | null = null;
  // Full resets so far: answers of the current script's scan from before the last one are dropped.
  private resets = 0;
  private run: Run | null = null;
  private latestProgress: { stage: MigrationStage; progress: number } | null = null;

  constructor(private readonly env: PdfImportEnvironment) {}

  get newDocument(): boolean {
    return this.env.document === undefined;
  }

  snapshot = (): PdfImportState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private set(change: Partial<PdfImportState>): void {
    this.state = { ...this.state, ...change };
    for (const listener of this.listeners) listener();
  }

  // --- Opening ---

  async openFromEvent(payload: { newDocumentDirectory?: string; path?: string } | null): Promise<void> {
    if (this.state.step === "working") return;
    this.resetFully();
    this.set({ saveDirectory: payload?.newDocumentDirectory ?? null });
    this.env.modal.open();
    this.scanCurrentPdf();
    if (payload?.path) {
      await this.env.invoke("take_pending_pdf_import_command");
      await this.loadPath(payload.path);
    }
  }

  // New-document mode, once on mount: a PDF the core was asked to open before any document.
  async takePendingPath(): Promise<void> {
    const path = await this.env.invoke<string>("take_pending_pdf_import_command");
    if (typeof path !== "string" || path === "") return;
    this.resetFully();
    this.env.modal.open();
    await this.loadPath(path);
  }

  // Replace mode: the current script's statistics, once per full reset. The scan belongs to the
  // document, not to the chosen file: choosing or clearing a file leaves it running (else a
  // choice made while a long script is scanned would leave the comparison at "…" for good), and
  // only a full reset cancels it.
  scanCurrentPdf(): void {
    const document = this.env.document;
    if (!document || this.currentScanStarted) return;
    this.currentScanStarted = true;
    const resets = this.resets;
    void (async () => {
      const bytes = await document.currentPdfBytes();
      if (!bytes || resets !== this.resets) return;
      const jobId = this.env.newJobId();
      this.currentScanJobId = jobId;
      this.set({ currentScanning: true });
      const scan = await this.env.invoke<TextScan>("scan_pdf_text_content", { pdfData: encodeBase64(bytes), jobId });
      if (resets !== this.resets) return;
      this.currentScanJobId = null;
      this.set({ currentScanning: false, currentScan: scan ?? null });
    })();
  }

  // --- Choosing a file ---

  async browse(): Promise<void> {
    const job = await this.env.invoke<ImportJob>("pick_pdf_import_file");
    if (job) this.choose(job);
  }

  async loadPath(path: string): Promise<void> {
    const job = await this.env.invoke<ImportJob>("load_pdf_import_file", { path });
    if (job) this.choose(job);
  }

  choose(job: ImportJob): void {
    this.generation++;
    this.cancelInspections();
    const generation = this.generation;
    this.set({
      fileName: job.fileName,
      importJobId: job.jobId,
      filePath: job.filePath ?? null,
      textScan: null,
      optimisationNotice: null,
      migratePositions: true,
      scanning: true,
    });
    if (isPdfFileName(job.fileName)) {
      const checkId = this.env.newJobId();
      this.inspectionJobs.add(checkId);
      void this.env.invoke<string>("check_pdf_optimization", { importJobId: job.jobId, jobId: checkId }).then((notice) => {
        this.inspectionJobs.delete(checkId);
        if (generation === this.generation && typeof notice === "string") this.set({ optimisationNotice: notice });
      });
    }
    const scanId = this.env.newJobId();
    this.inspectionJobs.add(scanId);
    const scan = this.env.invoke<TextScan>("scan_pdf_text_content", { importJobId: job.jobId, jobId: scanId });
    this.pendingScan = scan;
    void scan.then((result) => {
      this.inspectionJobs.delete(scanId);
      if (generation !== this.generation) return;
      this.set({ scanning: false, textScan: result ?? null, ...(result?.isScanned ? { migratePositions: false } : {}) });
    });
  }

  setMigratePositions(on: boolean): void {
    this.set({ migratePositions: on });
  }

  setDragActive(active: boolean): void {
    this.set({ dragActive: active });
  }

  // Files dragged from the desktop count only while the dialog is open waiting for a file.
  private takesDrops(): boolean {
    return this.env.modal.isOpen() && this.state.step === "select" && this.state.fileName === null;
  }

  onFileDrag(active: boolean): void {
    if (active && !this.takesDrops()) return;
    if (this.state.dragActive !== active) this.setDragActive(active);
  }

  async onFileDrop(paths: string[]): Promise<void> {
    this.onFileDrag(false);
    if (this.takesDrops() && paths.length > 0) await this.loadPath(paths[0]);
  }

  clearSelection(): void {
    this.generation++;
    this.cancelInspections();
    const jobId = this.state.importJobId;
    if (jobId) void this.env.invoke("clear_pdf_import_job", { importJobId: jobId });
    this.pendingScan = null;
    this.set({
      fileName: null, importJobId: null, filePath: null, textScan: null, scanning: false,
      optimisationNotice: null, optimizeProgress: null, migratePositions: true,
    });
  }

  private cancelInspections(): void {
    for (const jobId of this.inspectionJobs) void this.env.invoke("cancel_pdf_inspection_command", { jobId });
    this.inspectionJobs.clear();
  }

  private resetFully(): void {
    this.clearSelection();
    this.resets++;
    if (this.currentScanJobId) void this.env.invoke("cancel_pdf_inspection_command", { jobId: this.currentScanJobId });
    this.currentScanJobId = null;
    this.currentScanStarted = false;
    this.optimisationJobId = null;
    this.state = { ...initialPdfImportState };
    for (const listener of this.listeners) listener();
  }

  // --- Progress events ---

  // The core reports up to a thousand steps of a migration; the dialog shows the latest once a
  // frame, so that drawing the steps never holds back the answer behind them.
  onMigrationProgress(payload: { stage: MigrationStage; progress: number }): void {
    const first = this.latestProgress === null;
    this.latestProgress = payload;
    if (!first) return;
    const show = () => {
      const latest = this.latestProgress;
      this.latestProgress = null;
      if (latest) this.set({ stage: latest.stage, migrationProgress: latest.progress });
    };
    if (typeof requestAnimationFrame === "function") requestAnimationFrame(show);
    else setTimeout(show, 16);
  }

  onOptimizationProgress(payload: OptimizeProgress): void {
    if (payload.source !== "pdf_import_modal") return;
    if (payload.phase === "Finished" || payload.phase === "Cancelled") {
      this.optimisationJobId = null;
      this.set({ optimizeProgress: null });
      return;
    }
    this.optimisationJobId = payload.jobId;
    this.set({ optimizeProgress: payload, stage: "optimizing" });
  }

  // --- Closing and cancelling ---

  requestClose(): void {
    if (!this.env.modal.isOpen()) return;
    if (this.state.cancelConfirmOpen) {
      this.keepImporting();
      return;
    }
    if (this.state.step === "working") {
      this.set({ cancelConfirmOpen: true });
      return;
    }
    this.env.modal.close();
    this.resetFully();
  }

  // "Cancel Import", or another modal asked for while this one works.
  askToCancel(): void {
    if (this.state.step === "working" && !this.state.cancelConfirmOpen) this.set({ cancelConfirmOpen: true });
  }

  keepImporting(): void {
    this.set({ cancelConfirmOpen: false });
    this.env.modal.clearPending();
  }

  cancelImport(): void {
    const run = this.run;
    const optimisation = this.optimisationJobId;
    this.set({ cancelConfirmOpen: false });
    // Force-closing clears the busy mark itself and opens the modal that waited meanwhile.
    this.env.modal.forceClose();
    if (optimisation) {
      void this.env.invoke("cancel_pdf_optimization_command", { jobId: optimisation }, { suppressFailureMessage: true });
    }
    this.resetFully();
    if (run) run.cancelled = true;
    this.run = null;
    this.set({ cancelled: true });
  }

  // --- The import run ---

  async confirm(): Promise<void> {
    const { importJobId, fileName, filePath, saveDirectory } = this.state;
    if (!importJobId || this.state.step !== "select") return;
    const document = this.env.document;
    const run: Run = { cancelled: false };
    this.run = run;
    const started = this.env.now();
    mark("confirmed");
    const warnings: string[] = [];
    this.set({ step: "working", migrationProgress: null, optimizeDone: false, showMigrationSteps: false, warnings: [], cancelled: false });
    this.env.modal.setBusy(true);
    let error: string | null = null;
    const quiet: InvokeOptions = { suppressFailureMessage: true, onError: (text) => (error = text) };
    const stopped = () => {
      if (!run.cancelled) return false;
      void this.env.invoke("clear_pdf_import_job", { importJobId });
      return true;
    };
    try {
      if (isPdfFileName(fileName)) {
        error = null;
        await this.env.invoke("optimize_pdf_for_import", { importJobId, fileName }, quiet);
        if (error !== null) warnings.push(`PDF optimization failed: ${error}. The PDF was imported without optimization.`);
      }
      mark("optimized");
      if (!run.cancelled) this.set({ optimizeDone: true });
      if (stopped()) return;

      if (!document) {
        error = null;
        await this.env.invoke("new_document_from_pdf", { importJobId, pdfPath: filePath, saveDirectory }, quiet);
        if (run.cancelled) return;
        if (error !== null) {
          this.fail(`Failed to create the new document: ${error}`);
          return;
        }
        this.finishRun();
        this.env.modal.close();
        this.resetFully();
        return;
      }

      // The chosen file's scan (long answered, mostly) decides whether to migrate.
      const scan = this.pendingScan ? await this.pendingScan : null;
      if (run.cancelled) return;
      const migrate = effectiveMigrate(this.state) && !scan?.isScanned && (scan === null || scan.totalWords >= 500);
      const cues = document.cues();
      this.set({ showMigrationSteps: migrate && cues.length > 0 });
      const oldBytes = await document.currentPdfBytes();
      if (run.cancelled) return;
      mark("old-bytes");
      // The core migrates from the import job while the page fetches the job's bytes for the viewer.
      const migration = migrate && cues.length > 0 ? this.startMigration(oldBytes, importJobId, cues) : null;
      error = null;
      const encoded = await this.env.invoke<string>("get_pdf_import_bytes", { importJobId, encoding: "base64" }, quiet);
      const bytes = typeof encoded === "string" && !run.cancelled ? decodeBase64(encoded) : null;
      mark("new-bytes");
      if (!bytes) migration?.cancel();
      if (run.cancelled) return;
      if (!bytes) {
        if (error !== null) {
          this.fail(`Failed to load the imported PDF: ${error}`);
        } else {
          this.finishRun();
          this.set({ step: "select" });
        }
        return;
      }
      // The core keeps the job's bytes after handing them over: the migration reads the new PDF
      // from there rather than from the page, and the job goes once the run is past it.
      this.state = { ...this.state, importJobId: null };
      const release = () => void this.env.invoke("clear_pdf_import_job", { importJobId }, { suppressFailureMessage: true });
      const loaded = await this.loadIntoDocument(document, cues, bytes, oldBytes, migration, run, warnings).finally(release);
      if (run.cancelled) return;
      mark("applied");
      this.finishRun();
      if (loaded.loaded) {
        const labels = loaded.report
          ? nulledCueIds(loaded.report, cues).map((id) => document.cueLabel?.(id) ?? cues.find((c) => c.id === id)?.cueNumber ?? id)
          : [];
        this.set({ step: "done", warnings, report: loaded.report, nulledCueLabels: labels, durationMs: this.env.now() - started });
      } else {
        this.env.modal.close();
        this.resetFully();
      }
    } catch (thrown) {
      if (run.cancelled) return;
      this.fail(`PDF import failed: ${thrown instanceof Error ? thrown.message : String(thrown)}`);
    }
  }

  private finishRun(): void {
    if (this.run) this.run = null;
    this.env.modal.setBusy(false);
  }

  private fail(message: string): void {
    this.finishRun();
    this.set({ step: "error", errorMessage: message });
  }

  // The migration of the cues, asked of the core; its answer is the report's text, or null
  // with the error.
  private startMigration(oldBytes: Uint8Array | null, importJobId: string, cues: ImportCue[]): Migration {
    const jobId = this.env.newJobId();
    let error: string | null = null;
    const answer = this.env.invoke<string>("migrate_cue_positions_from_pdfs", {
      oldPdfData: oldBytes ? encodeBase64(oldBytes) : "",
      newPdfData: null,
      newPdfJobId: importJobId,
      cuesJson: JSON.stringify(cues),
      jobId,
    }, { suppressFailureMessage: true, onError: (text) => (error = text) });
    const result: Migration["answer"] = answer.then((text) =>
      error === null && typeof text === "string" ? { text, error: null } : { text: null, error: error ?? "no answer" });
    // A run that stops before it waits for the answer leaves no rejection behind.
    result.catch(() => undefined);
    return {
      answer: result,
      cancel: () => void this.env.invoke("cancel_pdf_inspection_command", { jobId }, { suppressFailureMessage: true }),
    };
  }

  // Nothing of the show or its script changes until the migration has answered and the new PDF
  // is parsed; the viewer parses it while the core migrates. Showing it and the changes after
  // that are synchronous, so a cancel cannot split them.
  private async loadIntoDocument(
    document: ReplaceDocument, cues: ImportCue[], bytes: Uint8Array, oldBytes: Uint8Array | null, migration: Migration | null, run: Run, warnings: string[],
  ): Promise<{ loaded: boolean; report: MigrationReport | null }> {
    const notLoaded = { loaded: false, report: null };
    const current = document.currentPageCount();
    const preparing = document.preparePdf(bytes);
    // A script that does not open fails the run when it is awaited, not before.
    preparing.catch(() => undefined);
    let report: MigrationReport | null = null;
    if (migration) {
      const { text, error } = await migration.answer;
      mark("migrated");
      if (run.cancelled) {
        migration.cancel();
        void preparing.then((prepared) => prepared.discard(), () => undefined);
        return notLoaded;
      }
      if (text === null) warnings.push(`Cue position migration failed: ${error}. Cue positions were left unchanged.`);
      else report = JSON.parse(text) as MigrationReport;
    }
    const prepared = await preparing;
    mark("opened");
    if (run.cancelled) {
      prepared.discard();
      return notLoaded;
    }
    const replaced = oldBytes ? document.beginScriptReplacement?.(oldBytes, bytes) : undefined;
    prepared.show();
    if (cues.length === 0) {
      replaced?.();
      return { loaded: true, report: null };
    }
    // Whether cues lie beyond the new last page is told by their places before the migration.
    const { pages } = prepared;
    const next = pages.length;
    const beyond = next < current && cues.some((c) => [c.cuePosition, c.pagePosition, c.pagePosition2].some((p) => p !== null && p.page > next));
    if (report) document.migrateCuePositions(report.cues);
    mark("moved");
    if (beyond) {
      document.clearCueSelections();
      document.moveCuesAfterPage(next);
      document.scheduleCueWarningCheck();
    }
    if (document.hasViewerFrame()) fitCuesOnPages(document, pages);
    replaced?.();
    mark("fitted");
    document.zoomOut();
    return { loaded: true, report };
  }
}

// Cues below a page's top edge move 25 units under it; arrow points off their page go.
export function fitCuesOnPages(document: ReplaceDocument, pages: PageSize[]): void {
  for (const cue of document.cues()) {
    const page = pages[cue.cuePosition.page - 1];
    if (page && cue.cuePosition.y > page.height) {
      document.updateCuePosition(cue.id, { ...cue.cuePosition, y: Math.min(page.height, Math.max(0, page.height - 25)) });
    }
    const arrow = cue.pagePosition;
    const arrowPage = arrow ? pages[arrow.page - 1] : undefined;
    if (arrow && arrowPage && (arrow.x > arrowPage.width || arrow.y > arrowPage.height)) {
      document.updateCueArrowPosition(cue.id, null);
      const highlight = cue.pagePosition2;
      if (highlight && (highlight.x > arrowPage.width || highlight.y > arrowPage.height)) document.updateCueHighlightPosition(cue.id, null);
    }
  }
}
