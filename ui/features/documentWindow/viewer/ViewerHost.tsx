// The viewer frame: created once, adjusted from outside on every load (buttons hidden, links
// and annotation popups off, the page's theme colours), publishing its document and window to
// the viewer context and reporting renders, zoom and page changes.
import { useTheme, type Theme } from "@mui/material/styles";
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { flushSync } from "react-dom";
import type { ViewerApplication } from "../../pdfViewer/viewerPage";
import { PAGE_PADDING } from "../geometry";
import { markViewerFirstPage } from "../scriptPdf";
import { useViewer } from "./ViewerContext";
import { earlyViewerFrameWaiting, placeEarlyViewerFrame, viewerPageAddress } from "./earlyViewerFrame";
import { pdfjs } from "./pdfjsAdapter";

export const HIDDEN_VIEWER_BUTTONS = ["printButton", "downloadButton", "secondaryOpenFile", "secondaryToolbarToggle", "viewFindButton"];
export const PDF_CONTENT_INVERT_ID = "pdf-content-invert";

const INVERT_CSS = `.pdfViewer { --page-bg-color: #292929; }
.pdfViewer .page { background-color: #292929; }
.pdfViewer .page canvas, .thumbnailImage { filter: invert(90%) hue-rotate(180deg) contrast(85%) brightness(100%); }`;

export function viewerThemeVariables(theme: Theme): Record<string, string> {
  const p = theme.palette;
  return {
    "--body-bg-color": p.background.default,
    "--toolbar-bg-color": p.additionalLayers.layer1,
    "--toolbar-divider-color": p.primary.light,
    "--field-color": p.text.primary,
    "--field-bg-color": p.background.paper,
    "--field-border-color": p.divider,
    "--dialog-button-bg-color": p.primary.light,
    "--dropdown-btn-bg-color": p.background.paper,
    "--dialog-button-hover-bg-color": p.primary.light,
    "--dialog-button-hover-color": p.primary.main,
    "--button-hover-color": p.primary.main,
    "--page-margin": `1px ${PAGE_PADDING}px -8px auto`,
  };
}

export function setPdfContentDark(doc: Document, dark: boolean): void {
  const present = doc.getElementById(PDF_CONTENT_INVERT_ID);
  if (!dark) {
    present?.remove();
    return;
  }
  if (present) return;
  const style = doc.createElement("style");
  style.id = PDF_CONTENT_INVERT_ID;
  style.textContent = INVERT_CSS;
  doc.head.appendChild(style);
}

function adjustViewer(doc: Document, win: Window & { PDFViewerApplication?: ViewerApplication }): void {
  for (const id of HIDDEN_VIEWER_BUTTONS) {
    const button = doc.getElementById(id);
    if (button) button.style.display = "none";
  }
  doc.body.style.overflow = "clip";
  if (!doc.getElementById("disableAnnotationPopups")) {
    const style = doc.createElement("style");
    style.id = "disableAnnotationPopups";
    style.textContent = ".annotationLayer .popup, .annotationLayer .popupAnnotation { display: none !important; }";
    doc.head.appendChild(style);
  }
  // Links of other people's PDFs lead nowhere: only in-document jumps stay.
  doc.addEventListener(
    "click",
    (event) => {
      const anchor = (event.target as Element | null)?.closest?.("a");
      if (anchor && !(anchor.getAttribute("href") ?? "").startsWith("#")) {
        event.preventDefault();
        event.stopPropagation();
      }
    },
    true,
  );
  doc.addEventListener("contextmenu", (event) => {
    const target = event.target as HTMLElement | null;
    const selected = (win.getSelection()?.toString() ?? "") !== "";
    if (!selected && !(target && (target.tagName === "INPUT" || target.tagName === "TEXTAREA"))) event.preventDefault();
  });
  const app = win.PDFViewerApplication;
  if (app) {
    app.supportsCtrlWheelZoom = false;
    app.supportsMetaWheelZoom = false;
    app.pdfLinkService.externalLinkEnabled = false;
  }
}

export interface ViewerHostProps {
  address: string;
  zoomLevel: number;
  pdfContentDark: boolean;
  hidden: boolean;
  onDocumentError(reason: string): void;
}

// What the viewer tells of a drawn page: its number and its view, at the size it was drawn.
interface PageRendered {
  pageNumber: number;
  source?: { viewport?: { width: number; height: number } };
}

export function ViewerHost({ address, zoomLevel, pdfContentDark, hidden, onDocumentError }: ViewerHostProps) {
  const viewer = useViewer();
  const theme = useTheme();
  const frameRef = useRef<HTMLIFrameElement | null>(null);
  const placeRef = useRef<HTMLDivElement | null>(null);
  // A frame the page made as it started is taken over; otherwise this place makes its own.
  const [early] = useState(earlyViewerFrameWaiting);
  const errorRef = useRef(onDocumentError);
  errorRef.current = onDocumentError;
  // The address the frame opened with; later changes go through the viewer, not a reload.
  const source = useRef(viewerPageAddress(address, zoomLevel));

  useLayoutEffect(() => {
    if (early && placeRef.current) frameRef.current = placeEarlyViewerFrame(placeRef.current, "iframe");
  }, [early]);

  useEffect(() => {
    const frame = frameRef.current;
    if (!frame) return;
    let stopped = false;
    const onLoad = () => {
      const doc = frame.contentDocument;
      const win = frame.contentWindow as (Window & { PDFViewerApplication?: ViewerApplication }) | null;
      if (!doc || !win) return;
      const attach = () => {
        if (stopped) return;
        const app = win.PDFViewerApplication;
        if (!app) {
          setTimeout(attach, 100);
          return;
        }
        adjustViewer(doc, win);
        const bus = app.eventBus;
        let first = true;
        // A page drawn at the size it had changes no layout: pages come in and out of view all
        // through a scroll, and every layout change re-measures and redraws the cue layers. A
        // page not drawn before stood at the size of the page drawn last (the viewer lays out
        // unloaded pages at the first one's size).
        const drawnSizes = new Map<number, string>();
        let lastDrawn: string | null = null;
        // `now`: the window's ready state (and with it the first cues, which are laid out in
        // the same commit) is rendered at once, before the viewer's next steps on the page (its
        // text and annotation layers), which otherwise held the cues back by some 100 ms; the
        // page and its cues are then drawn in the same frame.
        const firstPageDrawn = (now: boolean) => {
          if (!first) return;
          first = false;
          // For the benchmarks: when the script's first page was drawn (a user timing mark).
          performance.mark("viewer-first-page");
          markViewerFirstPage();
          if (now) flushSync(() => viewer.setReady(true));
          else viewer.setReady(true);
        };
        bus.on("pagerendered", ({ pageNumber, source }: PageRendered) => {
          firstPageDrawn(true);
          const size = source?.viewport ? `${source.viewport.width}x${source.viewport.height}` : null;
          const before = drawnSizes.get(pageNumber) ?? lastDrawn;
          if (size !== null) {
            drawnSizes.set(pageNumber, size);
            lastDrawn = size;
            if (before === size) return;
          }
          viewer.bumpLayout();
        });
        bus.on("scalechanging", ({ scale }: { scale: number }) => {
          viewer.setZoom(scale);
          viewer.bumpLayout();
        });
        bus.on("pagechanging", ({ pageNumber }: { pageNumber: number }) => viewer.setCurrentPage(pageNumber));
        bus.on("documentloaded", () => (app.pdfLinkService.externalLinkEnabled = false));
        bus.on("pagesloaded", () => {
          app.pdfLinkService.externalLinkEnabled = false;
          // Pages take their own sizes once all are loaded, drawn or not.
          viewer.bumpLayout();
        });
        bus.on("documenterror", ({ reason }: { reason: string }) => errorRef.current(reason));
        viewer.setViewer(doc, win);
        if (app.loadError !== null) errorRef.current(app.loadError);
        // A page drawn before these listeners came (a busy window mounts this host late, while
        // the viewer it took over went on opening the script) would otherwise leave the window
        // waiting for a first page that was already drawn.
        if (pdfjs.hasDrawnAPage(app)) {
          firstPageDrawn(false);
          viewer.bumpLayout();
        }
      };
      attach();
    };
    frame.addEventListener("load", onLoad);
    // A frame made early can have loaded before it was taken over.
    if (frame.contentDocument?.readyState === "complete" && frame.contentDocument.URL !== "about:blank") onLoad();
    return () => {
      stopped = true;
      frame.removeEventListener("load", onLoad);
    };
    // The frame is made once; the context's setters are stable enough for its lifetime.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(() => {
    const body = viewer.document?.body;
    if (!body) return;
    for (const [name, value] of Object.entries(viewerThemeVariables(theme))) body.style.setProperty(name, value);
  }, [viewer.document, theme]);

  useEffect(() => {
    if (viewer.document) setPdfContentDark(viewer.document, pdfContentDark);
  }, [viewer.document, pdfContentDark]);

  return (
    <div id="viewer" ref={placeRef} style={{ position: "absolute", inset: 0, visibility: hidden ? "hidden" : "visible" }}>
      {!early && <iframe id="iframe" ref={frameRef} title="Script" src={source.current} style={{ width: "100%", height: "100%", border: "none", display: "block" }} />}
    </div>
  );
}
