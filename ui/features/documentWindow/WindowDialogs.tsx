// The window's dialogs, closed most of the time. Their code is loaded when one first opens, or
// once the window has drawn its script and cues and the page has time, so that the window does
// not evaluate it before the script's first page. What opens them (the menu's events, dropped
// files, the settings' opener) is heard from the start.
import { lazy, memo } from "react";
import { WhenOpened } from "../../foundation/WhenOpened";
import { DocumentExportModals, loadExportDialogs } from "../exports/DocumentExportModals";
import { DocumentPdfImport, loadPdfImportDialog } from "../pdfImport/DocumentPdfImport";
import { closeSettingsDialog } from "../settings/openSettings";
import { useSettingsStore } from "../settings/useSettingsStore";
import { useAppSelector } from "../uiStore/uiStore";

const loadSettingsDialog = () => import("../settings/SettingsDialog");
const loadQlabPaste = () => import("../qlabPaste/DocumentQlabPaste");
const SettingsDialog = lazy(() => loadSettingsDialog().then((module) => ({ default: module.SettingsDialog })));
const DocumentQlabPaste = lazy(() => loadQlabPaste().then((module) => ({ default: module.DocumentQlabPaste })));

/** Loads the dialogs' code while the page is idle (the window calls it once its first page is drawn). */
export function preloadWindowDialogs(): () => void {
  const load = () => {
    for (const loader of [loadSettingsDialog, loadQlabPaste, loadPdfImportDialog, loadExportDialogs]) void loader();
  };
  if (typeof requestIdleCallback === "function") {
    const handle = requestIdleCallback(load, { timeout: 2000 });
    return () => cancelIdleCallback(handle);
  }
  const timer = setTimeout(load, 0);
  return () => clearTimeout(timer);
}

// The settings dialog is opened from the app bar, the add-cue column and the menu through the
// page's store, handed over here before the dialog's code is there.
function SettingsDialogHost() {
  useSettingsStore();
  const open = useAppSelector((state) => state.window.currentFullscreenModal === "settings");
  return (
    <WhenOpened open={open} onClose={closeSettingsDialog}>
      <SettingsDialog />
    </WhenOpened>
  );
}

function QlabPasteHost() {
  const open = useAppSelector((state) => state.window.currentFullscreenModal === "importQlab");
  return (
    <WhenOpened open={open}>
      <DocumentQlabPaste />
    </WhenOpened>
  );
}

// They read the stores themselves, so a change of the show or the session (every Go) does not
// render them again.
export const WindowDialogs = memo(function WindowDialogs({ documentName }: { documentName: string }) {
  return (
    <>
      <DocumentExportModals documentName={documentName} />
      <SettingsDialogHost />
      <DocumentPdfImport />
      <QlabPasteHost />
    </>
  );
});
