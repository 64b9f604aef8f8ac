// Performance mode in the document window: Go and Back (buttons and keys), the selection moves
// and following the selection through the script.
import { selectionAfterClick, type ClickModifiers } from "../../cueEditing/clickSelection";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { CueExtension } from "../../cues/cueTypes";
import type { FollowMode } from "../showTypes";
import { showActions } from "../../show/showActions";
import { standbyActions } from "../../show/sessionActions";
import type { DocumentModel } from "../documentModel";
import { useViewer } from "../viewer/ViewerContext";
import { pdfjs } from "../viewer/pdfjsAdapter";
import { followScrollTop } from "./follow";
import { completePlan, oncePerFrame, planFire, runGoFollowUp, sendGoOsc, stateAfterGo, type GoPlan, type GoState } from "./go";
import { backInThisWindow, createGoActions, goStateOf, setPerformanceSelection } from "./goActions";
import { rehearseGosOnce } from "./goRehearsal";
import { planCircle, planFlag, planStrikethrough, type KeyState } from "./destinationKeys";
import { extendOrShrink, selectNext, selectPrevious } from "./selectionMoves";
import { useAppSelector } from "../../uiStore/uiStore";

export { PERFORMANCE_EXECUTE_ORIGIN } from "./goActions";

const REPEAT_SWALLOWED = new Set([" ", "b", "ArrowUp", "ArrowDown", "ArrowLeft", "f", "c", "x", "g"]);

function isEditable(target: EventTarget | null): boolean {
  const element = target as HTMLElement | null;
  return !!element && (element.tagName === "INPUT" || element.tagName === "TEXTAREA" || element.isContentEditable);
}

// A key pressed inside a dialog belongs to the dialog (Space presses its focused button).
function isInDialog(target: EventTarget | null): boolean {
  const element = target as Element | null;
  return typeof element?.closest === "function" && element.closest("[role=dialog]") !== null;
}

// Runs `task` as a task of its own, after the current event and its rendering.
function nextTask(task: () => void): void {
  const channel = new MessageChannel();
  channel.port1.onmessage = () => {
    channel.port1.close();
    task();
  };
  channel.port2.postMessage(null);
}

function flagFirstSelected(state: KeyState): void {
  const plan = planFlag(state);
  if (plan?.setFlag) showActions.setCueExtensionData(plan.cueId, { flag: { flagged: true, note: null } } as CueExtension);
}

function circleSelected(state: KeyState): void {
  const plan = planCircle(state);
  for (const id of plan?.ids ?? []) showActions.updateCueDestinationShape(id, plan!.shape);
}

function strikeSelected(state: KeyState): void {
  const plan = planStrikethrough(state);
  for (const id of plan?.ids ?? []) showActions.updateCueDestinationStrikethrough(id, plan!.strike);
}

export function usePerformanceMode(model: DocumentModel, linkedGroup: (ids: readonly string[]) => string[]) {
  const viewer = useViewer();
  const [lastSkipped, setLastSkipped] = useState<string[]>([]);
  const latest = useRef(model);
  latest.current = model;
  const performing = model.mode === "performanceMode";
  // While a dialog is open the show is not run from behind it.
  const modalOpen = useAppSelector((s) => s.window.currentFullscreenModal !== "none");

  // A Go sends its OSC messages in its key event and does the rest (the other extensions, the
  // session change, and with it the rendering and following) in a task of its own. Whatever
  // comes before that task runs it first, and until the window has rendered its outcome,
  // reads the state as that Go left it.
  const pendingGo = useRef<(() => GoPlan) | null>(null);
  const settledGo = useRef<GoPlan | null>(null);
  const settle = useCallback(() => {
    const run = pendingGo.current;
    if (!run) return;
    pendingGo.current = null;
    settledGo.current = run();
    // The session change's rendering is a microtask queued before this one.
    queueMicrotask(() => (settledGo.current = null));
  }, []);
  useEffect(() => settle, [settle]);

  const goState = useCallback((): GoState => {
    settle();
    const state = goStateOf(latest.current, linkedGroup);
    return settledGo.current ? stateAfterGo(state, settledGo.current) : state;
  }, [linkedGroup, settle]);

  const follow = useCallback(
    (ids: readonly string[], mode: FollowMode = latest.current.followMode) => {
      const doc = viewer.document;
      const m = { ...latest.current, followMode: mode };
      if (!doc || ids.length === 0 || m.followMode === "manualScrolling") return;
      const byId = new Map(m.cues.map((c) => [c.id, c]));
      const target = byId.get(ids[ids.length - 1]);
      if (!target) return;
      const zoom = viewer.zoom;
      const container = pdfjs.getViewerDomReference(doc);
      if (!container) return;
      if (m.followMode === "pageByPage") {
        if (viewer.currentPageNow() === target.cuePosition.page) return;
        const page = pdfjs.pageOffsetInViewer(doc, target.cuePosition.page);
        if (page) container.scrollTo({ top: page.top, behavior: "smooth" });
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

  // The script follows the selection whenever it changes, whoever changed it (this window, the
  // widgets window, OSC, a collaborator), and when the follow settings or the mode change.
  const applySelection = useCallback((ids: string[]) => setPerformanceSelection(ids), []);
  const selectionKey = model.selection.join(",");
  useEffect(() => {
    if (performing && viewer.ready) follow(latest.current.selection);
  }, [performing, viewer.ready, selectionKey, model.followMode, model.followPosition, follow]);

  const actions = useMemo(() => createGoActions(() => latest.current), []);
  useEffect(() => {
    if (performing && viewer.ready) rehearseGosOnce(() => goStateOf(latest.current, linkedGroup));
  }, [performing, viewer.ready, linkedGroup]);

  const runGo = useCallback(() => {
    const state = goState();
    const fire = planFire(state);
    sendGoOsc(fire.effects, actions);
    pendingGo.current = () => {
      const plan = completePlan(state, fire);
      runGoFollowUp(plan, actions);
      const skipped = plan.effects.flatMap((e) => (e.kind === "oscSkipped" ? [e.reason] : []));
      setLastSkipped((old) => (old.length === skipped.length && old.every((reason, i) => reason === skipped[i]) ? old : skipped));
      return plan;
    };
    nextTask(settle);
  }, [goState, actions, settle]);
  const goOnce = useMemo(() => oncePerFrame(() => runGoRef.current()), []);
  const runGoRef = useRef(runGo);
  runGoRef.current = runGo;

  const back = useCallback(() => {
    settle();
    backInThisWindow();
  }, [settle]);

  const keyState = useCallback(
    (): KeyState => ({ cues: latest.current.cues, selection: goState().selection, categories: [...latest.current.categories.values()] }),
    [goState],
  );

  const onKey = useCallback(
    (event: KeyboardEvent) => {
      if (!performing || isEditable(event.target)) return;
      if (modalOpen || isInDialog(event.target)) return;
      const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
      const modified = event.ctrlKey || event.metaKey || event.altKey;
      if (event.repeat && REPEAT_SWALLOWED.has(key) && !(key.length === 1 && key !== " " && modified)) {
        event.preventDefault();
        return;
      }
      // Go first: nothing that can wait runs before its messages are sent.
      if (key === " " && !event.shiftKey) {
        goOnce();
        event.preventDefault();
        return;
      }
      const state = { ...goState(), linkedGroup };
      let handled = true;
      if ((key === " " && event.shiftKey) || (key === "b" && !modified)) back();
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
      } else if (key === "ArrowLeft") standbyActions.setCueStandbyState([...state.selection], "ready");
      else if (key === "f" && !modified) flagFirstSelected(keyState());
      else if (key === "c" && !modified && !event.shiftKey) circleSelected(keyState());
      else if (key === "x" && !modified && !event.shiftKey) strikeSelected(keyState());
      else if (key === "g" && !modified && state.selection.length > 0) follow(state.selection, "alwaysFollow");
      else if (key === "Escape") {
        setPerformanceSelection([]);
        pdfjs.changeAnnotationEditorMode(viewer);
      } else handled = false;
      if (handled) event.preventDefault();
    },
    [performing, modalOpen, goState, keyState, linkedGroup, goOnce, back, applySelection, follow, viewer],
  );

  useEffect(() => {
    const targets: (Window | Document)[] = [window];
    if (viewer.document) targets.push(viewer.document);
    for (const t of targets) t.addEventListener("keydown", onKey as EventListener, true);
    return () => {
      for (const t of targets) t.removeEventListener("keydown", onKey as EventListener, true);
    };
  }, [onKey, viewer.document]);


  const selectCue = useCallback(
    (cueId: string, keys: ClickModifiers) => {
      if (!performing) return;
      const now = latest.current;
      const next = selectionAfterClick(goState().selection, now.cues.map((c) => c.id), cueId, keys);
      // A plain click takes the cue's link group with it.
      applySelection(next.length === 1 && next[0] === cueId ? linkedGroup([cueId]) : next);
    },
    [performing, applySelection, linkedGroup, goState],
  );

  return useMemo(() => ({ go: goOnce, back, selectCue, lastSkipped }), [goOnce, back, selectCue, lastSkipped]);
}
