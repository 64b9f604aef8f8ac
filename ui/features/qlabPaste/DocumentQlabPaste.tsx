// The QLab paste of the document window: the cues waiting in the page's store since the paste
// join the chosen category and are added as new cues, fitted onto their pages and selected.
import { useShowSelector } from "../show/hooks";
import { editSelectionActions } from "../show/sessionActions";
import { showActions } from "../show/showActions";
import { getShowState } from "../show/stores";
import { prepareNewCues } from "../cueEditing/addCues";
import { POINT_TO_PIXEL } from "../documentWindow/geometry";
import { pdfjs } from "../documentWindow/viewer/pdfjsAdapter";
import { useViewerNow } from "../documentWindow/viewer/ViewerContext";
import { uiActions, useAppDispatch, useAppSelector } from "../uiStore/uiStore";
import type { QlabPasteCue } from "./qlabLines";
import { QlabPasteDialog } from "./QlabPasteDialog";

export function DocumentQlabPaste() {
  const dispatch = useAppDispatch();
  const viewerNow = useViewerNow();
  const open = useAppSelector((state) => state.window.currentFullscreenModal === "importQlab");
  const waiting = useAppSelector((state) => state.window.qlabPasteCues) as QlabPasteCue[];
  const categories = useShowSelector((state) => state.cueCategories);
  const finish = () => {
    dispatch(uiActions.setFullscreenModal({ modal: "none" }));
    dispatch(uiActions.setQlabPasteCues([]));
  };
  const paste = (categoryId: string) => {
    const state = getShowState();
    const viewer = viewerNow();
    const count = pdfjs.getPageCount(viewer);
    const zoom = viewer.zoom || 1;
    const pages = {
      heights: Array.from({ length: count }, (_, i) => pdfjs.getPageHeight(viewer.document, i + 1, zoom) ?? 0),
      widths: Array.from({ length: count }, (_, i) => (pdfjs.getPageWidth(viewer.document, i + 1, zoom) ?? 0) / POINT_TO_PIXEL),
    };
    const templates = waiting.map((cue) => ({ ...cue, cueCategory: categoryId, cueNumber: cue.cueNumber || undefined }));
    const added = prepareNewCues(templates, {
      cues: state.cues,
      pages,
      cueScale: state.settings.cueScale || 1,
      zoom,
      independentNumbers: state.settings.independantNumbersForCueCategories,
    });
    showActions.addNewCues(added);
    editSelectionActions.setSelectedCues(added.map((cue) => cue.id));
    finish();
  };
  return <QlabPasteDialog open={open} cueCount={waiting.length} categories={categories} onPaste={paste} onCancel={finish} />;
}
