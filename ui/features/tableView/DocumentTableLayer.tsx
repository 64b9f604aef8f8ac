// The table over the script when the user's current window is "table"; the viewer stays loaded
// beneath it so that its page geometry remains at hand, but hidden: a hidden frame keeps its
// layout and is neither painted nor run through the browser's frame updates, so the script's
// pages and cue layers cost nothing while the table scrolls.
import { IconButton, Tooltip } from "@mui/material";
import TableRowsIcon from "@mui/icons-material/TableRows";
import ArticleIcon from "@mui/icons-material/Article";
import { memo, useCallback, useEffect, useLayoutEffect } from "react";
import { expandedCues } from "../cueEditing/expandedEditor/expandedRegistry";
import type { DocumentModel } from "../documentWindow/documentModel";
import { useShowSelector } from "../show/hooks";
import { userSettingsSelectors } from "../show/selectors";
import { editSelectionActions } from "../show/sessionActions";
import { setPerformanceSelection } from "../documentWindow/performance/goActions";
import { userSettingsActions } from "../show/userSettingsActions";
import { ScriptCueEditing } from "../cueEditing/CueEditingLayer";
import { TableView } from "./TableView";
import { addCueInTable, viewerPageGeometry } from "./tableAdd";
import type { TableTarget } from "./tablePlacement";
import { useViewer } from "../documentWindow/viewer/ViewerContext";
import { useAppDispatch } from "../uiStore/uiStore";
import { scrollScriptToCue } from "../appBar/goToCue";

export function useCurrentWindow(): "pdf" | "table" {
  return useShowSelector(useCallback((state) => (userSettingsSelectors.currentWindow(state) === "table" ? "table" : "pdf"), []));
}

export function ViewSwitchButton() {
  const current = useCurrentWindow();
  const label = current === "table" ? "Switch to PDF View" : "Switch to Table View";
  return (
    <Tooltip title={label}>
      <IconButton id="ViewSwitchButton" aria-label={label} onClick={() => userSettingsActions.setCurrentWindow(current === "table" ? "pdf" : "table")}>
        {current === "table" ? <ArticleIcon /> : <TableRowsIcon />}
      </IconButton>
    </Tooltip>
  );
}

/** Hides the viewer's frame while `hidden` holds. */
function useViewerHidden(frameWindow: Window | null, hidden: boolean) {
  useLayoutEffect(() => {
    const frame = frameWindow?.frameElement as HTMLElement | null | undefined;
    if (!hidden || !frame) return;
    const before = frame.style.visibility;
    frame.style.visibility = "hidden";
    return () => {
      frame.style.visibility = before;
    };
  }, [frameWindow, hidden]);
}

// Memoised: while the table is not shown the window gives it a model that a Go leaves alone.
// `editingModel`: the one the editing layer reads (the show's part, the mode, the edit selection).
export const DocumentTableLayer = memo(function DocumentTableLayer({ model, editingModel, onGoCue, settleGo }: { model: DocumentModel; editingModel: DocumentModel; onGoCue(cueId: string): void; settleGo?(): void }) {
  const current = useCurrentWindow();
  const editing = model.mode === "editMode";
  // Leaving edit mode collapses every expanded cue.
  useEffect(() => {
    if (!editing) expandedCues.collapseAll();
  }, [editing]);
  // A click selects by the click rule: exactly the cues it names (a plain click one cue).
  const select = useCallback((ids: string[]) => (editing ? editSelectionActions.setSelectedCues(ids) : setPerformanceSelection(ids)), [editing]);
  const viewer = useViewer();
  useViewerHidden(viewer.window, current === "table");
  // Go To: the script, scrolled to the cue (the viewer stayed loaded under the table).
  const goTo = useCallback(
    (cueId: string) => {
      const cue = model.cues.find((c) => c.id === cueId);
      userSettingsActions.setCurrentWindow("pdf");
      if (cue) requestAnimationFrame(() => scrollScriptToCue(viewer, viewer.zoom, cue));
    },
    [model.cues, viewer],
  );
  return (
    <>
      <ScriptCueEditing model={editingModel} tableShown={current === "table"} />
      {current === "table" && (
        <TableView
          cues={model.cues}
          categories={model.categories}
          mode={model.mode}
          selection={model.selection}
          onSelect={select}
          onGo={onGoCue}
          settleGo={settleGo}
          onGoTo={goTo}
          standbyStates={model.standbyStates}
          followMode={model.followMode}
          followPosition={model.followPosition}
        />
      )}
    </>
  );
});

/** Adds a cue from the table at a row (or the start or end), as the add-cue entry points ask. */
export function useTableAdd(notify: (message: string) => void) {
  const viewer = useViewer();
  const dispatch = useAppDispatch();
  return useCallback(
    (categoryId: string, target: TableTarget | null) => addCueInTable(categoryId, target, viewerPageGeometry(viewer), viewer.zoom, dispatch, notify),
    [viewer, dispatch, notify],
  );
}
