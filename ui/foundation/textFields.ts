// Whether a key press's target or a focused element is a field text is typed into: a text area or
// an input that holds text (not a checkbox, radio, button, range, colour or file input).
const NOT_TEXT = new Set(["checkbox", "radio", "button", "submit", "reset", "range", "color", "file", "image"]);

export function isTextField(target: EventTarget | null | undefined): target is HTMLInputElement | HTMLTextAreaElement {
  const element = target as Element | null | undefined;
  if (element?.tagName === "TEXTAREA") return true;
  return element?.tagName === "INPUT" && !NOT_TEXT.has((element as HTMLInputElement).type);
}

// Whether keys pressed at `target` are typed into it, so that the window's own keys leave them
// alone: a text field, anything editable, or an element that says it is a text box. A checkbox
// with the focus (a cue just ticked) types nothing, so Delete there still deletes.
export function isTypingTarget(target: EventTarget | null | undefined): boolean {
  if (isTextField(target)) return true;
  const element = target as HTMLElement | null | undefined;
  return !!element && (element.isContentEditable === true || (typeof element.getAttribute === "function" && element.getAttribute("role") === "textbox"));
}
