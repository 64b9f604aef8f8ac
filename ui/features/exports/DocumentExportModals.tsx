// The document window's export and merge dialogs, opened by the core's menu events through the page's
// modal field so a busy dialog is never replaced under the user.
import { lazy } from "react";
import { currentWindowLabel } from "../../foundation/appInvoke";
import { WhenOpened } from "../../foundation/WhenOpened";
import { useAppEvent } from "../../foundation/useAppEvent";
import { uiActions, useAppDispatch, useAppSelector } from "../uiStore/uiStore";
import { useViewerNow } from "../documentWindow/viewer/ViewerContext";
import { viewerPageGeometry } from "../tableView/tableAdd";

const loadCsvExport = () => import("./CsvExportModal");
const loadPdfExport = () => import("./pdfExport/PdfExportModal");
const loadMerge = () => import("../merge/MergeDialog");
const CsvExportModal = lazy(() => loadCsvExport().then((module) => ({ default: module.CsvExportModal })));
const PdfExportModal = lazy(() => loadPdfExport().then((module) => ({ default: module.PdfExportModal })));
const MergeDialog = lazy(() => loadMerge().then((module) => ({ default: module.MergeDialog })));

/** Loads the dialogs' code ahead of their first opening. */
export const loadExportDialogs = () => Promise.all([loadCsvExport(), loadPdfExport(), loadMerge()]);

export function DocumentExportModals({ documentName }: { documentName: string }) {
  const dispatch = useAppDispatch();
  const modal = useAppSelector((state) => state.window.currentFullscreenModal);
  const target = { kind: "Window" as const, label: currentWindowLabel() };
  useAppEvent("ExportTable", () => dispatch(uiActions.setFullscreenModal({ modal: "exportTable" })), { target });
  useAppEvent("ExportPdf", () => dispatch(uiActions.setFullscreenModal({ modal: "printSettings" })), { target });
  useAppEvent("MergeShowFile", () => dispatch(uiActions.setFullscreenModal({ modal: "merge" })), { target });
  const close = () => dispatch(uiActions.setFullscreenModal({ modal: "none" }));
  const viewerNow = useViewerNow();
  const scriptPages = () => {
    const viewer = viewerNow();
    return viewer.ready ? { pages: viewerPageGeometry(viewer), zoom: viewer.zoom } : null;
  };
  // The menu's events are heard from the start; the dialogs, closed until one comes, are
  // loaded and mounted then (with the window's first screens, they cost its open).
  return (
    <>
      <WhenOpened open={modal === "exportTable"} onClose={close}>
        <CsvExportModal open={modal === "exportTable"} onClose={close} documentName={documentName} />
      </WhenOpened>
      {modal === "printSettings" && (
        <WhenOpened open onClose={close}>
          <PdfExportModal open onClose={close} documentName={documentName} />
        </WhenOpened>
      )}
      <WhenOpened open={modal === "merge"} onClose={close}>
        <MergeDialog open={modal === "merge"} onClose={close} scriptPages={scriptPages} />
      </WhenOpened>
    </>
  );
}
