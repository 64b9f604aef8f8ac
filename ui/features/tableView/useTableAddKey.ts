// The add keys (the native "AddCue" event) while the table is shown: in edit mode, a cue of a
// shown category goes after the row under the pointer (the start above the rows, the end below
// them); with the pointer away from the window, after the first row in view.
import { useCallback } from "react";
import { appEmitTo, currentWindowLabel } from "../../foundation/appInvoke";
import { useLastPointer } from "../cueEditing/useLastPointer";
import { showSelectors, userSettingsSelectors } from "../show/selectors";
import { useTableAdd } from "./DocumentTableLayer";
import { firstVisibleRowId, tableKeyTargetUnder } from "./tableDrop";

export function useTableAddKey(): (categoryId: string) => string | null {
  const pointer = useLastPointer(document);
  const add = useTableAdd(useCallback((message: string) => void appEmitTo(currentWindowLabel(), "Message", message), []));
  return useCallback(
    (categoryId: string) => {
      if (userSettingsSelectors.showViewMode() !== "editMode" || showSelectors.cueCategoryById(categoryId)?.visible !== true) return null;
      const at = pointer.current;
      const underPointer = at && tableKeyTargetUnder(at.x, at.y);
      const row = underPointer ? null : firstVisibleRowId();
      return add(categoryId, underPointer ?? (row ? { position: "after", cueId: row } : { position: "end", cueId: null }));
    },
    [add],
  );
}
