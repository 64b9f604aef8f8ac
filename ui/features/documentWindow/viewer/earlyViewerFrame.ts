// The viewer's frame, made by the document window's page markup as it is parsed, before the
// page's modules run (made by the first module, its page waited some 50 ms for the frame to be
// made and its loading began that much later): its page, pdf.js and the worker load beside the
// page's own start, and the frame asks the page for the script's address once that is known. It
// waits invisible, taking no input, until the viewer's place in the window takes it over; moving
// it there must not reload it, so it is kept only where the browser moves frames whole.
import { loadScriptPdfOnce } from "../scriptPdf";
import { DOCUMENT_TITLE_BAR_HEIGHT } from "../titleBarHeight";

// The frame the page's markup makes, opening the viewer's page with no script (the frame asks the
// page for it) at the zoom of a show without stored settings; the stored one is applied once the
// replicas hold it.
const EARLY_FRAME_ID = "earlyViewerFrame";

// The viewer's page for a script (none: the frame asks the page) at a zoom level (1 is 100%).
export const viewerPageAddress = (file: string | null, zoomLevel: number): string =>
  `/pdfjs/web/viewer.html${file === null ? "" : `?file=${encodeURIComponent(file)}`}#zoom=${Math.round(zoomLevel * 100)}`;
// Below the title bar, with about the size the frame will have in the viewer's place.
const WAITING_STYLE = `position:fixed;left:0;top:${DOCUMENT_TITLE_BAR_HEIGHT}px;width:100%;height:calc(100% - ${DOCUMENT_TITLE_BAR_HEIGHT}px);border:none;opacity:0;pointer-events:none`;
const PLACED_STYLE = "width:100%;height:100%;border:none;display:block";

type Movable = Element & { moveBefore?(node: Node, child: Node | null): void };

declare global {
  interface Window {
    wrenfoldScriptAddress?: () => Promise<string>;
  }
}

let waiting: HTMLIFrameElement | null = null;

// Whether the frame was made.
export function startViewerFrameEarly(): boolean {
  const frame = document.getElementById(EARLY_FRAME_ID) as HTMLIFrameElement | null;
  if (!frame) return false;
  // Moved elsewhere, the frame would load again: the window's viewer makes its own.
  if (typeof (document.body as Movable).moveBefore !== "function") {
    frame.remove();
    return false;
  }
  window.wrenfoldScriptAddress = () => loadScriptPdfOnce().then((pdf) => pdf.address);
  frame.removeAttribute("id");
  frame.style.cssText = WAITING_STYLE;
  waiting = frame;
  return true;
}

// Puts the waiting frame into `place` as the viewer's frame and answers it, or null when none
// was made (the viewer's place then makes its own).
export function placeEarlyViewerFrame(place: HTMLElement, id: string): HTMLIFrameElement | null {
  const frame = waiting;
  if (!frame) return null;
  waiting = null;
  (place as Movable).moveBefore!(frame, null);
  frame.id = id;
  frame.removeAttribute("inert");
  frame.style.cssText = PLACED_STYLE;
  return frame;
}

export const earlyViewerFrameWaiting = (): boolean => waiting !== null;
