// The hooks the screens read the stores with: each re-reads after a store change and after a
// change of the user name, and keeps its previous value while the equality says equal.
import { useCallback, useEffect, useRef, useSyncExternalStore } from "react";

import { appInvoke } from "../../foundation/appInvoke";
import { cachedUsername, subscribeUsername } from "../../foundation/state/usernameCache";
import type { VisibleCueCategory } from "../cues/cueTypes";
import { linkedGroupClosure } from "../cues/linkGroups";
import { repairShowReferences } from "./repair";
import { identity, showSelectors, type Equality } from "./selectors";
import { editSelectionActions, performanceSelectionActions } from "./sessionActions";
import { DEFAULT_USER_KEY, placeholderCategory } from "./showDefaults";
import type { SessionState, ShowState } from "./stateTypes";
import { getSessionState, getShowState, subscribeStores, writeShowState } from "./stores";

// Every change the readers of the stores re-read after: the stores' and the user name's.
export function subscribeAll(listener: () => void): () => void {
  const stores = subscribeStores(listener);
  const names = subscribeUsername(listener);
  return () => {
    stores();
    names();
  };
}

function useSelected<S, T>(read: () => S, selector: (state: S) => T, equality: Equality<T>): T {
  const last = useRef<{ value: T } | null>(null);
  const snapshot = useCallback(() => {
    const value = selector(read());
    if (last.current && equality(last.current.value, value)) return last.current.value;
    last.current = { value };
    return value;
  }, [read, selector, equality]);
  return useSyncExternalStore(subscribeAll, snapshot, snapshot);
}

export function useShowSelector<T>(selector: (state: ShowState) => T, equality: Equality<T> = identity): T {
  return useSelected(getShowState, selector, equality);
}
export function useSessionSelector<T>(selector: (state: SessionState) => T, equality: Equality<T> = identity): T {
  return useSelected(getSessionState, selector, equality);
}

export function showViewModeOf(state: ShowState, username: string | null): string {
  const all = state.userSettingsByUsername ?? {};
  const keys = [username, state.root?.defaultUsername, DEFAULT_USER_KEY].filter((k): k is string => typeof k === "string");
  const settings = keys.map((key) => all[key]).find(Boolean);
  return (settings?.viewSettings?.showViewMode as string) ?? (settings?.showViewMode as string | undefined) ?? "editMode";
}
export const useShowViewMode = () => useShowSelector((state) => showViewModeOf(state, cachedUsername()));

export function useCueSelection() {
  const mode = useShowViewMode();
  const actions = mode === "editMode" ? editSelectionActions : performanceSelectionActions;
  const selectedCues = useSessionSelector(
    useCallback(() => actions.getSelectedCues(), [actions]),
    (a, b) => a.length === b.length && a.every((id, i) => id === b[i]),
  );
  // Performance mode runs a linked group as one: deselecting one cue of it deselects the group,
  // as selecting one selects it (the performance action's own closure).
  const deselectCues = useCallback(
    (ids: string[]) => actions.deselectCues(mode === "editMode" ? ids : linkedGroupClosure(getShowState().cues, ids)),
    [actions, mode],
  );
  return {
    selectedCues,
    setSelectedCues: actions.setSelectedCues,
    deselectCues,
    toggleSelectCue: actions.toggleSelectCue,
    deselectAllCuesExcept: actions.deselectAllCuesExcept,
  };
}

// Category ids repaired and reported since they were last found.
const reportedMissing = new Set<string>();

// Repairs a dangling category reference once (and says so); until the repair arrives the
// screens draw a placeholder.
export function repairDanglingCategory(id: string | null, found: boolean, report = (message: string) => appInvoke("report_error", { message })): void {
  if (id === null) return;
  if (found) {
    reportedMissing.delete(id);
    return;
  }
  if (reportedMissing.has(id)) return;
  reportedMissing.add(id);
  writeShowState(repairShowReferences, { origin: "exclude-undo:referentialIntegrity" });
  void Promise.resolve(report(`Cue category ${id} was not found. Dangling references have been repaired.`)).catch(() => undefined);
}

export function useCueCategory(id: string | null): VisibleCueCategory | undefined {
  const category = useShowSelector(useCallback((state: ShowState) => (id === null ? undefined : showSelectors.cueCategoryById(id, state)), [id]));
  const found = category !== undefined;
  useEffect(() => repairDanglingCategory(id, found), [id, found]);
  return category ?? (id === null ? undefined : placeholderCategory(id));
}
