// The session actions: standby states, the two cue selections and the running timers, each one
// session write through a shared transform (never undone, since performance undo is its own).
import { linkedGroupClosure } from "../cues/linkGroups";
import { SHOW_TIMER_ID } from "./showDefaults";
import type { TimerRuntime } from "./stateTypes";
import { applySessionTransform, getSessionState, getShowState, sessionUserKey, writeSessionState } from "./stores";

const run = (name: string, args: () => unknown[]) => writeSessionState((session) => applySessionTransform(session, name, args()));
const user = () => sessionUserKey();
const cues = () => getShowState().cues;

export const standbyActions = {
  setCueStandbyState: (cueIds: string[], state: string) => run("setCueStandbyState", () => [cueIds, state]),
  deleteCueStandbyStates: (cueIds: string[]) => run("deleteCueStandbyStates", () => [cueIds]),
};

export const editSelectionActions = {
  getSelectedCues: (): string[] => getSessionState().selectedCuesEditByUsername?.[user()] ?? [],
  setSelectedCues: (ids: string[]) => run("setSelectedCuesEdit", () => [ids, user()]),
  deselectCues: (ids: string[]) => run("deselectCuesEdit", () => [ids, user()]),
  toggleSelectCue: (id: string) => run("toggleSelectCueEdit", () => [id, user()]),
  deselectAllCuesExcept: (ids: string[]) => run("deselectAllCuesExceptEdit", () => [ids, user()]),
};

export const performanceSelectionActions = {
  getSelectedCues: (): string[] => getSessionState().selectedCuesPerformanceByUsername?.[user()] ?? [],
  setSelectedCues: (ids: string[]) => run("setSelectedCuesPerformance", () => [linkedGroupClosure(cues(), ids), user()]),
  deselectCues: (ids: string[]) => run("deselectCuesPerformance", () => [ids, user()]),
  toggleSelectCue: (id: string) =>
    run("setSelectedCuesPerformance", () => {
      const group = linkedGroupClosure(cues(), [id]);
      const selected = performanceSelectionActions.getSelectedCues();
      const next = group.some((g) => selected.includes(g)) ? selected.filter((s) => !group.includes(s)) : [...selected, ...group.filter((g) => !selected.includes(g))];
      return [next, user()];
    }),
  deselectAllCuesExcept: (ids: string[]) => run("deselectAllCuesExceptPerformance", () => [ids, user()]),
};

export const clearAllCueSelections = () => run("clearAllCueSelections", () => [user()]);

export const timerRuntimeActions = {
  StartTimer: (timerId = SHOW_TIMER_ID) => run("startTimer", () => [timerId, Date.now()]),
  StopTimer: (timerId = SHOW_TIMER_ID) => run("stopTimer", () => [timerId, Date.now()]),
  ResetTimer: (timerId = SHOW_TIMER_ID) => run("resetTimer", () => [timerId, Date.now()]),
  StopAndResetAllTimers: () => run("stopAndResetAllTimers", () => [Date.now()]),
};

export function timerRuntime(timerId: string): TimerRuntime {
  return getSessionState().root?.timers?.[timerId] ?? { running: false, startTime: 0, stashedTime: 0 };
}
