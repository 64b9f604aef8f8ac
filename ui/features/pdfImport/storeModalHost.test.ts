// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { createUiStore, uiActions } from "../uiStore/uiStore";
import { storeModalHost } from "./DocumentPdfImport";
import { PdfImportSession } from "./pdfImportSession";

describe("the import dialog on the document window's modal field", () => {
  it("a modal asked for during an import waits, and opens once the import is cancelled", async () => {
    const store = createUiStore();
    const modal = storeModalHost(store);
    let release!: () => void;
    const invoke = async (command: string) => {
      if (command === "optimize_pdf_for_import") await new Promise<void>((r) => (release = r));
      return null;
    };
    const session = new PdfImportSession({ invoke: invoke as never, modal, newJobId: () => "job", now: () => 0, document: undefined });
    await session.openFromEvent(null);
    expect(store.getState().window.currentFullscreenModal).toBe("pdfImport");
    session.choose({ jobId: "import-1", fileName: "a.pdf" });
    const run = session.confirm();
    await new Promise((r) => setTimeout(r, 0));
    store.dispatch(uiActions.setFullscreenModal({ modal: "merge" }));
    expect(store.getState().window).toMatchObject({ currentFullscreenModal: "pdfImport", pendingFullscreenModal: "merge", fullscreenModalBusy: true });
    session.cancelImport();
    release();
    await run;
    expect(store.getState().window).toMatchObject({ currentFullscreenModal: "merge", pendingFullscreenModal: null, fullscreenModalBusy: false });
  });
});
