// @vitest-environment jsdom
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { Provider } from "react-redux";
import { describe, expect, it, vi } from "vitest";
import { takeScript } from "../../documentWindow/showScript";
import { ViewerProvider } from "../../documentWindow/viewer/ViewerContext";
import { ensureActiveUser, writeShowState } from "../../show/stores";
import { createTestStores, writeShow } from "../../show/testStores";
import { userSettingsActions } from "../../show/userSettingsActions";
import { createUiStore } from "../../uiStore/uiStore";
import type { PdfExportRequest } from "./pdfExportWriter";
import { PdfExportModal } from "./PdfExportModal";

// The export itself is the writer's (its own tests); here only what it is asked to draw.
const requests = vi.hoisted(() => [] as PdfExportRequest[]);
vi.mock("./pdfExportRun", () => ({
  startPdfExport: (_bytes: Uint8Array, request: PdfExportRequest) => {
    requests.push(request);
    return { result: Promise.resolve(null), stop: () => undefined };
  },
}));

const LX = "00000000-0000-4000-8000-000000000101";
const cue = { id: "00000000-0000-4000-8000-000000000301", cueNumber: "1", cueCategory: LX, cueNotes: null, cueDestination: null, cuePosition: { x: 10, y: 500, page: 1 }, cueDescription: "" };

async function renderWithOneCue() {
  requests.length = 0;
  await createTestStores((show) => writeShow(show, { cues: [cue], cueCategories: [{ id: LX, fullName: "Lighting", shortHand: "LX", color: "#f5b342" }] }));
  ensureActiveUser();
  userSettingsActions.setPrintWithCues("none");
  takeScript({ bytes: new Uint8Array([37, 80, 68, 70]), own: true }, false);
  render(
    <Provider store={createUiStore()}>
      <ViewerProvider>
        <PdfExportModal open onClose={() => undefined} documentName="Hamlet" />
      </ViewerProvider>
    </Provider>,
  );
}

describe("the PDF export on the show's stores", () => {
  it("draws the cues and settings the stores hold when Export is pressed, not the last render's", async () => {
    await renderWithOneCue();
    const exportButton = screen.getByRole("button", { name: "Export" });
    // In one task, with no render between: a cue renumbered, the layout and visibility changed.
    await act(async () => {
      writeShowState((draft) => void (draft.cues[0].cueNumber = "7"));
      userSettingsActions.setPrintWithCues("landscapePages");
      userSettingsActions.setPdfExportIncludeOnlyVisibleCues(false);
      fireEvent.click(exportButton);
    });
    await waitFor(() => expect(requests).toHaveLength(1));
    expect(requests[0].layout).toBe("landscapePages");
    expect(requests[0].layers.includeOnlyVisibleCues).toBe(false);
    expect(requests[0].layers.cues.map((c) => c.cueNumber)).toEqual(["7"]);
    expect(requests[0].layers.categories.map((c) => c.id)).toContain(LX);
    // The preview's viewer and the writer's font measures, which the dialog loads on opening.
    await act(() => vi.dynamicImportSettled());
  });

  it("starts one export for two Enters or an Enter and a click in one task", async () => {
    await renderWithOneCue();
    userSettingsActions.setPrintWithCues("landscapePages");
    await act(async () => {
      fireEvent.keyDown(document.body, { key: "Enter" });
      fireEvent.keyDown(document.body, { key: "Enter" });
      fireEvent.click(screen.getByRole("button", { name: "Export" }));
    });
    await waitFor(() => expect(requests).toHaveLength(1));
    await act(async () => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(requests).toHaveLength(1);
  });
});
