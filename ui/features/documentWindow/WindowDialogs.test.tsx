// @vitest-environment jsdom
import { act, render, screen, waitFor } from "@testing-library/react";
import { Provider } from "react-redux";
import { describe, expect, it } from "vitest";
import { fakeShellPerTest } from "../../foundation/testing/fakeShellPerTest";
import { openSettingsDialog } from "../settings/openSettings";
import { ensureActiveUser } from "../show/stores";
import { createTestStores } from "../show/testStores";
import { createUiStore } from "../uiStore/uiStore";
import { ViewerProvider } from "./viewer/ViewerContext";
import { WindowDialogs } from "./WindowDialogs";

const LABEL = "Document:1-Pdf";
const shell = fakeShellPerTest();
// A menu's event, as the core sends it to the window.
const fromMenu = (event: string) => () => window.__wrenfoldBridge!.receive({ kind: "event", event, payload: null, target: LABEL, fromCore: true });

describe("the document window's dialogs", () => {
  // Their code loads when they first open: what opens them is heard before it is there.
  it.each([
    ["the menu's PDF import", "Import PDF", fromMenu("OpenPdfImport")],
    ["the menu's table export", "Export Table of Cues", fromMenu("ExportTable")],
    ["the settings' opener", "Settings", () => openSettingsDialog()],
  ])("%s, before any dialog's code was loaded, opens %s", async (_, title, open) => {
    shell.install({ label: LABEL });
    await createTestStores();
    ensureActiveUser();
    render(
      <Provider store={createUiStore()}>
        <ViewerProvider>
          <WindowDialogs documentName="Hamlet" />
        </ViewerProvider>
      </Provider>,
    );
    expect(screen.queryByRole("dialog")).toBeNull();
    await act(async () => open());
    await waitFor(() => expect(screen.getByRole("dialog", { name: title })).toBeTruthy(), { timeout: 10000 });
  });
});
