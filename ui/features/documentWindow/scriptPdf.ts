// Where the viewer gets the show's script: the document's PDF bytes behind an object address
// the viewer asks this page for (its content policy fetches only from its own origin), or the
// sample script among the web assets when the show has none.
import sampleScriptAddress from "../../assets/Romeo and Juliet.pdf?url";
import { appEmitTo, appInvoke, currentWindowLabel } from "../../foundation/appInvoke";
import { decodeBase64 } from "../../foundation/base64";

export { decodeBase64 };

export const SAMPLE_SCRIPT_ADDRESS = sampleScriptAddress;
export const CORRUPTED_PDF_TEXT = "Error, incomplete or corrupted PDF";

const sources = new Map<string, Uint8Array>();

// Settles when the viewer starts opening the script: when it asks for the bytes, or at once for
// the sample script, which it fetches itself.
let viewerOpens: () => void = () => undefined;
export const viewerOpening = new Promise<void>((resolve) => (viewerOpens = resolve));
// Settles once the viewer's worker has begun reading the script: the worker answers the
// request for the document, and starts only once the viewer has taken that answer on this
// page's thread, so long work started before then held the worker idle by as long. A viewer
// that does not say so within a little while of opening (the sample script, a frame of another
// make) is taken to be under way.
const LONGEST_WORKER_START_WAIT_MS = 250;
let workerStarts: () => void = () => undefined;
const workerStarted = new Promise<void>((resolve) => (workerStarts = resolve));
export const viewerWorkerReading = viewerOpening.then(() =>
  Promise.race([workerStarted, new Promise<void>((resolve) => setTimeout(resolve, LONGEST_WORKER_START_WAIT_MS))]),
);
// Settles once the viewer has drawn its first page and the window has drawn itself around it
// (the first time the page is idle after that page).
let firstPageDrawn: () => void = () => undefined;
export const viewerDrewFirstPage = new Promise<void>((resolve) => (firstPageDrawn = resolve));
export const markViewerFirstPage = () =>
  typeof requestIdleCallback === "function" ? requestIdleCallback(() => firstPageDrawn(), { timeout: 1000 }) : setTimeout(firstPageDrawn, 0);

// The viewer lays out the pages of a document its worker has read in a few tasks on this
// page's thread, asking the worker for the first page's drawing at the end: long work of this
// page queued meanwhile (the stores' first read of a large show's replicas, some 100 ms) went
// between those tasks, while the worker waited idle, instead of beside the worker's drawing.
// Work that can wait for the layout asks `viewerLayingOutPages` (a layout that never ends is
// waited for this long at most).
const LONGEST_LAYOUT_WAIT_MS = 300;
let documentShown = false;
let pagesLaidOut: () => void = () => undefined;
const laidOut = new Promise<void>((resolve) => (pagesLaidOut = resolve));
export const viewerLayingOutPages = (): Promise<void> =>
  documentShown ? Promise.race([laidOut, new Promise<void>((resolve) => setTimeout(resolve, LONGEST_LAYOUT_WAIT_MS))]) : Promise.resolve();

declare global {
  interface Window {
    wrenfoldPdfSource?: (address: string) => Uint8Array | null;
    wrenfoldViewerWorkerStarted?: () => void;
    wrenfoldViewerShowsDocument?: () => void;
    wrenfoldViewerPagesLaidOut?: () => void;
  }
}
window.wrenfoldViewerWorkerStarted = () => workerStarts();
window.wrenfoldViewerShowsDocument = () => void (documentShown = true);
window.wrenfoldViewerPagesLaidOut = () => pagesLaidOut();
window.wrenfoldPdfSource = (address) => {
  viewerOpens();
  const bytes = sources.get(address);
  // The viewer's worker takes the buffer over, so it gets a copy.
  return bytes ? bytes.slice() : null;
};

export function pdfAddressOfBytes(bytes: Uint8Array): string {
  const address = URL.createObjectURL(new Blob([bytes as BlobPart], { type: "application/pdf" }));
  sources.set(address, bytes);
  return address;
}

export interface ScriptPdf {
  address: string;
  fileName: string | null;
  isSample: boolean;
}

// The script's bytes as they came from the core (none for the sample): until the viewer has
// opened the script nobody can have drawn on it, so these are the show's script then.
export const scriptBytesAsLoaded = (pdf: ScriptPdf): Uint8Array | null => (pdf.isSample ? null : (sources.get(pdf.address) ?? null));

function pdfBytesOf(data: unknown): Uint8Array {
  if (typeof data === "string") return decodeBase64(data) ?? new Uint8Array();
  return Array.isArray(data) ? Uint8Array.from(data as number[]) : new Uint8Array();
}

export async function loadScriptPdf(): Promise<ScriptPdf> {
  let failure: string | null = null;
  const reply = await appInvoke<{ pdfData?: string | number[]; fileName?: string } | null>("get_document_pdf", { encoding: "base64" }, {
    suppressFailureMessage: true,
    onError: (text) => (failure = text),
  });
  if (failure !== null) await appEmitTo(currentWindowLabel(), "SaveFailure", failure).catch(() => undefined);
  const fileName = reply && typeof reply.fileName === "string" ? reply.fileName : null;
  const bytes = pdfBytesOf(reply?.pdfData);
  if (bytes.length === 0) {
    viewerOpens();
    return { address: SAMPLE_SCRIPT_ADDRESS, fileName, isSample: true };
  }
  return { address: pdfAddressOfBytes(bytes), fileName, isSample: false };
}

// Asked for once, as soon as the page starts, so that the script crosses the bridge while the
// page's modules load.
let early: Promise<ScriptPdf> | null = null;
let arrived: ScriptPdf | null = null;
export function loadScriptPdfOnce(): Promise<ScriptPdf> {
  return (early ??= loadScriptPdf().then((pdf) => (arrived = pdf)));
}
// The script once its answer is in (null before): a window whose first render comes after it
// opens the viewer in that render.
export const scriptPdfArrived = (): ScriptPdf | null => arrived;
