// Going to a cue from the app bar's lists, search results, the OSC server and the widgets
// window: in the view the user has open, selecting it in performance mode when asked.
import { useCallback, useMemo, useRef } from "react";
import { cuesForQuery } from "./cueLookup";
import { scrollScriptToCue, scrollTableToRow } from "./goToCue";
import type { DocumentModel } from "../documentWindow/documentModel";
import { setPerformanceSelection } from "../documentWindow/performance/goActions";
import { useViewer } from "../documentWindow/viewer/ViewerContext";
import { getShowState } from "../show/stores";
import { userSettingsSelectors } from "../show/selectors";
import { uiActions, useAppDispatch } from "../uiStore/uiStore";
import type { VisibleCueCategory } from "../cues/cueTypes";

export interface GoToCueOptions {
  closePopover?: boolean;
  select?: boolean;
}

export function useCueNavigation(model: DocumentModel, linkedGroup: (ids: readonly string[]) => string[]) {
  const viewer = useViewer();
  const dispatch = useAppDispatch();
  const latest = useRef({ model, viewer, linkedGroup });
  latest.current = { model, viewer, linkedGroup };

  /** 1 when the cue exists (and the view moved to it), else 0. */
  const goToCue = useCallback(
    (cueId: string, { closePopover = false, select = true }: GoToCueOptions = {}): 0 | 1 => {
      const { model: m, viewer: v, linkedGroup: group } = latest.current;
      const cue = m.cues.find((c) => c.id === cueId);
      if (!cue) return 0;
      if (userSettingsSelectors.currentWindow(getShowState()) === "table") {
        const visible = m.cues.filter((c) => m.categories.get(c.cueCategory)?.visible !== false);
        scrollTableToRow(visible.findIndex((c) => c.id === cueId));
      } else {
        scrollScriptToCue(v, v.zoom, cue);
      }
      if (closePopover) dispatch(uiActions.setGoToCuePopover(false));
      if (select && m.mode === "performanceMode") setPerformanceSelection(group([cueId]));
      return 1;
    },
    [dispatch],
  );

  /** The cues a number names, in the show's order. */
  const cuesByNumber = useCallback((query: string) => {
    const m = latest.current.model;
    return cuesForQuery(query, m.cues, [...m.categories.values()] as unknown as VisibleCueCategory[]);
  }, []);

  /** The OSC server's go to cue: the first cue the number names; null closes and deselects. */
  const goToCueNumber = useCallback(
    (cueNumber: string | null) => {
      if (cueNumber === null) {
        dispatch(uiActions.setGoToCuePopover(false));
        setPerformanceSelection([]);
        return 0;
      }
      const [first] = cuesByNumber(cueNumber);
      return first ? goToCue(first.id, { closePopover: true }) : 0;
    },
    [cuesByNumber, dispatch, goToCue],
  );

  // One object for the window's life: the bar and the lists that take it stay memoised.
  return useMemo(() => ({ goToCue, cuesByNumber, goToCueNumber }), [goToCue, cuesByNumber, goToCueNumber]);
}

export type CueNavigation = ReturnType<typeof useCueNavigation>;
