// The PDF import dialog's state, its derived values and the texts it computes; no effects here.

export interface ImportJob {
  jobId: string;
  fileName: string;
  filePath?: string | null;
}

export interface TextScan {
  pageCount: number;
  pagesWithText: number;
  totalWords: number;
  isScanned: boolean;
}

export interface PagePosition {
  x: number;
  y: number;
  page: number;
}

export interface MigratedCue {
  id: string;
  cueNumber?: string;
  cuePosition: PagePosition | null;
  pagePosition: PagePosition | null;
  pagePosition2: PagePosition | null;
  fullyMigrated?: boolean;
}

export interface MigrationReport {
  cues: MigratedCue[];
  totalCues: number;
  successfullyMapped: number;
  nulledCueNumbers: string[];
}

export type MigrationStage = "extracting" | "aligning" | "matching" | "done" | "optimizing";

export interface OptimizeProgress {
  source: string;
  jobId: string;
  fileName: string;
  phase: "Scanning" | "Optimizing" | "Finished" | "Cancelled";
  completedImages: number;
  totalImages: number;
}

export type Step = "select" | "working" | "done" | "error";

export interface PdfImportState {
  step: Step;
  fileName: string | null;
  importJobId: string | null;
  filePath: string | null;
  saveDirectory: string | null;
  migratePositions: boolean;
  textScan: TextScan | null;
  scanning: boolean;
  optimisationNotice: string | null;
  optimizeProgress: OptimizeProgress | null;
  optimizeDone: boolean;
  stage: MigrationStage;
  migrationProgress: number | null;
  showMigrationSteps: boolean;
  dragActive: boolean;
  currentScan: TextScan | null;
  currentScanning: boolean;
  report: MigrationReport | null;
  // The cues the report lists as cleared, named as the window names cues (short hand and number).
  nulledCueLabels: string[];
  warnings: string[];
  durationMs: number | null;
  errorMessage: string | null;
  cancelConfirmOpen: boolean;
  cancelled: boolean;
}

export const initialPdfImportState: PdfImportState = {
  step: "select",
  fileName: null,
  importJobId: null,
  filePath: null,
  saveDirectory: null,
  migratePositions: true,
  textScan: null,
  scanning: false,
  optimisationNotice: null,
  optimizeProgress: null,
  optimizeDone: false,
  stage: "extracting",
  migrationProgress: null,
  showMigrationSteps: false,
  dragActive: false,
  currentScan: null,
  currentScanning: false,
  report: null,
  nulledCueLabels: [],
  warnings: [],
  durationMs: null,
  errorMessage: null,
  cancelConfirmOpen: false,
  cancelled: false,
};

export const MIN_MIGRATION_WORDS = 500;

// The ids of the cues that lost a position: not fully migrated, and either without a place or
// without a destination point they had before (the report's cleared cues, by id rather than by
// number, which categories share).
export function nulledCueIds(report: MigrationReport, inputs: { id: string; pagePosition: PagePosition | null; pagePosition2: PagePosition | null }[]): string[] {
  const byId = new Map(inputs.map((cue) => [cue.id, cue]));
  return report.cues
    .filter((out) => {
      const input = byId.get(out.id);
      if (out.fullyMigrated || !input) return false;
      return out.cuePosition === null || (input.pagePosition !== null && out.pagePosition === null) ||
        (input.pagePosition2 !== null && out.pagePosition2 === null);
    })
    .map((out) => out.id);
}

export function isPdfFileName(name: string | null): boolean {
  return name !== null && name.toLowerCase().endsWith(".pdf");
}

export function scannedScript(s: PdfImportState): boolean {
  return s.textScan?.isScanned === true;
}

export function textTooShort(s: PdfImportState): boolean {
  return (s.currentScan !== null && s.currentScan.totalWords < MIN_MIGRATION_WORDS) ||
    (s.textScan !== null && s.textScan.totalWords < MIN_MIGRATION_WORDS);
}

export function migrationUnavailable(s: PdfImportState): boolean {
  return scannedScript(s) || textTooShort(s);
}

export function effectiveMigrate(s: PdfImportState): boolean {
  return s.migratePositions && !migrationUnavailable(s);
}

// The replace-mode warning about the new script's page count (current c, new n); null when none.
export function pageCountWarning(current: number, next: number, migrate: boolean, cuePages: number[]): string | null {
  if (next === current || current <= 0) return null;
  if (next > current) {
    return next - current >= 2 && (next - current) / current > 0.1 ? "Page count is significantly larger than existing document" : null;
  }
  if (migrate) {
    return current - next >= 2 && (current - next) / current > 0.2 ? "Page count is significantly lower than existing document" : null;
  }
  const moved = cuePages.filter((page) => page > next).length;
  return moved > 0 ? `${moved} cue(s) on the last ${current - next} page(s) will be moved to the last page` : null;
}

export type StepStatus = "done" | "active" | "pending";

export interface WorkingStep {
  key: string;
  label: string;
  status: StepStatus;
  // 0..1, or null for an indeterminate bar.
  bar: number | null;
}

const STAGES = ["extracting", "aligning", "matching", "done"];

function clamp01(value: number): number {
  return Math.min(1, Math.max(0, value));
}

export function workingSteps(s: PdfImportState): WorkingStep[] {
  const steps: WorkingStep[] = [];
  if (isPdfFileName(s.fileName)) {
    const p = s.optimizeProgress;
    steps.push({
      key: "optimize",
      label: "Optimizing PDF images",
      status: s.optimizeDone ? "done" : "active",
      bar: p && p.phase === "Optimizing" && p.totalImages > 0 ? clamp01(p.completedImages / p.totalImages) : null,
    });
  }
  steps.push({ key: "prepare", label: "Preparing import", status: s.migrationProgress !== null ? "done" : "active", bar: null });
  if (s.showMigrationSteps) {
    const index = s.migrationProgress === null ? -1 : STAGES.indexOf(s.stage);
    const progress = s.migrationProgress ?? 0;
    const byIndex = (i: number): StepStatus => (i < index ? "done" : i === index ? "active" : "pending");
    steps.push({ key: "extracting", label: "Extracting text from the PDFs", status: byIndex(0), bar: clamp01(progress / 0.35) });
    steps.push({ key: "aligning", label: "Aligning document text", status: byIndex(1), bar: clamp01((progress - 0.35) / 0.35) });
    steps.push({ key: "matching", label: "Matching cue positions", status: byIndex(2), bar: clamp01((progress - 0.7) / 0.3) });
    steps.push({ key: "applying", label: "Applying migrated positions", status: index === 3 ? "active" : "pending", bar: null });
  }
  return steps;
}

const two = (n: number) => String(n).padStart(2, "0");

// Under an hour mm:ss.hh; from an hour hh:mm:ss; from a day "{d}d hh:mm:ss".
export function formatDuration(ms: number): string {
  const sign = ms < 0 ? "-" : "";
  const total = Math.abs(ms);
  const seconds = Math.floor(total / 1000);
  const days = Math.floor(seconds / 86400);
  const hours = Math.floor((seconds % 86400) / 3600);
  const minutes = Math.floor((seconds % 3600) / 60);
  const secs = seconds % 60;
  if (seconds < 3600) return `${sign}${two(minutes)}:${two(secs)}.${two(Math.floor((total % 1000) / 10))}`;
  const clock = `${two(hours)}:${two(minutes)}:${two(secs)}`;
  return days > 0 ? `${sign}${days}d ${clock}` : `${sign}${clock}`;
}
