// The UI store of a document or widgets window page: one per page, not persisted, not shared
// with other windows. Slice `array` is mounted as `file`, slice `window` as `window`.
import { configureStore } from "@reduxjs/toolkit";
import { useDispatch, useSelector } from "react-redux";

import type { CueExtension } from "../cues/cueTypes";
import { warningTypesToCheck } from "../warnings/warningTypes";
import { editSelectionActions, performanceSelectionActions, standbyActions } from "../show/sessionActions";
import { showActions } from "../show/showActions";
import { getShowState } from "../show/stores";
import { arraySlice, type WarningsCheck } from "./arraySlice";
import { windowSlice } from "./windowSlice";

export function createUiStore() {
  return configureStore({
    reducer: { file: arraySlice.reducer, window: windowSlice.reducer },
    // Popover triggers are elements and pasted cues may be anything: nothing here is persisted.
    middleware: (defaults) => defaults({ serializableCheck: false, immutableCheck: false }),
  });
}

export type UiStore = ReturnType<typeof createUiStore>;
export type UiState = ReturnType<UiStore["getState"]>;
export type UiDispatch = UiStore["dispatch"];

export const uiActions = { ...windowSlice.actions, ...arraySlice.actions };

export const useAppDispatch = () => useDispatch<UiDispatch>();
export const useAppSelector = <T>(selector: (state: UiState) => T) => useSelector(selector);

type IdleScheduler = (run: () => void) => void;
const idle: IdleScheduler = (run) => {
  const request = (globalThis as { requestIdleCallback?: (cb: () => void, options: { timeout: number }) => void }).requestIdleCallback;
  if (request) request(run, { timeout: 500 });
  else setTimeout(run, 0);
};

// One warnings check per idle period, with the latest payload however many edits asked.
export function createWarningsScheduler(store: UiStore, schedule: IdleScheduler = idle) {
  let waiting: WarningsCheck | null = null;
  return (payload: WarningsCheck) => {
    const first = waiting === null;
    waiting = payload;
    if (!first) return;
    schedule(() => {
      const latest = waiting!;
      waiting = null;
      store.dispatch(arraySlice.actions.checkWarnings(latest));
    });
  };
}

// The warnings check of the current show.
export function currentWarningsCheck(): WarningsCheck {
  const state = getShowState();
  return {
    cuesState: { cues: state.cues, cueCategories: state.cueCategories },
    independantNumbersForCueCategories: state.settings.independantNumbersForCueCategories,
    cueScale: state.settings.cueScale || 1,
    warningTypesToCheck: warningTypesToCheck(state.settings.disabledWarningTypes),
  };
}

// Operations that change the show and then look for warnings again.
export function uiOperations(scheduleWarningsCheck: (payload: WarningsCheck) => void) {
  const deleteCuesAndCleanUp = (cueIds: string[], remove = () => showActions.deleteCues(cueIds)) => {
    remove();
    editSelectionActions.deselectCues(cueIds);
    performanceSelectionActions.deselectCues(cueIds);
    standbyActions.deleteCueStandbyStates(cueIds);
    scheduleWarningsCheck(currentWarningsCheck());
  };
  return {
    scheduleWarningsCheck,
    deleteCuesAndCleanUp: (cueIds: string[]) => deleteCuesAndCleanUp(cueIds),
    deleteCueAndCleanUp: (cueId: string) => deleteCuesAndCleanUp([cueId], () => showActions.deleteCue(cueId)),
    setCueExtensionDataAndCheck: (cueId: string, extension: CueExtension, index?: number) => {
      showActions.setCueExtensionData(cueId, extension, index);
      if ("osc" in (extension as object) || "timer" in (extension as object)) scheduleWarningsCheck(currentWarningsCheck());
    },
  };
}
