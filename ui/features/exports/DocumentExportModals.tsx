// The document window's export and merge dialogs, opened by the core's menu events through the page's
// modal field so a busy dialog is never replaced under the user.
import { currentWindowLabel } from "../../foundation/appInvoke";
import { useOpenedOnce } from "../../foundation/ModalFrame";
import { useAppEvent } from "../../foundation/useAppEvent";
import { uiActions, useAppDispatch, useAppSelector } from "../uiStore/uiStore";
import { MergeDialog } from "../merge/MergeDialog";
import { useViewerNow } from "../documentWindow/viewer/ViewerContext";
import { viewerPageGeometry } from "../tableView/tableAdd";
import { CsvExportModal } from "./CsvExportModal";
import { PdfExportModal } from "./pdfExport/PdfExportModal";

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
  // mounted then (mounted with the window's first screens, they cost its open).
  const csvExport = useOpenedOnce(modal === "exportTable");
  const merge = useOpenedOnce(modal === "merge");
  return (
    <>
      {csvExport && <CsvExportModal open={modal === "exportTable"} onClose={close} documentName={documentName} />}
      {modal === "printSettings" && <PdfExportModal open onClose={close} documentName={documentName} />}
      {merge && <MergeDialog open={modal === "merge"} onClose={close} scriptPages={scriptPages} />}
    </>
  );
}
