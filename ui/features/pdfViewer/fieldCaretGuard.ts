// The viewer's text layers follow the document's selection: at every "selectionchange" each
// rendered page's text layer puts its selection end back in place, a change of every text layer
// that the page then lays out and paints again (and WebKit tells its accessibility tree about).
// A caret that moves in a text field of the frame, as at every key typed into a cue's notes,
// changes the document's selection too, but no text layer's. The first change after a field took
// the focus still reaches the text layers (it ends a selection of the script); the ones after it,
// while the focus stays in that field, do not.
import { isTypingTarget } from "../../foundation/textFields";

export function keepFieldCaretsFromTextLayers(win: Window): () => void {
  let passedFor: Element | null = null;
  const onChange = (event: Event) => {
    const focused = win.document.activeElement;
    if (!focused || !isTypingTarget(focused)) {
      passedFor = null;
      return;
    }
    if (focused === passedFor) event.stopImmediatePropagation();
    else passedFor = focused;
  };
  // Heard on the window before any listener of the document or of the field's ancestors.
  win.addEventListener("selectionchange", onChange, true);
  return () => win.removeEventListener("selectionchange", onChange, true);
}
