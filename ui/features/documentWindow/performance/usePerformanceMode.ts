// Performance mode in the document window: Go and Back (buttons and keys), the selection moves
// and following the selection through the script.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { appInvoke } from "../../../foundation/appInvoke";
import { standbyOf, visibilityOf, type DocumentModel } from "../documentModel";
import type { StandbyState } from "../showTypes";
import { useViewer } from "../viewer/ViewerContext";
import { pdfjs } from "../viewer/pdfjsAdapter";
import { followScrollTop } from "./follow";
import { oncePerFrame, planGo, runGoEffects, type GoActions, type GoState } from "./go";
import { extendOrShrink, selectNext, selectPrevious } from "./selectionMoves";
import { timerShownValue } from "./timers";

interface PerformanceStep {
  fired: string[];
  before: { selection: string[]; standby: Record<string, StandbyState> };
}

const REPEAT_SWALLOWED = new Set([" ", "b", "ArrowUp", "ArrowDown", "ArrowLeft", "f", "c", "x", "g"]);

function isEditable(target: EventTarget | null): boolean {
  const element = target as HTMLElement | null;
  return !!element && (element.tagName === "INPUT" || element.tagName === "TEXTAREA" || element.isContentEditable);
}

export function usePerformanceMode(model: DocumentModel, linkedGroup: (ids: readonly string[]) => string[]) {
  const viewer = useViewer();
  // The window's own view of the performance state until the session store takes it.
  const [selection, setSelection] = useState<string[] | null>(null);
  const [standby, setStandby] = useState<Record<string, StandbyState> | null>(null);
  const [lastSkipped, setLastSkipped] = useState<string[]>([]);
  const history = useRef<PerformanceStep[]>([]);
  const current = useMemo(
    () => ({ ...model, selection: selection ?? model.selection, standbyStates: { ...model.standbyStates, ...(standby ?? {}) } }),
    [model, selection, standby],
  );
  const latest = useRef(current);
  latest.current = current;
  const performing = model.mode === "performanceMode";

  const goState = useCallback(
    (): GoState => ({
      cues: latest.current.cues,
      selection: latest.current.selection,
      linkedGroup,
      networkDestinations: latest.current.networkDestinations,
      visibilityOf: (id) => visibilityOf(latest.current, id),
      standbyOf: (id) => standbyOf(latest.current, id),
    }),
    [linkedGroup],
  );

  const follow = useCallback(
    (ids: readonly string[]) => {
      const doc = viewer.document;
      const m = latest.current;
      if (!doc || ids.length === 0 || m.followMode === "manualScrolling") return;
      const byId = new Map(m.cues.map((c) => [c.id, c]));
      const target = byId.get(ids[ids.length - 1]);
      if (!target) return;
      const zoom = viewer.zoom;
      const container = pdfjs.getViewerDomReference(doc);
      if (!container) return;
      if (m.followMode === "pageByPage") {
        if (viewer.currentPage === target.cuePosition.page) return;
        const page = pdfjs.getPageDomReference(doc, target.cuePosition.page);
        if (page) container.scrollTo({ top: page.offsetTop, behavior: "smooth" });
        return;
      }
      const yOf = (id: string) => {
        const cue = byId.get(id);
        return cue ? pdfjs.getViewerYFromPDFYPageOffset(doc, cue.cuePosition.y, cue.cuePosition.page, zoom) : null;
      };
      const targetY = yOf(target.id);
      if (targetY === null) return;
      const companionYs = ids.slice(0, -1).map(yOf).filter((y): y is number => y !== null);
      const top = followScrollTop({ mode: m.followMode, position: m.followPosition, targetY, companionYs, scrollTop: container.scrollTop, viewHeight: container.clientHeight });
      if (top !== null) container.scrollTo({ top, behavior: "smooth" });
    },
    [viewer],
  );

  const applySelection = useCallback(
    (ids: string[]) => {
      setSelection(ids);
      follow(ids);
    },
    [follow],
  );

  const actions = useMemo<GoActions>(
    () => ({
      startTimer: () => undefined,
      stopTimer: () => undefined,
      resetTimer: () => undefined,
      timerValue: (timerId) => {
        const runtime = latest.current.timerRuntimes[timerId];
        if (!runtime || (!runtime.running && !runtime.stashedTime)) return null;
        return timerShownValue(latest.current.timers.find((t) => t.id === timerId), runtime, Date.now());
      },
      setExtensionDisplayTime: () => undefined,
      sendOsc: (oscString, ip, port) => void appInvoke("send_osc_command", { args: { oscString, ip, port } }),
      completeAndSelect: (fired, next) => {
        history.current.push({ fired: [...fired], before: { selection: [...latest.current.selection], standby: { ...(standby ?? {}) } } });
        setStandby((old) => ({ ...(old ?? {}), ...Object.fromEntries(fired.map((id) => [id, "complete" as const])) }));
        setSelection([...next]);
      },
      now: () => Date.now(),
    }),
    [standby],
  );

  const runGo = useCallback(() => {
    const plan = planGo(goState());
    setLastSkipped(plan.effects.flatMap((e) => (e.kind === "oscSkipped" ? [e.reason] : [])));
    runGoEffects(plan, actions);
    if (plan.next) follow(plan.nextGroup.includes(plan.next.id) ? [...plan.nextGroup.filter((id) => id !== plan.next!.id), plan.next.id] : [plan.next.id]);
  }, [goState, actions, follow]);
  const goOnce = useMemo(() => oncePerFrame(() => runGoRef.current()), []);
  const runGoRef = useRef(runGo);
  runGoRef.current = runGo;

  const back = useCallback(() => {
    const step = history.current.pop();
    if (!step) return;
    setStandby({ ...step.before.standby, ...Object.fromEntries(step.fired.map((id) => [id, "ready" as const])) });
    applySelection(step.fired);
  }, [applySelection]);

  const onKey = useCallback(
    (event: KeyboardEvent) => {
      if (!performing || isEditable(event.target)) return;
      const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
      const modified = event.ctrlKey || event.metaKey || event.altKey;
      if (event.repeat && REPEAT_SWALLOWED.has(key) && !(key.length === 1 && key !== " " && modified)) {
        event.preventDefault();
        return;
      }
      const state = { ...goState(), linkedGroup };
      let handled = true;
      if (key === " " && !event.shiftKey) goOnce();
      else if ((key === " " && event.shiftKey) || (key === "b" && !modified)) back();
      else if (key === "ArrowDown" && event.shiftKey) {
        const id = extendOrShrink(state, true);
        if (id) applySelection(state.selection.includes(id) ? state.selection.filter((x) => x !== id) : [...state.selection, id]);
      } else if (key === "ArrowUp" && event.shiftKey) {
        const id = extendOrShrink(state, false);
        if (id) applySelection(state.selection.includes(id) ? state.selection.filter((x) => x !== id) : [...state.selection, id]);
      } else if (key === "ArrowDown") {
        const ids = selectNext(state);
        if (ids) applySelection(ids);
      } else if (key === "ArrowUp") {
        const ids = selectPrevious(state);
        if (ids) applySelection(ids);
      } else if (key === "ArrowLeft")
        setStandby((old) => ({ ...(old ?? {}), ...Object.fromEntries(state.selection.map((id) => [id, "ready" as const])) }));
      else if (key === "g" && !modified && state.selection.length > 0) follow(state.selection);
      else if (key === "Escape") {
        setSelection([]);
        pdfjs.changeAnnotationEditorMode(viewer);
      } else handled = false;
      if (handled) event.preventDefault();
    },
    [performing, goState, linkedGroup, goOnce, back, applySelection, follow, viewer],
  );

  useEffect(() => {
    const targets: (Window | Document)[] = [window];
    if (viewer.document) targets.push(viewer.document);
    for (const t of targets) t.addEventListener("keydown", onKey as EventListener, true);
    return () => {
      for (const t of targets) t.removeEventListener("keydown", onKey as EventListener, true);
    };
  }, [onKey, viewer.document]);

  // Entering performance mode follows the current selection.
  useEffect(() => {
    if (performing && viewer.ready) follow(latest.current.selection);
  }, [performing, viewer.ready, follow]);

  const selectCue = useCallback(
    (cueId: string, additive: boolean) => {
      if (!performing) return;
      const now = latest.current.selection;
      applySelection(additive ? (now.includes(cueId) ? now.filter((x) => x !== cueId) : [...now, cueId]) : linkedGroup([cueId]));
    },
    [performing, applySelection, linkedGroup],
  );

  return { model: current, go: goOnce, back, selectCue, lastSkipped };
}
