// Whether a key press's target or a focused element is a field text is typed into: a text area or
// an input that holds text (not a checkbox, radio, button, range, colour or file input).
const NOT_TEXT = new Set(["checkbox", "radio", "button", "submit", "reset", "range", "color", "file", "image"]);

export function isTextField(target: EventTarget | null | undefined): target is HTMLInputElement | HTMLTextAreaElement {
  const element = target as Element | null | undefined;
  if (element?.tagName === "TEXTAREA") return true;
  return element?.tagName === "INPUT" && !NOT_TEXT.has((element as HTMLInputElement).type);
}
