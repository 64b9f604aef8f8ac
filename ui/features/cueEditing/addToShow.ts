// The add operation: templates prepared against the current show and the measured script, added
// in one show action, then opened for editing or selected as the entry point asks.
import { prepareNewCues, type CueTemplate } from "./addCues";
import { expandedCues } from "./expandedEditor/expandedRegistry";
import type { PageGeometry } from "./positionNormalisation";
import { editSelectionActions } from "../show/sessionActions";
import { showActions } from "../show/showActions";
import { getShowState } from "../show/stores";
import { currentWarningsCheck, uiActions, type UiDispatch } from "../uiStore/uiStore";

export interface AddOptions {
  pages: PageGeometry;
  zoom: number;
  openForEditing: boolean;
  selectNew: boolean;
  dispatch: UiDispatch;
}

export function addCuesToShow(templates: CueTemplate[], options: AddOptions): string[] {
  const state = getShowState();
  const categories = new Set(state.cueCategories.map((c) => c.id));
  const known = templates.filter((t) => categories.has(t.cueCategory));
  if (!known.length) return [];
  const cues = prepareNewCues(known, {
    cues: state.cues,
    pages: options.pages,
    cueScale: state.settings.cueScale > 0 ? state.settings.cueScale : 1,
    zoom: options.zoom,
    independentNumbers: Boolean(state.settings.independantNumbersForCueCategories),
  });
  showActions.addNewCues(cues);
  // The new cue is the one being worked on: editors left open elsewhere close.
  expandedCues.collapseAll();
  const ids = cues.map((cue) => cue.id);
  if (options.selectNew) editSelectionActions.setSelectedCues(ids);
  options.dispatch(uiActions.setAutofocusCue(options.openForEditing && ids.length === 1 ? ids[0] : null));
  options.dispatch(uiActions.checkWarnings(currentWarningsCheck()));
  return ids;
}
