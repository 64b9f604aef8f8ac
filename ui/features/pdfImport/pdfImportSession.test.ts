import { PDFDocument } from "pdf-lib";
import { describe, expect, it, vi } from "vitest";
import { decodeBase64, encodeBase64 } from "../../foundation/base64";
import { createUndoCoordinator } from "../../foundation/crdt/undoCoordinator";
import { LocalModalHost } from "./localModalHost";
import type { MigratedCue, PagePosition, TextScan } from "./pdfImportModel";
import { beginScriptReplacement } from "./scriptReplacementUndo";
import { PdfImportSession, type ImportCue, type Invoke, type PageSize, type ReplaceDocument } from "./pdfImportSession";

type Handler = (args: Record<string, unknown>, fail: (text: string) => null) => unknown;

// The core as the dialog sees it: each command answers through its handler (which may hold the
// answer back); every call is recorded; failures go to the caller's onError like appInvoke's.
function fakeCore(handlers: Record<string, Handler>) {
  const calls: [string, Record<string, unknown>][] = [];
  const invoke: Invoke = async (command, args = {}, options = {}) => {
    calls.push([command, args as Record<string, unknown>]);
    const handler = handlers[command];
    if (!handler) return null;
    const answer = await handler(args as Record<string, unknown>, (text) => {
      options.onError?.(text);
      return null;
    });
    return (answer ?? null) as never;
  };
  const called = (command: string) => calls.filter(([c]) => c === command).map(([, a]) => a);
  return { invoke, calls, called };
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

const flush = () => new Promise((r) => setTimeout(r, 0));
const scan = (pageCount: number, totalWords: number, isScanned = false): TextScan => ({ pageCount, pagesWithText: pageCount, totalWords, isScanned });

function newSession(handlers: Record<string, Handler>, document?: ReplaceDocument) {
  const core = fakeCore(handlers);
  const modal = new LocalModalHost();
  let n = 0;
  const session = new PdfImportSession({ invoke: core.invoke, modal, newJobId: () => `job-${++n}`, now: () => 1000 * n, document });
  return { session, modal, ...core };
}

describe("choosing a file", () => {
  it("drops the answers of a replaced selection and cancels its inspections", async () => {
    const first = deferred<TextScan>();
    const { session, called } = newSession({
      check_pdf_optimization: (a) => (a.importJobId === "import-1" ? "scanned!" : null),
      scan_pdf_text_content: (a) => (a.importJobId === "import-1" ? first.promise : scan(3, 900)),
    });
    session.choose({ jobId: "import-1", fileName: "Old.PDF" });
    expect(session.snapshot()).toMatchObject({ scanning: true, fileName: "Old.PDF" });
    session.choose({ jobId: "import-2", fileName: "New.pdf" });
    first.resolve(scan(99, 1, true));
    await flush();
    expect(session.snapshot()).toMatchObject({ importJobId: "import-2", scanning: false, textScan: scan(3, 900), optimisationNotice: null, migratePositions: true });
    expect(called("cancel_pdf_inspection_command").map((a) => a.jobId)).toEqual(["job-1", "job-2"]);
  });

  it("a scanned script turns migration off; a show file gets no optimisation check", async () => {
    const { session, called } = newSession({ scan_pdf_text_content: () => scan(4, 0, true) });
    session.choose({ jobId: "import-1", fileName: "Show.wfx" });
    await flush();
    expect(called("check_pdf_optimization")).toEqual([]);
    expect(session.snapshot()).toMatchObject({ migratePositions: false, textScan: scan(4, 0, true) });
  });

  it("clearing the selection clears the core's job and the choice", async () => {
    const { session, called } = newSession({ scan_pdf_text_content: () => scan(2, 600) });
    session.choose({ jobId: "import-1", fileName: "a.pdf", filePath: "/s/a.pdf" });
    await flush();
    session.clearSelection();
    expect(called("clear_pdf_import_job")).toEqual([{ importJobId: "import-1" }]);
    expect(session.snapshot()).toMatchObject({ fileName: null, importJobId: null, filePath: null, textScan: null });
  });
});

describe("files dragged from the desktop", () => {
  it("only the open dialog waiting for a file lights up and loads the first dropped path", async () => {
    const { session, modal, called } = newSession({ load_pdf_import_file: (a) => ({ jobId: "import-1", fileName: String(a.path).split("/").pop() }), scan_pdf_text_content: () => scan(2, 600) });
    session.onFileDrag(true);
    await session.onFileDrop(["/s/closed.pdf"]);
    expect(session.snapshot().dragActive).toBe(false);
    expect(called("load_pdf_import_file")).toEqual([]);

    modal.open();
    session.onFileDrag(true);
    expect(session.snapshot().dragActive).toBe(true);
    session.onFileDrag(false);
    expect(session.snapshot().dragActive).toBe(false);
    session.onFileDrag(true);
    await session.onFileDrop(["/s/first.pdf", "/s/second.pdf"]);
    expect(session.snapshot()).toMatchObject({ dragActive: false, fileName: "first.pdf" });

    // With a file chosen, further drags neither light the zone nor replace the choice.
    session.onFileDrag(true);
    await session.onFileDrop(["/s/other.pdf"]);
    expect(session.snapshot()).toMatchObject({ dragActive: false, fileName: "first.pdf" });
    expect(called("load_pdf_import_file")).toEqual([{ path: "/s/first.pdf" }]);
  });
});

describe("new-document mode", () => {
  it("optimises, creates the document and closes; an optimisation failure does not stop it", async () => {
    const { session, modal, called } = newSession({
      scan_pdf_text_content: () => scan(20, 4000),
      optimize_pdf_for_import: (_a, fail) => fail("disk full"),
    });
    await session.openFromEvent({ newDocumentDirectory: "/shows" });
    session.choose({ jobId: "import-1", fileName: "Script.pdf", filePath: "/in/Script.pdf" });
    await session.confirm();
    expect(called("new_document_from_pdf")).toEqual([{ importJobId: "import-1", pdfPath: "/in/Script.pdf", saveDirectory: "/shows" }]);
    expect(modal.isOpen()).toBe(false);
    expect(session.snapshot().step).toBe("select");
  });

  it("a failed creation shows the error step", async () => {
    const { session } = newSession({ new_document_from_pdf: (_a, fail) => fail("PDF import job not found") });
    await session.openFromEvent(null);
    session.choose({ jobId: "import-1", fileName: "a.wfx" });
    await session.confirm();
    expect(session.snapshot()).toMatchObject({ step: "error", errorMessage: "Failed to create the new document: PDF import job not found" });
  });

  it("cancelling during optimisation stops the core's job and never creates a document", async () => {
    const optimising = deferred<null>();
    const { session, modal, called } = newSession({ optimize_pdf_for_import: () => optimising.promise });
    await session.openFromEvent(null);
    session.choose({ jobId: "import-1", fileName: "a.pdf" });
    const run = session.confirm();
    await flush();
    session.onOptimizationProgress({ source: "pdf_import_modal", jobId: "pdf-optimization-7", fileName: "a.pdf", phase: "Optimizing", completedImages: 0, totalImages: 3 });
    expect(modal.requestOther()).toBe(false); // busy: another modal waits
    session.askToCancel();
    expect(session.snapshot().cancelConfirmOpen).toBe(true);
    session.cancelImport();
    optimising.resolve(null);
    await run;
    expect(called("cancel_pdf_optimization_command")).toEqual([{ jobId: "pdf-optimization-7" }]);
    expect(called("clear_pdf_import_job").map((a) => a.importJobId)).toContain("import-1");
    expect(called("new_document_from_pdf")).toEqual([]);
    expect(modal.isOpen()).toBe(false);
    expect(session.snapshot()).toMatchObject({ step: "select", fileName: null, cancelled: true });
  });

  it("a close request while working asks first; 'Keep importing' goes on", async () => {
    const creating = deferred<null>();
    const { session, modal } = newSession({ new_document_from_pdf: () => creating.promise });
    await session.openFromEvent(null);
    session.choose({ jobId: "import-1", fileName: "a.wfx" });
    const run = session.confirm();
    await flush();
    session.requestClose();
    expect(session.snapshot().cancelConfirmOpen).toBe(true);
    session.keepImporting();
    expect(session.snapshot()).toMatchObject({ cancelConfirmOpen: false, step: "working" });
    creating.resolve(null);
    await run;
    expect(modal.isOpen()).toBe(false);
  });
});

async function pdfOfPages(count: number, size: [number, number] = [612, 792]): Promise<Uint8Array> {
  const pdf = await PDFDocument.create();
  for (let i = 0; i < count; i++) pdf.addPage(size);
  return pdf.save();
}

// What the viewer reads of an opened PDF: its page sizes, rotation applied.
async function pageSizesOf(bytes: Uint8Array): Promise<PageSize[]> {
  const pdf = await PDFDocument.load(bytes, { updateMetadata: false });
  return pdf.getPages().map((page) => {
    const { width, height } = page.getSize();
    return page.getRotation().angle % 180 === 0 ? { width, height } : { width: height, height: width };
  });
}

// An open document whose cues the show actions really move.
function fakeDocument(pageCount: number, cues: ImportCue[]) {
  const state = { cues: cues.map((c) => ({ ...c })), opened: null as Uint8Array | null, discarded: 0, zoomedOut: 0, pageCount };
  const find = (id: string) => state.cues.find((c) => c.id === id)!;
  const document: ReplaceDocument = {
    currentPdfBytes: async () => Uint8Array.from([1, 2, 3]),
    currentPageCount: () => state.pageCount,
    cues: () => state.cues,
    preparePdf: async (bytes) => {
      const pages = await pageSizesOf(bytes);
      return {
        pages,
        show: () => {
          state.opened = bytes;
          state.pageCount = pages.length;
        },
        discard: () => void state.discarded++,
      };
    },
    hasViewerFrame: () => true,
    zoomOut: () => void state.zoomedOut++,
    migrateCuePositions: (migrated: MigratedCue[]) => {
      for (const m of migrated) if (m.cuePosition) find(m.id).cuePosition = m.cuePosition;
    },
    moveCuesAfterPage: (page) => {
      for (const c of state.cues) if (c.cuePosition.page > page) c.cuePosition = { ...c.cuePosition, page };
    },
    clearCueSelections: vi.fn(),
    scheduleCueWarningCheck: vi.fn(),
    updateCuePosition: (id, p: PagePosition) => void (find(id).cuePosition = p),
    updateCueArrowPosition: (id, p) => void (find(id).pagePosition = p),
    updateCueHighlightPosition: (id, p) => void (find(id).pagePosition2 = p),
  };
  return { document, state };
}

const cueAt = (id: string, page: number, y = 500, arrow: PagePosition | null = null): ImportCue =>
  ({ id, cueNumber: id, cuePosition: { x: 10, y, page }, pagePosition: arrow, pagePosition2: null });

describe("replace mode", () => {
  it("without migration, cues of removed pages land on the last page and cues above a page's top come under it", async () => {
    const bytes = await pdfOfPages(15, [612, 600]);
    const { document, state } = fakeDocument(20, [cueAt("a", 3, 700, { x: 900, y: 10, page: 3 }), cueAt("b", 17), cueAt("c", 20, 100)]);
    const { session, called } = newSession({ get_pdf_import_bytes: () => encodeBase64(bytes), scan_pdf_text_content: (a) => (a.pdfData ? scan(20, 9000) : scan(15, 7000)) }, document);
    await session.openFromEvent(null);
    session.choose({ jobId: "import-1", fileName: "short.wfx" });
    await flush();
    session.setMigratePositions(false);
    await session.confirm();
    expect(called("migrate_cue_positions_from_pdfs")).toEqual([]);
    expect(state.cues.map((c) => [c.id, c.cuePosition.page, c.cuePosition.y])).toEqual([["a", 3, 575], ["b", 15, 500], ["c", 15, 100]]);
    expect(state.cues[0].pagePosition).toBeNull(); // its arrow pointed off the page
    expect(document.clearCueSelections).toHaveBeenCalled();
    expect(state.opened?.length).toBe(bytes.length);
    expect(session.snapshot()).toMatchObject({ step: "done", report: null, warnings: [] });
  });

  it("migrates with the cue inputs and reports; a failed migration leaves the cues where they were", async () => {
    const bytes = await pdfOfPages(20);
    const cues = [cueAt("a", 2), cueAt("b", 5)];
    const report = { cues: [{ id: "a", cuePosition: { x: 40, y: 300, page: 3 }, pagePosition: null, pagePosition2: null }], totalCues: 2, successfullyMapped: 1, nulledCueNumbers: ["b"] };
    const ok = fakeDocument(20, cues);
    const run = newSession({ get_pdf_import_bytes: () => encodeBase64(bytes), scan_pdf_text_content: () => scan(20, 9000), migrate_cue_positions_from_pdfs: () => JSON.stringify(report) }, ok.document);
    await run.session.openFromEvent(null);
    run.session.choose({ jobId: "import-1", fileName: "new.wfx" });
    await run.session.confirm();
    const [args] = run.called("migrate_cue_positions_from_pdfs");
    expect(JSON.parse(args.cuesJson as string)).toEqual(cues);
    expect(decodeBase64(args.oldPdfData as string)).toEqual(Uint8Array.from([1, 2, 3]));
    // The new script stays in the core: the migration reads it from the import job, which goes
    // once the run is past it.
    expect([args.newPdfData, args.newPdfJobId]).toEqual([null, "import-1"]);
    expect(run.called("clear_pdf_import_job")).toContainEqual({ importJobId: "import-1" });
    expect(ok.state.cues[0].cuePosition).toEqual({ x: 40, y: 300, page: 3 });
    expect(run.session.snapshot()).toMatchObject({ step: "done", report });

    const failing = fakeDocument(20, cues);
    const broken = newSession({ get_pdf_import_bytes: () => encodeBase64(bytes), scan_pdf_text_content: () => scan(20, 9000), migrate_cue_positions_from_pdfs: (_a, fail) => fail("no words") }, failing.document);
    await broken.session.openFromEvent(null);
    broken.session.choose({ jobId: "import-1", fileName: "new.wfx" });
    await broken.session.confirm();
    expect(failing.state.cues).toEqual(cues);
    expect(broken.session.snapshot()).toMatchObject({ step: "done", report: null, warnings: ["Cue position migration failed: no words. Cue positions were left unchanged."] });
  });

  it("the report names the cleared cues by short hand and number", async () => {
    const bytes = await pdfOfPages(20);
    // Two cues numbered 30 in two categories; the sound cue lost its arrow, the light cue kept it.
    const arrow = { x: 100, y: 500, page: 2 };
    const cues = [{ ...cueAt("a", 2, 500, arrow), cueNumber: "30" }, { ...cueAt("b", 2, 450, arrow), cueNumber: "30" }, { ...cueAt("c", 3), cueNumber: "31" }];
    const moved = (id: string, pagePosition: PagePosition | null, fullyMigrated: boolean) =>
      ({ id, cueNumber: "30", cuePosition: { x: 10, y: 480, page: 2 }, pagePosition, pagePosition2: null, fullyMigrated });
    const report = { cues: [moved("a", arrow, true), moved("b", null, false), { ...moved("c", null, false), cuePosition: null, cueNumber: "31" }], totalCues: 3, successfullyMapped: 1, nulledCueNumbers: ["30", "31"] };
    const { document } = fakeDocument(20, cues);
    document.cueLabel = (id) => ({ a: "LX30", b: "SQ30", c: "LX31" })[id] ?? null;
    const { session } = newSession({ get_pdf_import_bytes: () => encodeBase64(bytes), scan_pdf_text_content: () => scan(20, 9000), migrate_cue_positions_from_pdfs: () => JSON.stringify(report) }, document);
    await session.openFromEvent(null);
    session.choose({ jobId: "import-1", fileName: "new.wfx" });
    await session.confirm();
    expect(session.snapshot()).toMatchObject({ step: "done", nulledCueLabels: ["SQ30", "LX31"] });
  });

  it("one undo puts back the old script whether cues moved, stayed or there were none", async () => {
    const bytes = await pdfOfPages(20);
    const moved = { id: "a", cuePosition: { x: 40, y: 300, page: 3 }, pagePosition: null, pagePosition2: null };
    const cases = [
      { cues: [cueAt("a", 2)], migrated: [moved], undoes: "app" },
      { cues: [cueAt("a", 2)], migrated: [], undoes: "script" },
      { cues: [], migrated: [], undoes: "script" },
    ];
    for (const { cues, migrated, undoes } of cases) {
      const coordinator = createUndoCoordinator(() => undefined);
      const { document, state } = fakeDocument(20, cues);
      const move = document.migrateCuePositions;
      // Each cue move is a commit the show undo manager makes a step of.
      document.migrateCuePositions = (m) => {
        move(m);
        if (m.length > 0) coordinator.appStepPushed(true);
      };
      document.beginScriptReplacement = (previous, next) => beginScriptReplacement(coordinator, () => coordinator.closeAppStep(), (b) => void (state.opened = b), previous, next);
      const report = { cues: migrated, totalCues: cues.length, successfullyMapped: migrated.length, nulledCueNumbers: [] };
      const { session } = newSession({ get_pdf_import_bytes: () => encodeBase64(bytes), scan_pdf_text_content: () => scan(20, 9000), migrate_cue_positions_from_pdfs: () => JSON.stringify(report) }, document);
      await session.openFromEvent(null);
      session.choose({ jobId: "import-1", fileName: "new.pdf" });
      await session.confirm();
      expect(state.opened?.length).toBe(bytes.length);
      expect(coordinator.nextUndoTarget()).toBe(undoes);
      if (undoes === "app") {
        coordinator.appStepPopped(true);
        coordinator.appStepPushed(false);
      } else coordinator.scriptUndo();
      expect(state.opened).toEqual(Uint8Array.from([1, 2, 3]));
    }
  });

  it("a run cancelled during migration leaves the show and its script as they were", async () => {
    const bytes = await pdfOfPages(20);
    const migrating = deferred<string>();
    const { document, state } = fakeDocument(20, [cueAt("a", 2)]);
    const { session, modal } = newSession({ get_pdf_import_bytes: () => encodeBase64(bytes), scan_pdf_text_content: () => scan(20, 9000), migrate_cue_positions_from_pdfs: () => migrating.promise }, document);
    await session.openFromEvent(null);
    session.choose({ jobId: "import-1", fileName: "new.wfx" });
    const run = session.confirm();
    await new Promise((r) => setTimeout(r, 50));
    session.cancelImport();
    migrating.resolve(JSON.stringify({ cues: [{ id: "a", cuePosition: { x: 1, y: 1, page: 9 }, pagePosition: null, pagePosition2: null }], totalCues: 1, successfullyMapped: 1, nulledCueNumbers: [] }));
    await run;
    await flush();
    expect(state.cues[0].cuePosition.page).toBe(2);
    // The new script, parsed meanwhile, is let go unseen.
    expect([state.opened, state.discarded]).toEqual([null, 1]);
    expect(modal.isOpen()).toBe(false);
  });

  it("a cancel while the new script is parsed, or a script the viewer refuses, shows nothing and moves no cue", async () => {
    const bytes = await pdfOfPages(15);
    const report = JSON.stringify({ cues: [{ id: "a", cuePosition: { x: 1, y: 1, page: 9 }, pagePosition: null, pagePosition2: null }], totalCues: 1, successfullyMapped: 1, nulledCueNumbers: [] });
    for (const ending of ["cancel", "refuse"] as const) {
      const { document, state } = fakeDocument(20, [cueAt("a", 18)]);
      const parsing = deferred<void>();
      const prepare = document.preparePdf;
      document.preparePdf = async (pdf) => {
        await parsing.promise;
        if (ending === "refuse") throw new Error("Invalid PDF structure");
        return prepare(pdf);
      };
      const { session, modal } = newSession({ get_pdf_import_bytes: () => encodeBase64(bytes), scan_pdf_text_content: () => scan(20, 9000), migrate_cue_positions_from_pdfs: () => report }, document);
      await session.openFromEvent(null);
      session.choose({ jobId: "import-1", fileName: "new.wfx" });
      const run = session.confirm();
      await new Promise((r) => setTimeout(r, 50));
      if (ending === "cancel") session.cancelImport();
      parsing.resolve();
      await run;
      expect(state.opened).toBeNull();
      expect(state.cues[0].cuePosition).toEqual({ x: 10, y: 500, page: 18 });
      if (ending === "refuse") expect(session.snapshot()).toMatchObject({ step: "error", errorMessage: "PDF import failed: Invalid PDF structure" });
      else expect([modal.isOpen(), state.discarded]).toEqual([false, 1]);
    }
  });

  it("a long scan of the current script outlives choosing a file, and only closing the dialog cancels it", async () => {
    const current = deferred<TextScan>();
    const { document } = fakeDocument(300, []);
    const { session, called } = newSession({ scan_pdf_text_content: (a) => (a.pdfData ? current.promise : scan(301, 9000)) }, document);
    await session.openFromEvent(null);
    await flush();
    expect(session.snapshot().currentScanning).toBe(true);
    session.choose({ jobId: "import-1", fileName: "Revised.wfx" });
    session.clearSelection();
    session.choose({ jobId: "import-2", fileName: "Revised.wfx" });
    current.resolve(scan(300, 9000));
    await flush();
    expect(session.snapshot()).toMatchObject({ currentScanning: false, currentScan: scan(300, 9000), textScan: scan(301, 9000) });
    const [{ jobId: scanJob }] = called("scan_pdf_text_content");
    expect(called("cancel_pdf_inspection_command").map((a) => a.jobId)).not.toContain(scanJob);

    const again = deferred<TextScan>();
    const reopened = newSession({ scan_pdf_text_content: () => again.promise }, document);
    await reopened.session.openFromEvent(null);
    await flush();
    reopened.session.requestClose();
    again.resolve(scan(1, 1));
    await flush();
    expect(reopened.called("cancel_pdf_inspection_command")).toContainEqual({ jobId: reopened.called("scan_pdf_text_content")[0].jobId });
    expect(reopened.session.snapshot()).toMatchObject({ currentScan: null, currentScanning: false });
  });

  it("no bytes without an error goes back to choosing; with one, the error step; the migration begun beside them is cancelled", async () => {
    const { document, state } = fakeDocument(5, [cueAt("a", 2)]);
    const quiet = newSession({ get_pdf_import_bytes: () => null, scan_pdf_text_content: () => scan(5, 9000), migrate_cue_positions_from_pdfs: () => deferred<string>().promise }, document);
    await quiet.session.openFromEvent(null);
    quiet.session.choose({ jobId: "import-1", fileName: "a.wfx" });
    await quiet.session.confirm();
    expect(quiet.session.snapshot().step).toBe("select");
    const [{ jobId: migrationJob }] = quiet.called("migrate_cue_positions_from_pdfs");
    expect(quiet.called("cancel_pdf_inspection_command")).toContainEqual({ jobId: migrationJob });
    expect([state.opened, state.cues[0].cuePosition.page]).toEqual([null, 2]);
    const loud = newSession({ get_pdf_import_bytes: (_a, fail) => fail("PDF import job not found or already consumed") }, document);
    await loud.session.openFromEvent(null);
    loud.session.choose({ jobId: "import-1", fileName: "a.wfx" });
    await loud.session.confirm();
    expect(loud.session.snapshot()).toMatchObject({ step: "error", errorMessage: "Failed to load the imported PDF: PDF import job not found or already consumed" });
  });
});
