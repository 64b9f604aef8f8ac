// The export's own thread: the script is copied and the cues drawn here, so that the dialog and
// its preview stay responsive; progress goes back before every page.
import { PdfExportError, writeExportPdf, type PdfExportRequest } from "./pdfExportWriter";
import type { WorkerReply } from "./pdfExportRun";
import { fetchedFontSource } from "./exportFontFiles";

const scope = self as unknown as { onmessage: ((e: MessageEvent) => void) | null; postMessage(message: WorkerReply, transfer?: Transferable[]): void };

scope.onmessage = (e: MessageEvent<{ bytes: Uint8Array; request: PdfExportRequest }>) => {
  const { bytes, request } = e.data;
  writeExportPdf(bytes, request, fetchedFontSource, (step, total, page) => scope.postMessage({ kind: "progress", step, total, page })).then(
    (out) => scope.postMessage({ kind: "done", bytes: out }, [out.buffer as ArrayBuffer]),
    (error: unknown) => scope.postMessage({ kind: "failed", message: error instanceof Error ? error.message : String(error), known: error instanceof PdfExportError }),
  );
};
