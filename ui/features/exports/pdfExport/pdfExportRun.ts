// One running export: on a worker thread where the page has workers, else on the page itself
// (tests). Stopping ends it at once and drops whatever it had built.
import type { PdfExportRequest } from "./pdfExportWriter";

export type WorkerReply =
  | { kind: "progress"; step: number; total: number; page: number }
  | { kind: "done"; bytes: Uint8Array }
  | { kind: "failed"; message: string; known: boolean };

export interface ExportRun {
  // The exported bytes, or null when stopped.
  result: Promise<Uint8Array | null>;
  stop(): void;
}

export class StoppedExport extends Error {}

export function startPdfExport(bytes: Uint8Array, request: PdfExportRequest, onProgress: (step: number, total: number, page: number) => void): ExportRun {
  if (typeof Worker === "undefined") return startOnPage(bytes, request, onProgress);
  const worker = new Worker(new URL("./pdfExportWorker.ts", import.meta.url), { type: "module" });
  let settle: (value: Uint8Array | null) => void = () => undefined;
  let fail: (error: Error) => void = () => undefined;
  const result = new Promise<Uint8Array | null>((resolve, reject) => {
    settle = resolve;
    fail = reject;
  });
  worker.onmessage = (e: MessageEvent<WorkerReply>) => {
    const reply = e.data;
    if (reply.kind === "progress") onProgress(reply.step, reply.total, reply.page);
    else {
      worker.terminate();
      if (reply.kind === "done") settle(reply.bytes);
      else fail(new Error(reply.message));
    }
  };
  worker.onerror = (e) => {
    worker.terminate();
    fail(new Error(e.message || "The PDF export stopped unexpectedly"));
  };
  worker.postMessage({ bytes, request });
  return {
    result,
    stop: () => {
      worker.terminate();
      settle(null);
    },
  };
}

function startOnPage(bytes: Uint8Array, request: PdfExportRequest, onProgress: (step: number, total: number, page: number) => void): ExportRun {
  let stopped = false;
  const result = Promise.all([import("./pdfExportWriter"), import("./exportFontFiles")])
    .then(([{ writeExportPdf }, { fetchedFontSource }]) =>
      writeExportPdf(bytes, request, fetchedFontSource, async (step, total, page) => {
        if (stopped) throw new StoppedExport();
        onProgress(step, total, page);
        // Lets a stop press arrive between pages.
        await new Promise((r) => setTimeout(r, 0));
      }),
    )
    .then((out) => (stopped ? null : out))
    .catch((error: unknown) => {
      if (error instanceof StoppedExport) return null;
      throw error;
    });
  return { result, stop: () => void (stopped = true) };
}
