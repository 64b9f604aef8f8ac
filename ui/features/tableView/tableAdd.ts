// Adding a cue from the table: placed beside its neighbouring rows in the script (not opened for
// editing, not selected), the cues in the way moved aside in the same step, its row marked.
import { POINT_TO_PIXEL } from "../documentWindow/geometry";
import { pdfjs } from "../documentWindow/viewer/pdfjsAdapter";
import type { useViewer } from "../documentWindow/viewer/ViewerContext";
import { prepareNewCues } from "../cueEditing/addCues";
import type { PageGeometry } from "../cueEditing/positionNormalisation";
import { expandedCues } from "../cueEditing/expandedEditor/expandedRegistry";
import { showActions } from "../show/showActions";
import { getShowState } from "../show/stores";
import { currentWarningsCheck, uiActions, type UiDispatch } from "../uiStore/uiStore";
import { placeTableCue, shiftMessage, type TableTarget } from "./tablePlacement";

/** The script's pages in points, as the viewer lays them out; empty while it is not ready. */
export function viewerPageGeometry(viewer: ReturnType<typeof useViewer>): PageGeometry {
  if (!viewer.ready) return { heights: [], widths: [] };
  const count = pdfjs.getPageCount(viewer);
  const pages = Array.from({ length: count }, (_, i) => i + 1);
  return {
    heights: pages.map((p) => pdfjs.getPageHeight(viewer.document, p, viewer.zoom) ?? 0),
    widths: pages.map((p) => (pdfjs.getPageWidth(viewer.document, p, viewer.zoom) ?? 0) / POINT_TO_PIXEL),
  };
}

/**
 * Adds a cue of `categoryId` at `target` of the table; the new cue's id, or null when nothing was
 * added (the viewer is not ready or the target row is gone). `notify` shows the message about
 * moved cues.
 */
export function addCueInTable(
  categoryId: string,
  target: TableTarget | null,
  pages: PageGeometry,
  zoom: number,
  dispatch: UiDispatch,
  notify: (message: string) => void,
): string | null {
  if (pages.heights.length === 0) return null;
  const state = getShowState();
  const cueScale = state.settings.cueScale > 0 ? state.settings.cueScale : 1;
  const placement = placeTableCue(state.cues, target, pages, cueScale);
  if (!placement) return null;
  const [cue] = prepareNewCues([{ cueCategory: categoryId, cuePosition: placement.position }], {
    cues: state.cues,
    pages,
    cueScale,
    zoom,
    independentNumbers: !!state.settings.independantNumbersForCueCategories,
  });
  showActions.addNewCuesAndShiftPositions([cue], placement.shifts);
  if (!getShowState().cues.some((c) => c.id === cue.id)) return null;
  expandedCues.collapseAll();
  dispatch(uiActions.setTableNewCueId(cue.id));
  if (placement.shifts.length) notify(shiftMessage(placement.shifts.length));
  dispatch(uiActions.checkWarnings(currentWarningsCheck()));
  return cue.id;
}
