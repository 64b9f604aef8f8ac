// Performance mode in the document window: Go and Back (buttons and keys), the selection moves
// and following the selection through the script.
//
// Two limits on the keys, each a repair: no key runs the show while a dialog is open (Space on the
// dialog's focused button, or Enter in its field, would otherwise also fire a Go behind it); and
// in the viewer Ctrl or Cmd with C, X or V is not swallowed with the viewer's other keys, so that
// the edit selection's cues are copied and cut from performance mode as from edit mode.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useStore } from "react-redux";
import { selectionAfterClick, type ClickModifiers } from "../../cueEditing/clickSelection";
import type { CueExtension } from "../../cues/cueTypes";
import type { FollowMode } from "../showTypes";
import { useShowSelector } from "../../show/hooks";
import { userSettingsSelectors } from "../../show/selectors";
import { showActions } from "../../show/showActions";
import { standbyActions } from "../../show/sessionActions";
import { getShowState } from "../../show/stores";
import { goToRowScrollTop } from "../../tableView/tableFollow";
import { uiActions, useAppDispatch, type UiStore } from "../../uiStore/uiStore";
import type { DocumentModel } from "../documentModel";
import { documentModelNow } from "../modelNow";
import { useViewer } from "../viewer/ViewerContext";
import { pdfjs } from "../viewer/pdfjsAdapter";
import { followScrollTop } from "./follow";
import type { GoState } from "./go";
import { backInThisWindow, createGoActions, goStateNow, setPerformanceSelection } from "./goActions";
import { rehearseGosOnce } from "./goRehearsal";
import { planCircle, planFlag, planStrikethrough, type KeyState } from "./destinationKeys";
import { extendOrShrink, selectNext, selectPrevious } from "./selectionMoves";
import { createShowCaller, nextTask } from "./showCalling";
import { isTypingTarget } from "../../../foundation/textFields";

export { PERFORMANCE_EXECUTE_ORIGIN } from "./goActions";

const REPEAT_SWALLOWED = new Set([" ", "b", "ArrowUp", "ArrowDown", "ArrowLeft", "f", "c", "x", "g"]);
// The letters whose keys act only without Ctrl, Cmd or Alt (b is Back with any of them).
const PLAIN_LETTERS = new Set(["f", "c", "x", "g"]);
const CLIPBOARD_KEYS = new Set(["c", "x", "v"]);


// A key pressed inside a dialog belongs to the dialog (Space presses its focused button).
function isInDialog(target: EventTarget | null): boolean {
  const element = target as Element | null;
  return typeof element?.closest === "function" && element.closest("[role=dialog]") !== null;
}

const keyStateOf = (state: GoState): KeyState => ({ cues: state.cues, selection: state.selection, categories: [...documentModelNow().categories.values()] });

// Flags the first selected cue of a visible category (unless it is flagged); answers its id.
function flagFirstSelected(state: KeyState): string | null {
  const plan = planFlag(state);
  if (plan?.setFlag) showActions.setCueExtensionData(plan.cueId, { flag: { flagged: true, note: null } } as CueExtension);
  return plan?.cueId ?? null;
}

function circleSelected(state: KeyState): void {
  const plan = planCircle(state);
  for (const id of plan?.ids ?? []) showActions.updateCueDestinationShape(id, plan!.shape);
}

function strikeSelected(state: KeyState): void {
  const plan = planStrikethrough(state);
  for (const id of plan?.ids ?? []) showActions.updateCueDestinationStrikethrough(id, plan!.strike);
}

// Keys that act in performance mode; inside the viewer every other key without Ctrl or Cmd is
// swallowed, so that the PDF viewer's own shortcuts do not act.
const PERFORMANCE_KEYS = new Set([" ", "b", "ArrowUp", "ArrowDown", "ArrowLeft", "f", "c", "x", "g", "Escape"]);

export function usePerformanceMode(model: DocumentModel) {
  const viewer = useViewer();
  const viewerNow = useRef(viewer);
  viewerNow.current = viewer;
  const dispatch = useAppDispatch();
  const uiStore = useStore() as UiStore;
  const [lastSkipped, setLastSkipped] = useState<string[]>([]);
  const performing = model.mode === "performanceMode";

  const caller = useMemo(
    () =>
      createShowCaller({
        read: goStateNow,
        actions: createGoActions(),
        select: setPerformanceSelection,
        back: backInThisWindow,
        defer: nextTask,
        carriedOut: (plan) => {
          const skipped = plan.effects.flatMap((e) => (e.kind === "oscSkipped" ? [e.reason] : []));
          setLastSkipped((old) => (old.length === skipped.length && old.every((reason, i) => reason === skipped[i]) ? old : skipped));
        },
      }),
    [],
  );
  // A Go still being applied when the window goes is finished first.
  useEffect(() => caller.settle, [caller]);

  const follow = useCallback((ids: readonly string[], mode?: FollowMode) => {
    const viewer = viewerNow.current;
    const doc = viewer.document;
    const now = documentModelNow();
    const followMode = mode ?? now.followMode;
    if (!doc || ids.length === 0 || followMode === "manualScrolling") return;
    const byId = new Map(now.cues.map((c) => [c.id, c]));
    const target = byId.get(ids[ids.length - 1]);
    if (!target) return;
    const zoom = viewer.zoom;
    const container = pdfjs.getViewerDomReference(doc);
    if (!container) return;
    if (followMode === "pageByPage") {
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
    const top = followScrollTop({ mode: followMode, position: now.followPosition, targetY, companionYs, scrollTop: container.scrollTop, viewHeight: container.clientHeight });
    if (top !== null) container.scrollTo({ top, behavior: "smooth" });
  }, []);

  // The script follows the selection whenever it changes, whoever changed it (this window, the
  // widgets window, OSC, a collaborator), and when the follow settings or the mode change.
  const selectionKey = model.selection.join(",");
  const scriptShown = useShowSelector(useCallback((state) => userSettingsSelectors.currentWindow(state) !== "table", []));
  useEffect(() => {
    if (performing && viewer.ready && scriptShown) follow(documentModelNow().selection);
  }, [performing, viewer.ready, scriptShown, selectionKey, model.followMode, model.followPosition, follow]);

  useEffect(() => {
    if (performing && viewer.ready) rehearseGosOnce(goStateNow);
  }, [performing, viewer.ready]);

  // Go to the selection: the script as "alwaysFollow" would scroll it, or the table's row.
  const goToSelection = useCallback(
    (selection: readonly string[]) => {
      if (userSettingsSelectors.currentWindow(getShowState()) !== "table") return follow(selection, "alwaysFollow");
      const view = document.getElementById("TableViewScrollView");
      const now = documentModelNow();
      const rows = now.cues.filter((c) => now.categories.get(c.cueCategory)?.visible !== false);
      const index = rows.findIndex((c) => c.id === selection[selection.length - 1]);
      if (!view || index < 0) return;
      view.scrollTo({ top: goToRowScrollTop(index, now.followPosition, view.clientHeight), behavior: "smooth" });
    },
    [follow],
  );

  const onKey = useCallback(
    (event: KeyboardEvent) => {
      if (documentModelNow().mode !== "performanceMode" || isTypingTarget(event.target)) return;
      // While a dialog is open the show is not run from behind it.
      if (uiStore.getState().window.currentFullscreenModal !== "none" || isInDialog(event.target)) return;
      const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
      const modified = event.ctrlKey || event.metaKey || event.altKey;
      const inViewer = event.currentTarget !== window;
      if ((event.ctrlKey || event.metaKey) && CLIPBOARD_KEYS.has(key)) return;
      // A held key's repeats are swallowed; the plain letters' only without Ctrl, Cmd or Alt.
      if (event.repeat && REPEAT_SWALLOWED.has(key) && !(PLAIN_LETTERS.has(key) && modified)) {
        event.preventDefault();
        return;
      }
      // Go first: nothing that can wait runs before its messages are sent.
      if (key === " " && !event.shiftKey) {
        event.preventDefault();
        caller.go();
        return;
      }
      if (!PERFORMANCE_KEYS.has(key)) {
        if (inViewer) {
          event.preventDefault();
          event.stopPropagation();
        }
        return;
      }
      const state = caller.stateNow();
      let handled = true;
      if ((key === " " && event.shiftKey) || key === "b") caller.back();
      else if (key === "ArrowDown" && event.shiftKey) {
        const id = extendOrShrink(state, true);
        if (id) setPerformanceSelection(state.selection.includes(id) ? state.selection.filter((x) => x !== id) : [...state.selection, id]);
      } else if (key === "ArrowUp" && event.shiftKey) {
        const id = extendOrShrink(state, false);
        if (id) setPerformanceSelection(state.selection.includes(id) ? state.selection.filter((x) => x !== id) : [...state.selection, id]);
      } else if (key === "ArrowDown") {
        const ids = selectNext(state);
        if (ids) setPerformanceSelection(ids);
      } else if (key === "ArrowUp") {
        const ids = selectPrevious(state);
        if (ids) setPerformanceSelection(ids);
      } else if (key === "ArrowLeft") standbyActions.setCueStandbyState([...state.selection], "ready");
      else if (key === "f" && !modified) {
        const flagged = flagFirstSelected(keyStateOf(state));
        if (flagged) dispatch(uiActions.setFlagPopoverTrigger(flagged));
      } else if (key === "c" && !modified && !event.shiftKey) circleSelected(keyStateOf(state));
      else if (key === "x" && !modified && !event.shiftKey) strikeSelected(keyStateOf(state));
      else if (key === "g" && !modified && !event.shiftKey && state.selection.length > 0) goToSelection(state.selection);
      else if (key === "Escape") {
        setPerformanceSelection([]);
        pdfjs.changeAnnotationEditorMode(viewerNow.current);
      } else handled = false;
      if (handled || inViewer) event.preventDefault();
      if (inViewer) event.stopPropagation();
    },
    [caller, uiStore, dispatch, goToSelection],
  );

  useEffect(() => {
    const targets: (Window | Document)[] = [window];
    if (viewer.document) targets.push(viewer.document);
    for (const t of targets) t.addEventListener("keydown", onKey as EventListener, true);
    return () => {
      for (const t of targets) t.removeEventListener("keydown", onKey as EventListener, true);
    };
  }, [onKey, viewer.document]);

  // A click on a cue selects by the click rule: a plain click selects only that cue.
  const selectCue = useCallback(
    (cueId: string, keys: ClickModifiers) => {
      if (documentModelNow().mode !== "performanceMode") return;
      const state = caller.stateNow();
      setPerformanceSelection(selectionAfterClick(state.selection, state.cues.map((c) => c.id), cueId, keys));
    },
    [caller],
  );

  return useMemo(
    () => ({ go: caller.go, goCue: caller.goCue, back: caller.back, settle: caller.settle, selectCue, lastSkipped }),
    [caller, selectCue, lastSkipped],
  );
}
