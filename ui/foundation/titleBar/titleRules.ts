// The rules of the page-drawn title bar that do not need a screen: the title's suffix and
// which presses inside the title band start a window drag.
//
// Two departures, both for the shell this program runs in:
// - The suffix " - unsaved" counts as well as " - Unsaved": the core titles a show never saved
//   " - unsaved", and its title would otherwise show that text run into the name, not apart.
// - The page starts the drag of every single primary press in the band that is not on a
//   control, drag regions included: the window shell has no drag-region handling of its own, so
//   leaving those presses to it (as a shell that drags its regions itself would) left the bar's
//   own surface the one place the window could not be dragged from.

// The core titles a show never saved " - unsaved" and one with unsaved edits " - edited"; the
// capitalised form is taken too, so a title from either spelling shows its suffix apart.
const SUFFIXES = [" - unsaved", " - Unsaved", " - edited"] as const;

export function titleParts(title: string): { base: string; suffix: string | null } {
  for (const suffix of SUFFIXES) {
    if (title.endsWith(suffix)) return { base: title.slice(0, title.length - suffix.length), suffix };
  }
  return { base: title, suffix: null };
}

// The attribute that marks an element as part of a title bar's drag region.
export const DRAG_REGION_ATTRIBUTE = "data-wrenfold-drag-region";

const INTERACTIVE_TAGS = new Set(["A", "BUTTON", "INPUT", "SELECT", "TEXTAREA", "LABEL", "SUMMARY"]);
const INTERACTIVE_ROLES = new Set(["button", "link", "menuitem", "tab", "checkbox", "radio", "switch", "option"]);

function isInteractive(element: Element): boolean {
  if (INTERACTIVE_TAGS.has(element.tagName.toUpperCase())) return true;
  const editable = element.getAttribute("contenteditable");
  if (editable !== null && editable !== "false") return true;
  const tabIndex = element.getAttribute("tabindex");
  if (tabIndex !== null && tabIndex !== "-1") return true;
  const role = element.getAttribute("role");
  return role !== null && INTERACTIVE_ROLES.has(role);
}

// Whether an event's element path (innermost first) lies in a drag region.
export function qualifiesAsDragRegion(path: ReadonlyArray<unknown>): boolean {
  let innermost = true;
  for (const node of path) {
    if (!(node instanceof Element)) continue;
    const marker = node.getAttribute(DRAG_REGION_ATTRIBUTE);
    if (marker !== null) {
      if (marker === "false") return false;
      if (marker === "deep") return true;
      return innermost;  // "" or "true": only the element itself
    }
    if (isInteractive(node)) return false;
    innermost = false;
  }
  return false;
}

// Presses on these never start a drag, wherever they sit in the band.
export const DRAG_EXCLUSION_SELECTOR = [
  "button", "input", "textarea", "select", "option", "a", "label", "[contenteditable='true']",
  "[role='button']", "[role='menu']", "[role='menuitem']", "[role='menuitemcheckbox']",
  "[role='menuitemradio']", "[role='listbox']", "[role='option']", "[role='dialog']",
  "[role='alertdialog']", ".MuiPaper-root",
].join(", ");

export interface BandPress {
  button: number;
  detail: number;
  clientY: number;
  target: EventTarget | null;
}

// The window has no drag-region handling of its own, so the page starts every drag: a single
// primary press inside the band on anything that is not a control.
export function startsWindowDrag(press: BandPress, height: number): boolean {
  if (press.button !== 0 || press.detail >= 2 || press.clientY > height) return false;
  const target = press.target;
  return !(target instanceof Element && target.closest(DRAG_EXCLUSION_SELECTOR) !== null);
}

// A second click on a drag region is the bar's double click, not a second maximise toggle.
export function isSecondClickOnDragRegion(press: BandPress, path: ReadonlyArray<unknown>, height: number): boolean {
  return press.button === 0 && press.detail === 2 && press.clientY <= height && qualifiesAsDragRegion(path);
}
