// The PDF export dialog on the document window's show: the user's export settings and the cues
// from the stores, the show's script as it is when the export runs (the viewer's, annotation edits
// included, once it shows it), the file written by the core after its save dialog.
import { useCallback } from "react";
import { appEmitTo, appInvoke, currentWindowLabel, FAILURE_MESSAGE_EVENT } from "../../../foundation/appInvoke";
import { useShowSelector } from "../../show/hooks";
import { userSettingsSelectors } from "../../show/selectors";
import { getShowState } from "../../show/stores";
import { userSettingsActions } from "../../show/userSettingsActions";
import { useDocumentModel } from "../../documentWindow/useDocumentState";
import { documentModelNow } from "../../documentWindow/modelNow";
import type { DocumentModel } from "../../documentWindow/documentModel";
import { scriptBytesNow } from "../../documentWindow/showScript";
import { pdfjs } from "../../documentWindow/viewer/pdfjsAdapter";
import { useViewer } from "../../documentWindow/viewer/ViewerContext";
import { uiActions, useAppDispatch, useAppSelector } from "../../uiStore/uiStore";
import { PdfExportDialog, type PdfExportInputs, type PdfExportSettingsValue } from "./PdfExportDialog";

const inputsOf = (settings: PdfExportSettingsValue, model: DocumentModel): PdfExportInputs => ({
  settings,
  cues: model.cues,
  categories: [...model.categories.values()],
  cueScale: model.cueScale,
  cueDestinationScale: model.cueDestinationScale,
});
// The render's model follows typing at a pace; the store holds every keystroke already.
const inputsNow = () => inputsOf(userSettingsSelectors.pdfExportSettings(getShowState()), documentModelNow());

export function PdfExportModal({ open, onClose, documentName }: { open: boolean; onClose(): void; documentName: string }) {
  const dispatch = useAppDispatch();
  const viewer = useViewer();
  const model = useDocumentModel();
  const settings = useShowSelector((state) => userSettingsSelectors.pdfExportSettings(state));
  const pending = useAppSelector((state) => state.window.pendingFullscreenModal !== null);
  const readPdf = useCallback(() => scriptBytesNow(() => pdfjs.getPDFDataPromise(viewer)), [viewer]);
  return (
    <PdfExportDialog
      open={open}
      onClose={onClose}
      onFinished={() => dispatch(uiActions.forceCloseFullscreenModal())}
      documentName={documentName}
      {...inputsOf(settings, model)}
      inputsNow={inputsNow}
      actions={userSettingsActions}
      readPdf={readPdf}
      savePdf={(bytes) => appInvoke("save_pdf_file", { data: Array.from(bytes) })}
      setBusy={(busy) => dispatch(uiActions.setFullscreenModalBusy(busy))}
      pendingModal={pending}
      clearPendingModal={() => dispatch(uiActions.clearPendingFullscreenModal())}
      showFailure={(text) => void appEmitTo(currentWindowLabel(), FAILURE_MESSAGE_EVENT, text)}
    />
  );
}
