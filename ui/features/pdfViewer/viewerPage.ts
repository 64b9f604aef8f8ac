// The PDF viewer page the document window frames (/pdfjs/web/viewer.html): pdfjs-dist's viewer
// components under a small toolbar, published on the page's window as `PDFViewerApplication`
// so that the window can adjust it from outside. PDFs come from other people's show files, so
// scripting stays off, no code is ever evaluated from a PDF and links lead nowhere.
//
// pdf.js's generic viewer (viewer.html with its own toolbar, images and locale folders) ships only
// in the library's release archive, not in the package the build installs from the registry; this
// page is that viewer rebuilt from the package's viewer components, with the same address, the
// same `PDFViewerApplication` name and the same events the window reaches in from outside, and
// only the runtime files it loads (worker, fonts, character maps, decoders) under /pdfjs/.
import * as pdfjsLib from "pdfjs-dist";
// The pages' own base styles first, as every page has them (the cue layers drawn in this
// frame use them too), then the viewer's.
import "../../foundation/styles.css";
import "pdfjs-dist/web/pdf_viewer.css";
import "./viewerPage.css";
import { PDF_WORKER_ADDRESS } from "./workerAddress";
import { parentPageStarted } from "./parentPageStart";
import { keepFieldCaretsFromTextLayers } from "./fieldCaretGuard";
import { showDrawnPagesAsStills } from "./frozenPageCanvases";

const RUNTIME_FOLDER = "/pdfjs/web/";

type ViewerModule = typeof import("pdfjs-dist/web/pdf_viewer.mjs");
type PDFViewer = InstanceType<ViewerModule["PDFViewer"]>;
type EventBus = InstanceType<ViewerModule["EventBus"]>;
type PDFDocumentProxy = pdfjsLib.PDFDocumentProxy;

// A parent page hands PDF bytes behind object addresses it made itself, since the page's
// content policy lets it fetch only from its own origin.
declare global {
  interface Window {
    PDFViewerApplication?: ViewerApplication;
    wrenfoldPdfSource?: (address: string) => Uint8Array | null;
    // A frame opened before its parent knew the script asks it for the script's address.
    wrenfoldScriptAddress?: () => Promise<string>;
    // A parent that started the display library's worker before the frame hands it over once.
    wrenfoldPdfWorker?: () => Promise<Worker | null>;
    // Told once the worker has begun reading a document this frame opened.
    wrenfoldViewerWorkerStarted?: () => void;
    // Told when the frame shows a document and once it has laid out the pages of one.
    wrenfoldViewerShowsDocument?: () => void;
    wrenfoldViewerPagesLaidOut?: () => void;
  }
}

export interface ViewerApplication {
  initializedPromise: Promise<void>;
  eventBus: EventBus;
  pdfViewer: PDFViewer;
  pdfLinkService: InstanceType<ViewerModule["PDFLinkService"]>;
  findController: InstanceType<ViewerModule["PDFFindController"]>;
  pdfDocument: PDFDocumentProxy | null;
  // Why the last document did not open ("documenterror" tells the same), or null.
  loadError: string | null;
  supportsCtrlWheelZoom: boolean;
  supportsMetaWheelZoom: boolean;
  readonly pagesCount: number;
  page: number;
  open(source: { data?: Uint8Array; url?: string }): Promise<void>;
  // Parses a PDF without showing it (the shown one stays, and so do its error and bytes);
  // `show` then puts it in the viewer at once. A document that does not open rejects.
  load(source: { data?: Uint8Array; url?: string }): Promise<LoadedPdf>;
  show(loaded: LoadedPdf): void;
  zoomIn(): void;
  zoomOut(): void;
  openFindBar(): void;
  // The bytes to save: as loaded while no annotation was made, else saved with them.
  pdfData(): Promise<Uint8Array | null>;
  // The annotation editor of the open document (its undo journal is the window's to order).
  annotationEditorUIManager: unknown;
}

// A parsed document that is not shown: `destroy` lets it go when it will never be.
export interface LoadedPdf {
  readonly pdfDocument: PDFDocumentProxy;
  destroy(): Promise<void>;
}

interface LoadedDocument extends LoadedPdf {
  task: pdfjsLib.PDFDocumentLoadingTask;
  // Asked for as the document opens, not waited for: the worker's answer would hold back the
  // first page (a document let go meanwhile rejects it, for whoever asks).
  bytes: Promise<Uint8Array>;
}

// "#zoom=150" -> 1.5; anything else leaves the viewer's own choice.
export function zoomFromHash(hash: string): number | null {
  const match = /(?:^#|&)zoom=(\d+(?:\.\d+)?)/.exec(hash);
  if (!match) return null;
  const value = Number(match[1]) / 100;
  return value > 0 && Number.isFinite(value) ? value : null;
}

// The source named by "?file=": same-origin addresses are fetched by the display library,
// object addresses are asked of the parent page.
export function sourceFromQuery(search: string, parentSource?: (address: string) => Uint8Array | null): { data?: Uint8Array; url?: string } | null {
  const file = new URLSearchParams(search).get("file");
  if (!file) return null;
  if (file.startsWith("blob:")) {
    const data = parentSource?.(file) ?? null;
    return data ? { data } : null;
  }
  const url = new URL(file, location.href);
  return url.origin === location.origin ? { url: url.href } : null;
}

function element<T extends HTMLElement>(id: string): T {
  const found = document.getElementById(id);
  if (!found) throw new Error(`the viewer page has no element "${id}"`);
  return found as T;
}

function bindToolbar(app: ViewerApplication, AnnotationEditorType: typeof pdfjsLib.AnnotationEditorType): void {
  const pageNumber = element<HTMLInputElement>("pageNumber");
  const numPages = element("numPages");
  const scaleValue = element("scaleValue");
  element("zoomIn").addEventListener("click", () => app.zoomIn());
  element("zoomOut").addEventListener("click", () => app.zoomOut());
  // A page number typed goes there on Enter (a number field does not always report a change on
  // Enter) and when the field is left. The view is scrolled to the page's top here: in WebKitGTK
  // the viewer took the page as its current one but left the view where it was (its own scroll
  // looks for the scrolled box among the page's ancestors, and the row that holds the pages and
  // the cue column stands between them).
  const goToTypedPage = () => {
    const page = Math.round(Number(pageNumber.value));
    // Left after Enter, the field reports a change of the same page: the view stays put then.
    if (page >= 1 && page <= app.pagesCount && page !== app.page) {
      app.page = page;
      const view = app.pdfViewer.container;
      const element = view.querySelector(`.page[data-page-number="${page}"]`);
      if (element) view.scrollTop += element.getBoundingClientRect().top - view.getBoundingClientRect().top;
    }
    pageNumber.value = String(app.page);
  };
  pageNumber.addEventListener("change", goToTypedPage);
  // A click selects the number shown, so that the number typed next replaces it.
  pageNumber.addEventListener("click", () => pageNumber.select());
  pageNumber.addEventListener("keydown", (event) => {
    if (event.key !== "Enter" || event.isComposing) return;
    event.preventDefault();
    goToTypedPage();
  });
  app.eventBus.on("pagechanging", ({ pageNumber: page }: { pageNumber: number }) => (pageNumber.value = String(page)));
  app.eventBus.on("pagesinit", () => {
    numPages.textContent = `of ${app.pagesCount}`;
    pageNumber.max = String(app.pagesCount);
    pageNumber.value = String(app.page);
  });
  app.eventBus.on("scalechanging", ({ scale }: { scale: number }) => (scaleValue.textContent = `${Math.round(scale * 100)}%`));
  for (const button of element("editorModeButtons").querySelectorAll<HTMLButtonElement>("[data-editor-mode]")) {
    button.addEventListener("click", () => {
      const mode = Number(button.dataset.editorMode);
      const current = app.pdfViewer.annotationEditorMode as unknown as number;
      app.pdfViewer.annotationEditorMode = { mode: current === mode ? AnnotationEditorType.NONE : mode };
    });
  }
  app.eventBus.on("annotationeditormodechanged", ({ mode }: { mode: number }) => {
    for (const button of element("editorModeButtons").querySelectorAll<HTMLButtonElement>("[data-editor-mode]"))
      button.setAttribute("aria-checked", String(Number(button.dataset.editorMode) === mode));
  });
  const findbar = element("findbar");
  const findInput = element<HTMLInputElement>("findInput");
  const findCount = element("findResultsCount");
  element("viewFindButton").addEventListener("click", () => findbar.classList.toggle("hidden"));
  findInput.addEventListener("input", () =>
    app.eventBus.dispatch("find", { source: app, type: "", query: findInput.value, caseSensitive: false, entireWord: false, highlightAll: true, findPrevious: false, matchDiacritics: false }),
  );
  app.eventBus.on("updatefindmatchescount", ({ matchesCount }: { matchesCount: { total: number } }) => (findCount.textContent = matchesCount.total ? `${matchesCount.total} matches` : ""));
}

// Tells the parent page when the worker begins reading the document of `task`. The worker
// answers the request for the document first and reads it once the display library has taken
// that answer, on the page's thread: it then makes the task's transport (a field the library
// sets, watched here) and says "Ready".
function reportWorkerStart(task: pdfjsLib.PDFDocumentLoadingTask, parentPage: Window | null): void {
  const started = parentPage?.wrenfoldViewerWorkerStarted;
  if (!started) return;
  const watched = task as unknown as { _transport?: unknown };
  let transport = watched._transport;
  Object.defineProperty(watched, "_transport", {
    configurable: true,
    enumerable: true,
    get: () => transport,
    set(value) {
      transport = value;
      if (value) queueMicrotask(started);
    },
  });
}

// The worker the parent page started for this frame, shared by the page's documents and ended
// with the page (the parent owns it); null when the parent has none to give.
function takeParentWorker(parentPage: Window | null): Promise<pdfjsLib.PDFWorker | null> {
  const offered = parentPage?.wrenfoldPdfWorker?.();
  if (!offered) return Promise.resolve(null);
  return offered.then((worker) => {
    if (!worker) return null;
    window.addEventListener("pagehide", () => worker.terminate(), { once: true });
    return pdfjsLib.PDFWorker.create({ port: worker });
  });
}

export async function startViewerPage(): Promise<ViewerApplication> {
  (globalThis as { pdfjsLib?: unknown }).pdfjsLib = pdfjsLib;
  const viewer: ViewerModule = await import("pdfjs-dist/web/pdf_viewer.mjs");
  pdfjsLib.GlobalWorkerOptions.workerSrc = PDF_WORKER_ADDRESS;
  const parentPage = window.parent !== window ? window.parent : null;
  const sharedWorker = takeParentWorker(parentPage);

  const eventBus = new viewer.EventBus();
  const pdfLinkService = new viewer.PDFLinkService({ eventBus, externalLinkTarget: viewer.LinkTarget.NONE });
  pdfLinkService.externalLinkEnabled = false;
  const findController = new viewer.PDFFindController({ eventBus, linkService: pdfLinkService });
  const pdfViewer = new viewer.PDFViewer({
    container: element<HTMLDivElement>("viewerContainer"),
    viewer: element<HTMLDivElement>("viewer"),
    eventBus,
    linkService: pdfLinkService,
    findController,
    l10n: new viewer.GenericL10n(undefined),
    annotationEditorMode: pdfjsLib.AnnotationEditorType.NONE,
    enableHWA: false,
  });
  pdfLinkService.setViewer(pdfViewer);

  // The shown document's task, and a count of opens and shows (an open that another one
  // overtook shows nothing).
  let shownTask: pdfjsLib.PDFDocumentLoadingTask | null = null;
  let opened = 0;
  let loadedBytes: Promise<Uint8Array> | null = null;
  const initialZoom = zoomFromHash(location.hash);
  const app: ViewerApplication = {
    initializedPromise: Promise.resolve(),
    eventBus,
    pdfViewer,
    pdfLinkService,
    findController,
    pdfDocument: null,
    annotationEditorUIManager: null,
    loadError: null,
    supportsCtrlWheelZoom: true,
    supportsMetaWheelZoom: true,
    get pagesCount() {
      return pdfViewer.pagesCount;
    },
    get page() {
      return pdfViewer.currentPageNumber;
    },
    set page(value: number) {
      pdfViewer.currentPageNumber = value;
    },
    async open(source) {
      const opening = ++opened;
      let loaded: LoadedPdf;
      try {
        loaded = await app.load(source);
      } catch (error) {
        if (opening === opened) app.loadError = error instanceof Error ? error.message : String(error);
        throw error;
      }
      if (opening === opened) app.show(loaded);
      else void loaded.destroy();
    },
    async load(source) {
      const shared = await sharedWorker;
      const task = pdfjsLib.getDocument({
        ...source,
        // Given a worker, a document's end leaves it running for the next one.
        worker: shared && !shared.destroyed ? shared : undefined,
        isEvalSupported: false,
        enableXfa: false,
        standardFontDataUrl: `${RUNTIME_FOLDER}standard_fonts/`,
        cMapUrl: `${RUNTIME_FOLDER}cmaps/`,
        wasmUrl: `${RUNTIME_FOLDER}wasm/`,
      });
      reportWorkerStart(task, parentPage);
      try {
        const pdfDocument = await task.promise;
        const bytes = pdfDocument.getData();
        bytes.catch(() => undefined);
        const loaded: LoadedDocument = { pdfDocument, task, bytes, destroy: () => task.destroy() };
        return loaded;
      } catch (error) {
        void task.destroy();
        eventBus.dispatch("documenterror", { source: app, reason: error instanceof Error ? error.message : String(error) });
        throw error;
      }
    },
    show(loaded) {
      const { pdfDocument, task, bytes } = loaded as LoadedDocument;
      opened++;
      const previous = shownTask;
      shownTask = task;
      loadedBytes = bytes;
      app.loadError = null;
      app.pdfDocument = pdfDocument;
      parentPage?.wrenfoldViewerShowsDocument?.();
      pdfViewer.setDocument(pdfDocument);
      pdfLinkService.setDocument(pdfDocument, null);
      findController.setDocument(pdfDocument);
      // The viewer has let the previous document go: its worker side may go too.
      void previous?.destroy();
      eventBus.dispatch("documentloaded", { source: app });
    },
    zoomIn: () => pdfViewer.increaseScale(),
    // A document just shown takes its first scale when its pages are laid out: a zoom asked for
    // before then follows that scale instead of being overwritten by it.
    zoomOut() {
      if (app.pdfDocument && pdfViewer.pagesCount === 0) eventBus.on("pagesinit", () => pdfViewer.decreaseScale(), { once: true });
      else pdfViewer.decreaseScale();
    },
    openFindBar() {
      element("findbar").classList.remove("hidden");
      element("findInput").focus();
    },
    async pdfData() {
      const pdfDocument = app.pdfDocument;
      if (!pdfDocument) return null;
      if (pdfDocument.annotationStorage.size === 0) return loadedBytes;
      return pdfDocument.saveDocument();
    },
  };
  showDrawnPagesAsStills(eventBus, pdfViewer.container);
  eventBus.on("annotationeditoruimanager", ({ uiManager }: { uiManager: unknown }) => (app.annotationEditorUIManager = uiManager));
  eventBus.on("pagesinit", () => {
    pdfViewer.currentScaleValue = initialZoom === null ? "auto" : String(initialZoom);
    // Laid out at that scale, the pages in view are drawn next.
    parentPage?.wrenfoldViewerPagesLaidOut?.();
  });
  // The viewer draws the pages it finds in view when it scrolls or zooms: laid out while its
  // frame had no room (a window still being placed), it found none, and its pages stayed blank
  // until the next zoom. A change of its size draws them, a fitted scale fitted again.
  new ResizeObserver(() => {
    if (!app.pdfDocument || pdfViewer.pagesCount === 0) return;
    const scale = pdfViewer.currentScaleValue;
    if (scale === "auto" || scale === "page-fit" || scale === "page-width") pdfViewer.currentScaleValue = scale;
    pdfViewer.update();
  }).observe(pdfViewer.container);
  // Keys the viewer does not take itself: Ctrl/Cmd with + or - zoom, as in the generic viewer.
  window.addEventListener("keydown", (event) => {
    if (!(event.ctrlKey || event.metaKey)) return;
    if (event.key === "+" || event.key === "=") app.zoomIn();
    else if (event.key === "-") app.zoomOut();
    else return;
    event.preventDefault();
  });
  keepFieldCaretsFromTextLayers(window);
  bindToolbar(app, pdfjsLib.AnnotationEditorType);
  window.PDFViewerApplication = app;

  let query = location.search;
  await parentPageStarted(parentPage);
  if (!new URLSearchParams(query).has("file") && parentPage?.wrenfoldScriptAddress) query = `?file=${encodeURIComponent(await parentPage.wrenfoldScriptAddress())}`;
  const source = sourceFromQuery(query, parentPage?.wrenfoldPdfSource);
  if (source) await app.open(source).catch((error) => console.error("The PDF did not open:", error));
  return app;
}
