// @vitest-environment jsdom
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { Provider } from "react-redux";
import { describe, expect, it } from "vitest";
import { fakeShellPerTest } from "../../foundation/testing/fakeShellPerTest";
import { ViewerProvider } from "../documentWindow/viewer/ViewerContext";
import { ensureActiveUser } from "../show/stores";
import { createTestStores, writeShow } from "../show/testStores";
import { createUiStore } from "../uiStore/uiStore";
import { DocumentExportModals } from "./DocumentExportModals";

const LABEL = "Document:1-Pdf";
const LX = "00000000-0000-4000-8000-000000000101";
const cue = { id: "00000000-0000-4000-8000-000000000301", cueNumber: "1", cueCategory: LX, cueNotes: null, cueDestination: null, cuePosition: { x: 10, y: 500, page: 1 }, cueDescription: "" };
const shell = fakeShellPerTest();
// A menu's event, as the core sends it to the window (the page takes those from the core alone).
const fromMenu = (event: string) => window.__wrenfoldBridge!.receive({ kind: "event", event, payload: null, target: LABEL, fromCore: true });

describe("the document window's export and merge dialogs", () => {
  // The dialogs mount only once asked for: the menu's events must reach them all the same,
  // and each opens again after it was closed.
  it.each([
    ["ExportTable", "Export Table of Cues"],
    ["MergeShowFile", "Merge Show File"],
  ])("%s from the menu, before any dialog was mounted, opens %s (twice)", async (event, title) => {
    shell.install({ label: LABEL });
    await createTestStores((show) => writeShow(show, { cues: [cue], cueCategories: [{ id: LX, fullName: "Lighting", shortHand: "LX", color: "#f5b342" }] }));
    ensureActiveUser();
    const store = createUiStore();
    render(
      <Provider store={store}>
        <ViewerProvider>
          <DocumentExportModals documentName="Hamlet" />
        </ViewerProvider>
      </Provider>,
    );
    expect(screen.queryByRole("dialog")).toBeNull();
    for (let time = 0; time < 2; time += 1) {
      await act(async () => fromMenu(event));
      // The dialog's code loads on first use: on a busy machine that takes more than a second.
      await waitFor(() => expect(screen.getByRole("dialog", { name: title })).toBeTruthy(), { timeout: 10000 });
      fireEvent.keyDown(screen.getByRole("dialog", { name: title }), { key: "Escape" });
      await waitFor(() => expect(store.getState().window.currentFullscreenModal).toBe("none"));
      await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    }
  });
});
