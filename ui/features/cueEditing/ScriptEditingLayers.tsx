// Everything edit mode adds to the script in the viewer's frame: the add entry points, dragging
// cues, moving arrow ends, the destination marks, dragging highlight boxes and the hover border.
import { memo, useCallback } from "react";
import type { DocumentModel } from "../documentWindow/documentModel";
import { categoryOf } from "../documentWindow/documentModel";
import { ArrowMoveLayer, HoverBorderStyle } from "./ArrowMoveLayer";
import { CueDragLayer } from "./CueDragLayer";
import { DestinationMarks } from "./DestinationMarks";
import { HighlightBoxDrag } from "./HighlightBoxDrag";
import { useScriptAdd } from "./useScriptAdd";

// Memoised: they read the show and the mode, which a Go leaves alone.
export const ScriptEditingLayers = memo(function ScriptEditingLayers({ model, tableShown, linkedGroup }: { model: DocumentModel; tableShown: boolean; linkedGroup(ids: readonly string[]): string[] }) {
  const isHidden = useCallback((categoryId: string) => !categoryOf(model, categoryId).visible, [model]);
  useScriptAdd(tableShown || model.mode !== "editMode", isHidden);
  return (
    <>
      <HoverBorderStyle />
      <CueDragLayer model={model} linkedGroup={linkedGroup} />
      <ArrowMoveLayer model={model} />
      <DestinationMarks model={model} />
      <HighlightBoxDrag editing={model.mode === "editMode"} />
    </>
  );
});
