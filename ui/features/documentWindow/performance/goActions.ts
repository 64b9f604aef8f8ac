// What Go and Back do to the stores, shared by every window that runs the show (the document
// window and the widgets window's buttons).
import { appInvoke } from "../../../foundation/appInvoke";
import { sessionUndoManager, setPerformanceUndoCueIds } from "../../../foundation/crdt/replicas";
import type { CueExtension } from "../../cues/cueTypes";
import { showActions } from "../../show/showActions";
import { standbyActions, timerRuntimeActions } from "../../show/sessionActions";
import { applySessionTransform, applySessionTransforms, getShowState, sessionUserKey, writeSessionState, type SessionTransformStep } from "../../show/stores";
import { linkedGroupClosure } from "../../cues/linkGroups";
import { standbyOf, visibilityOf, type DocumentModel } from "../documentModel";
import { documentModelNow } from "../modelNow";
import { planGo, runGoEffects, type GoActions, type GoPlan, type GoState } from "./go";
import { timerShownValue } from "./timers";

// The origin of the only session changes performance undo records (Go).
export const PERFORMANCE_EXECUTE_ORIGIN = "performance-execute";

// The performance selection exactly as given (the moves decide its members themselves).
export function setPerformanceSelection(ids: readonly string[]): void {
  writeSessionState((session) => applySessionTransform(session, "setSelectedCuesPerformance", [[...ids], sessionUserKey()]));
}

// The session change of a Go: its cues complete, the next group selected.
export function goSessionSteps(fired: readonly string[], next: readonly string[]): SessionTransformStep[] {
  return [
    ["setCueStandbyState", [[...fired], "complete"]],
    ["setSelectedCuesPerformance", [[...next], sessionUserKey()]],
  ];
}

export function goStateOf(model: DocumentModel, linkedGroup: (ids: readonly string[]) => string[]): GoState {
  return {
    cues: model.cues,
    selection: model.selection,
    linkedGroup,
    networkDestinations: model.networkDestinations,
    visibilityOf: (id) => visibilityOf(model, id),
    standbyOf: (id) => standbyOf(model, id),
  };
}

/** The Go state the stores hold now. */
export function goStateNow(): GoState {
  const model = documentModelNow();
  return goStateOf(model, (ids) => linkedGroupClosure(model.cues, ids));
}

export function createGoActions(latest: () => DocumentModel = documentModelNow): GoActions {
  return {
    startTimer: (timerId) => timerRuntimeActions.StartTimer(timerId),
    stopTimer: (timerId) => timerRuntimeActions.StopTimer(timerId),
    resetTimer: (timerId) => timerRuntimeActions.ResetTimer(timerId),
    timerValue: (timerId) => timerShownValue(latest().timers.find((t) => t.id === timerId), latest().timerRuntimes[timerId], Date.now()),
    timerStarted: (timerId) => {
      const runtime = latest().timerRuntimes[timerId];
      return !!runtime && (runtime.running || !!runtime.stashedTime || !!runtime.startTime);
    },
    setExtensionDisplayTime: (cueId, kind, index, value) => {
      const cue = getShowState().cues.find((c) => c.id === cueId);
      const current = cue?.cueExtensions.filter((e) => e[kind] !== undefined)[index];
      if (!current) return;
      showActions.setCueExtensionData(cueId, { ...current, [kind]: { ...(current[kind] as object), displayTime: value } } as CueExtension, index);
    },
    sendOsc: (oscString, ip, port) => void appInvoke("send_osc_command", { args: { oscString, ip, port } }),
    completeAndSelect: (fired, next) => {
      setPerformanceUndoCueIds(fired);
      writeSessionState(
        (session) => applySessionTransforms(session, goSessionSteps(fired, next)),
        { origin: PERFORMANCE_EXECUTE_ORIGIN },
      );
      setPerformanceUndoCueIds([]);
    },
    now: () => Date.now(),
  };
}

/** Plans Go on the state and carries it out. */
export function runGo(state: GoState, actions: GoActions): GoPlan {
  const plan = planGo(state);
  runGoEffects(plan, actions);
  return plan;
}

/** Undoes the newest Go of this window, then makes its cues selected and ready again. */
export function backInThisWindow(): void {
  const undo = sessionUndoManager();
  if (!undo?.canUndo()) return;
  const top = undo.topUndoValue();
  const fired = Array.isArray(top) ? (top as string[]) : [];
  if (!undo.undo() || fired.length === 0) return;
  standbyActions.setCueStandbyState(fired, "ready");
  setPerformanceSelection(fired);
}
