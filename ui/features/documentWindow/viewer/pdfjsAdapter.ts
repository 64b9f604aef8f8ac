// The one adapter over the viewer in the window's frame: finding its pages, measuring them and
// converting between PDF points and the frame's pixels. Every operation is harmless while the
// frame's document or window is missing.
import type { ViewerApplication } from "../../pdfViewer/viewerPage";
import { PAGE_PADDING, pixelsToPoints, POINT_TO_PIXEL, TOOLBAR_HEIGHT, viewerPageCoordinates, type PageSize } from "../geometry";
import type { PagePoint } from "../showTypes";

export interface ViewerContextValue {
  document: Document | null;
  window: (Window & { PDFViewerApplication?: ViewerApplication }) | null;
}

const application = (context: ViewerContextValue) => context.window?.PDFViewerApplication ?? null;

// pdf.js's rendering state of a page view once its drawing has finished (`RenderingStates`).
const PAGE_DRAWN = 3;

export const pdfjs = {
  toolbarHeight: TOOLBAR_HEIGHT,
  pagePadding: PAGE_PADDING,

  // Whether the viewer has drawn a page already: the viewer in a frame made as the page started
  // can draw its first page before the window listens for it.
  hasDrawnAPage(app: Pick<ViewerApplication, "pdfViewer"> | null | undefined): boolean {
    const viewer = app?.pdfViewer;
    const count = viewer?.pagesCount ?? 0;
    for (let index = 0; index < count; index++) if (viewer?.getPageView(index)?.renderingState === PAGE_DRAWN) return true;
    return false;
  },
  getPageDomReference(doc: Document | null, page: number): HTMLElement | null {
    return (doc?.getElementsByClassName("page")[page - 1] as HTMLElement | undefined) ?? null;
  },
  getViewerDomReference(doc: Document | null): HTMLElement | null {
    return doc?.getElementById("viewerContainer") ?? null;
  },
  getPageWidth(doc: Document | null, page: number, zoom: number): number | null {
    const element = pdfjs.getPageDomReference(doc, page);
    return element ? element.getBoundingClientRect().width / zoom : null;
  },
  // In points (the width is in pixels): callers convert.
  getPageHeight(doc: Document | null, page: number, zoom: number): number | null {
    const element = pdfjs.getPageDomReference(doc, page);
    return element ? element.getBoundingClientRect().height / zoom / POINT_TO_PIXEL : null;
  },
  // The open PDF's own page sizes in points (as shown, rotation applied), once the viewer has
  // loaded every page: until then it gives each page the first page's size. Null while it has
  // not, or when the document changed meanwhile.
  async getLoadedPageSizes(context: ViewerContextValue): Promise<PageSize[] | null> {
    const app = application(context);
    const pdf = app?.pdfDocument;
    if (!app || !pdf) return null;
    await app.pdfViewer.pagesPromise;
    const sizes: PageSize[] = [];
    for (let n = 1; n <= pdf.numPages; n += 1) {
      const viewport = (await pdf.getPage(n)).getViewport({ scale: 1 });
      sizes.push({ width: viewport.width, height: viewport.height });
    }
    return app.pdfDocument === pdf ? sizes : null;
  },
  getZoomLevel(context: ViewerContextValue): number {
    return application(context)?.pdfViewer.currentScale ?? 1;
  },
  getCurrentPage(context: ViewerContextValue): number {
    return application(context)?.page ?? 1;
  },
  getPageCount(context: ViewerContextValue): number {
    return application(context)?.pagesCount ?? 0;
  },
  getPDFDataPromise(context: ViewerContextValue): Promise<Uint8Array | null> {
    return application(context)?.pdfData() ?? Promise.resolve(null);
  },
  changeAnnotationEditorMode(context: ViewerContextValue): void {
    const app = application(context);
    if (app && (app.pdfViewer.annotationEditorMode as unknown as number) > 0) app.pdfViewer.annotationEditorMode = { mode: 0 };
  },
  setZoomLevel(context: ViewerContextValue, zoom: number): void {
    const app = application(context);
    if (app && zoom > 0) app.pdfViewer.currentScale = zoom;
  },
  zoomIn: (context: ViewerContextValue) => application(context)?.zoomIn(),
  zoomOut: (context: ViewerContextValue) => application(context)?.zoomOut(),
  changeScrollMode(context: ViewerContextValue, mode: "PAGE" | "VERTICAL"): void {
    const app = application(context);
    if (app) app.pdfViewer.scrollMode = mode === "PAGE" ? 3 : 0;
  },
  openFindBar: (context: ViewerContextValue) => application(context)?.openFindBar(),

  // Scroll offsets of the viewer container.
  getPageViewportYPosition: (doc: Document | null) => pdfjs.getViewerDomReference(doc)?.scrollTop ?? null,
  getPageViewportXPosition: (doc: Document | null) => pdfjs.getViewerDomReference(doc)?.scrollLeft ?? null,
  setViewportYPosition(doc: Document | null, top: number): void {
    pdfjs.getViewerDomReference(doc)?.scrollTo({ top, behavior: "smooth" });
  },
  setViewportXPosition(doc: Document | null, left: number): void {
    pdfjs.getViewerDomReference(doc)?.scrollTo({ left, behavior: "smooth" });
  },
  setViewportXYPosition(doc: Document | null, left: number, top: number): void {
    pdfjs.getViewerDomReference(doc)?.scrollTo({ left, top, behavior: "smooth" });
  },

  getViewerPageCoordinatesFromPDFCoordinates(doc: Document | null, x: number, y: number, page: number, zoom: number) {
    const height = pdfjs.getPageHeight(doc, page, zoom);
    if (height === null) return null;
    return viewerPageCoordinates({ x, y, page }, height - (2 * PAGE_PADDING) / zoom / POINT_TO_PIXEL, zoom);
  },
  // A point of the script in the scrolled viewer's coordinates.
  getViewerCoordinatesFromPDFCoordinates(point: PagePoint, zoom: number, doc: Document | null): { x: number; y: number } | null {
    const element = pdfjs.getPageDomReference(doc, point.page);
    const viewer = pdfjs.getViewerDomReference(doc);
    const inPage = pdfjs.getViewerPageCoordinatesFromPDFCoordinates(doc, point.x, point.y, point.page, zoom);
    if (!element || !viewer || !inPage) return null;
    const box = element.getBoundingClientRect();
    return {
      x: inPage.x + box.left + viewer.scrollLeft - viewer.offsetLeft,
      y: inPage.y + box.top + viewer.scrollTop - TOOLBAR_HEIGHT,
    };
  },
  getPageCoordinateFromIframeCoordinate(doc: Document | null, x: number, y: number): { x: number; y: number; page: number } | null {
    const element = doc?.elementsFromPoint(x, y).find((e) => e.classList.contains("page")) as HTMLElement | undefined;
    if (!element) return null;
    const box = element.getBoundingClientRect();
    return { x: x - box.left, y: y - box.top, page: Number(element.dataset.pageNumber) };
  },
  getPDFCoordinatesFromIframeCoordinate(context: ViewerContextValue, zoom: number, x: number, y: number): PagePoint | null {
    const at = pdfjs.getPageCoordinateFromIframeCoordinate(context.document, x, y);
    if (!at) return null;
    const height = pdfjs.contentHeightPoints(context.document, at.page, zoom);
    if (height === null) return null;
    const point = pixelsToPoints((at.x - PAGE_PADDING) / zoom, (at.y - PAGE_PADDING) / zoom, height);
    return { ...point, page: at.page };
  },
  getPDFYPageOffsetFromViewerY(doc: Document | null, context: ViewerContextValue, viewerY: number, page: number, zoom: number): number | null {
    const clamped = Math.max(1, Math.min(page, pdfjs.getPageCount(context)));
    const top = pdfjs.pageOffsetInViewer(doc, clamped)?.top;
    const height = pdfjs.contentHeightPoints(doc, clamped, zoom);
    if (top === undefined || height === null) return null;
    return height - (viewerY - top - PAGE_PADDING) / zoom / POINT_TO_PIXEL;
  },
  getViewerYFromPDFYPageOffset(doc: Document | null, y: number, page: number, zoom: number): number | null {
    const top = pdfjs.pageOffsetInViewer(doc, page)?.top;
    const height = pdfjs.contentHeightPoints(doc, page, zoom);
    if (top === undefined || height === null) return null;
    return top + PAGE_PADDING + (height - y) * POINT_TO_PIXEL * zoom;
  },
  getViewerXFromPDFXPageOffset(doc: Document | null, x: number, page: number, zoom: number): number | null {
    const left = pdfjs.pageOffsetInViewer(doc, page)?.left;
    return left === undefined ? null : left + PAGE_PADDING + x * POINT_TO_PIXEL * zoom;
  },
  // The page element's box in the scrolled content of the viewer container.
  pageOffsetInViewer(doc: Document | null, page: number): { top: number; left: number } | null {
    const element = pdfjs.getPageDomReference(doc, page);
    const viewer = pdfjs.getViewerDomReference(doc);
    if (!element || !viewer) return null;
    const box = element.getBoundingClientRect();
    const view = viewer.getBoundingClientRect();
    return { top: box.top - view.top + viewer.scrollTop, left: box.left - view.left + viewer.scrollLeft };
  },
  getPDFPageNumberFromViewerY(doc: Document | null, viewerY: number): number | null {
    const pages = doc?.getElementsByClassName("page");
    const viewer = pdfjs.getViewerDomReference(doc);
    if (!pages || pages.length === 0 || !viewer) return null;
    for (let n = 1; n <= pages.length; n += 1) {
      const following = pages[n] as HTMLElement | undefined;
      if (!following || following.getBoundingClientRect().top + viewer.scrollTop > viewerY) return n;
    }
    return pages.length;
  },
  convertDocumentCoordinatesToIframeCoordinates(iframe: HTMLIFrameElement, clientX: number, clientY: number) {
    const box = iframe.getBoundingClientRect();
    return { x: clientX - box.left, y: clientY - box.top };
  },

  // The page's drawn height in points: the element inside its border (its canvases may cover
  // only part of it, as the detail canvas of a zoomed page does).
  contentHeightPoints(doc: Document | null, page: number, zoom: number): number | null {
    const element = pdfjs.getPageDomReference(doc, page);
    if (!element) return null;
    return (element.getBoundingClientRect().height - 2 * PAGE_PADDING) / zoom / POINT_TO_PIXEL;
  },
};
