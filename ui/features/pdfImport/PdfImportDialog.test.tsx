import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import type { Args } from "../../foundation/appInvoke";
import { appEmitTo, currentWindowLabel } from "../../foundation/appInvoke";
import { LocalModalHost } from "./localModalHost";
import { PdfImportDialog } from "./PdfImportDialog";
import type { TextScan } from "./pdfImportModel";
import type { Invoke, ReplaceDocument } from "./pdfImportSession";

const flush = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));
const scan = (pageCount: number, totalWords: number, isScanned = false): TextScan => ({ pageCount, pagesWithText: pageCount, totalWords, isScanned });

// Replace mode's view of a 20-page show with three cues on pages 17 to 20.
function openDocument(): ReplaceDocument {
  const cue = (id: string, page: number) => ({ id, cueNumber: id, cuePosition: { x: 10, y: 100, page }, pagePosition: null, pagePosition2: null });
  const nothing = () => undefined;
  return {
    currentPdfBytes: async () => Uint8Array.from([37, 80, 68, 70]),
    currentPageCount: () => 20,
    cues: () => [cue("1", 17), cue("2", 18), cue("3", 20)],
    preparePdf: async () => ({ pages: [], show: nothing, discard: nothing }),
    hasViewerFrame: () => false,
    zoomOut: nothing, migrateCuePositions: nothing, moveCuesAfterPage: nothing, clearCueSelections: nothing,
    scheduleCueWarningCheck: nothing, updateCuePosition: nothing, updateCueArrowPosition: nothing, updateCueHighlightPosition: nothing,
  };
}

async function openReplaceDialog(newScan: TextScan) {
  const calls: string[] = [];
  const invoke: Invoke = async <T,>(command: string, args: Args = {}) => {
    calls.push(command);
    if (command === "pick_pdf_import_file") return { jobId: "pdf-import-0", fileName: "Short.pdf", filePath: "/s/Short.pdf" } as T;
    if (command === "scan_pdf_text_content") return (args.pdfData ? scan(20, 9000) : newScan) as T;
    return null;
  };
  render(<PdfImportDialog modal={new LocalModalHost()} document={openDocument()} invoke={invoke} />);
  await flush();
  await act(() => appEmitTo(currentWindowLabel(), "OpenPdfImport", null));
  await flush();
  const dialog = screen.getByRole("dialog", { name: "Import PDF" });
  fireEvent.click(within(dialog).getByRole("button", { name: /Drag and drop your PDF script here/ }));
  await flush();
  await flush();
  return { dialog, calls };
}

describe("PdfImportDialog in replace mode", () => {
  it("compares the scripts, warns about cues on removed pages and lets migration be switched off", async () => {
    const { dialog, calls } = await openReplaceDialog(scan(16, 7200));
    expect(calls.filter((c) => c === "scan_pdf_text_content")).toHaveLength(2);
    const rows = within(dialog).getAllByRole("row").map((r) => r.textContent);
    expect(rows).toEqual(["Current PDFNew PDF", "Pages2016", "Words9,0007,200"]);
    const toggle = within(dialog).getByRole("switch", { name: "Match & Migrate cue positions to match the new PDF" }) as HTMLInputElement;
    expect(toggle.checked).toBe(true);
    expect(within(dialog).queryByLabelText(/cue\(s\) on the last/)).toBeNull(); // migration on: 20 % is not above 20 %
    fireEvent.click(toggle);
    expect(within(dialog).getByLabelText("3 cue(s) on the last 4 page(s) will be moved to the last page")).toBeTruthy();
    expect(within(dialog).getByText(/^Disabled - Cues will keep their page number/)).toBeTruthy();
    expect(within(dialog).getByRole("button", { name: "Confirm Import" })).toBeTruthy();
  });

  it("a scanned new script cannot be migrated", async () => {
    const { dialog } = await openReplaceDialog(scan(20, 0, true));
    const toggle = within(dialog).getByRole("switch") as HTMLInputElement;
    expect(toggle.checked).toBe(false);
    expect(toggle.disabled).toBe(true);
  });
});
