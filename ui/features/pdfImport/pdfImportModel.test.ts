import { describe, expect, it } from "vitest";
import { formatDuration, initialPdfImportState, pageCountWarning, workingSteps, type PdfImportState } from "./pdfImportModel";

describe("pageCountWarning", () => {
  it.each([
    [20, 20, true, [], null],
    [20, 23, true, [], "Page count is significantly larger than existing document"],
    [20, 22, true, [], null], // 10 % is not above 10 %
    [20, 15, true, [], "Page count is significantly lower than existing document"],
    [20, 16, true, [], null], // 20 % is not above 20 %
    [2, 1, true, [], null], // a difference below 2
    [20, 16, false, [3, 17, 18, 20], "3 cue(s) on the last 4 page(s) will be moved to the last page"],
    [20, 16, false, [1, 16], null],
  ])("current %i, new %i, migrate %s", (current, next, migrate, pages, expected) => {
    expect(pageCountWarning(current, next, migrate, pages)).toBe(expected);
  });
});

describe("formatDuration", () => {
  it.each([
    [0, "00:00.00"],
    [65_432, "01:05.43"],
    [3_599_999, "59:59.99"],
    [3_600_000, "01:00:00"],
    [90_061_000, "1d 01:01:01"],
    [-1_500, "-00:01.50"],
  ])("%i ms reads %s", (ms, text) => expect(formatDuration(ms)).toBe(text));
});

describe("workingSteps", () => {
  const state = (change: Partial<PdfImportState>): PdfImportState => ({ ...initialPdfImportState, fileName: "a.pdf", step: "working", ...change });

  it("optimises .pdf files only and fills the bar while images are optimised", () => {
    expect(workingSteps(state({ fileName: "show.wfx" })).map((s) => s.key)).toEqual(["prepare"]);
    const [optimise, prepare] = workingSteps(state({
      optimizeProgress: { source: "pdf_import_modal", jobId: "j", fileName: "a.pdf", phase: "Optimizing", completedImages: 1, totalImages: 4 },
    }));
    expect(optimise).toMatchObject({ key: "optimize", status: "active", bar: 0.25 });
    expect(prepare).toMatchObject({ status: "active", bar: null });
  });

  it("walks the migration stages by index with clamped bars", () => {
    const steps = workingSteps(state({ optimizeDone: true, showMigrationSteps: true, stage: "aligning", migrationProgress: 0.5 }));
    expect(steps.map((s) => [s.key, s.status])).toEqual([
      ["optimize", "done"], ["prepare", "done"], ["extracting", "done"], ["aligning", "active"], ["matching", "pending"], ["applying", "pending"],
    ]);
    expect(steps[3].bar).toBeCloseTo(0.15 / 0.35);
    expect(steps[4].bar).toBe(0);
    const unknown = workingSteps(state({ showMigrationSteps: true, stage: "optimizing", migrationProgress: 0.1 }));
    expect(unknown.slice(2).map((s) => s.status)).toEqual(["pending", "pending", "pending", "pending"]);
    const last = workingSteps(state({ showMigrationSteps: true, stage: "done", migrationProgress: 1 }));
    expect(last.at(-1)).toMatchObject({ key: "applying", status: "active" });
  });
});
