// The window's interaction mode follows the viewer's annotation editor: a tool chosen in the
// viewer puts the window in annotation mode, and whatever takes that mode away (an arrow end's
// move, a dialog, a press outside the script, Escape) switches the tool off. A tool chosen while
// a dialog is open is switched off at once.
import { uiActions, type UiStore } from "../../uiStore/uiStore";

export interface AnnotationEditorSource {
  /** The viewer's editor mode now: above 0 while a tool is chosen. */
  editorMode(): number;
  /** Tells the listener every mode the viewer's editor takes; answers the unsubscribe. */
  onModeChange(listener: (mode: number) => void): () => void;
  switchOff(): void;
}

export function followAnnotationEditor(source: AnnotationEditorSource, store: UiStore): () => void {
  const take = (mode: number) => {
    store.dispatch(uiActions.setPdfAnnotationModeActive(mode > 0));
    if (mode > 0 && store.getState().window.pdfInteractionMode !== "pdfAnnotation") source.switchOff();
  };
  const stopListening = source.onModeChange(take);
  let was = store.getState().window.pdfInteractionMode;
  const unsubscribe = store.subscribe(() => {
    const now = store.getState().window.pdfInteractionMode;
    const left = was === "pdfAnnotation" && now !== "pdfAnnotation";
    was = now;
    if (left && source.editorMode() > 0) source.switchOff();
  });
  if (source.editorMode() > 0) take(source.editorMode());
  return () => {
    stopListening();
    unsubscribe();
  };
}
