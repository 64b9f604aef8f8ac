// A cue's warning popover, opened from the app bar's warnings list: the texts of the cue's
// active warnings while it is open. It closes when they are gone, at a press elsewhere (in the
// page or the script) and at Escape.
import { useEffect, useMemo } from "react";
import { shallowEqual, useSelector, useStore } from "react-redux";
import type { CueState, WarningType } from "../../cues/cueTypes";
import { warningText } from "../../cueEditing/warningTexts";
import { listenAll } from "../../cueEditing/listenAll";
import { getShowState } from "../../show/stores";
import { uiActions, type UiState, type UiStore } from "../../uiStore/uiStore";
import type { CueWarnings } from "../../warnings/warningTypes";

export const WARNING_POPOVER_ATTRIBUTE = "data-warning-popover";
const NONE: WarningType[] = [];

export function activeWarningTypes(warnings: CueWarnings, cueId: string): WarningType[] {
  return Object.values(warnings).filter((w) => w.cueId === cueId && !w.ignored).map((w) => w.warningType);
}

const triggerOf = (state: UiState) => (typeof state.window.warningPopoverTrigger === "string" ? state.window.warningPopoverTrigger : null);

/**
 * The cue whose popover is open and its lines, or null. `cues`: the show's, in cue order;
 * `viewerDocument`: presses there count too.
 */
export function useWarningPopover(cues: readonly CueState[], viewerDocument: Document | null): { cueId: string; lines: readonly string[] } | null {
  const store = useStore() as UiStore;
  const cueId = useSelector(triggerOf);
  const types = useSelector((state: UiState) => (cueId ? activeWarningTypes(state.file.warnings, cueId) : NONE), shallowEqual);
  const popover = useMemo(() => {
    if (!cueId) return null;
    const state = getShowState();
    const cue = cues.find((c) => c.id === cueId);
    const context = { cues, cueCategories: state.cueCategories, independentNumbers: state.settings.independantNumbersForCueCategories, timers: state.settings.timers, cueScale: state.settings.cueScale || 1 };
    return { cueId, lines: cue ? types.map((type) => warningText(type, cue, context)) : [] };
  }, [cueId, types, cues]);

  const gone = popover !== null && popover.lines.length === 0;
  useEffect(() => {
    if (gone) store.dispatch(uiActions.setWarningPopoverTrigger(null));
  }, [gone, store]);

  useEffect(() => {
    if (!cueId) return;
    const close = () => {
      if (triggerOf(store.getState()) === cueId) store.dispatch(uiActions.setWarningPopoverTrigger(null));
    };
    const onPress = (event: Event) => {
      // The popover over the script is of the viewer frame's realm: known by `closest`, not by
      // `instanceof Element`.
      const target = event.target as Element | null;
      if (!(typeof target?.closest === "function" && target.closest(`[${WARNING_POPOVER_ATTRIBUTE}]`))) close();
    };
    const onKey = (event: KeyboardEvent) => event.key === "Escape" && close();
    return listenAll(viewerDocument ? [document, viewerDocument] : [document], { pointerdown: onPress, keydown: onKey }, true);
  }, [cueId, viewerDocument, store]);
  return popover;
}
