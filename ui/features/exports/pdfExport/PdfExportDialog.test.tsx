// @vitest-environment jsdom
import { render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { PdfExportDialog, type PdfExportDialogProps } from "./PdfExportDialog";

// The export's fonts, which bring the font measures of the preview, cannot be loaded (a missing
// file of the page).
vi.mock("./exportFontFiles", () => {
  throw new Error("fonts unavailable");
});

const props = (): PdfExportDialogProps => {
  const inputs = {
    settings: { printWithCues: "landscapePages", includeOnlyVisibleCues: true, generateTitlePage: false },
    cues: [], categories: [], cueScale: 1, cueDestinationScale: 1,
  };
  return {
    open: true, onClose: () => undefined, onFinished: () => undefined, documentName: "Hamlet", ...inputs,
    actions: { setPrintWithCues: () => undefined, setPdfExportIncludeOnlyVisibleCues: () => undefined, setPdfExportGenerateTitlePage: () => undefined },
    inputsNow: () => inputs,
    // The script is still being read: only the writer's load can end.
    readPdf: () => new Promise<Uint8Array | null>(() => undefined),
    savePdf: async () => undefined, setBusy: () => undefined, pendingModal: false,
    clearPendingModal: () => undefined, showFailure: () => undefined,
  };
};

describe("the PDF export dialog's preview", () => {
  it("says so when the export's font measures cannot be loaded, and leaves no rejection unhandled", async () => {
    render(<PdfExportDialog {...props()} />);
    expect((await screen.findByRole("alert")).textContent).toMatch(/^The cues cannot be drawn in the preview: /);
  });
});
