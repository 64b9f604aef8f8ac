// What the script-editing browser tests share: the show they open (the template's first user's
// settings for the default user, in edit mode at zoom 1 over the PDF view, every category
// shown, snapping on, cue scale 1), the frame's element boxes and the native menu's keys.
import { cueRecord } from "./test_bridge.mjs";

export const LX = "00000000-0000-4000-8000-000000000101";
export const SX = "00000000-0000-4000-8000-000000000102";
export const F = 1123 / 842;
export const A4 = [595.28, 841.89];

// The show file's text: `template` (a show file's record) with `cues` over the PDF's bytes;
// `adjust(file, settings)` changes the show file and the default user's settings further.
export function editingShow(template, pdf, cues, adjust = () => undefined) {
  const s = structuredClone(template);
  const file = s.showFile;
  file.cues = cues;
  file.settings.cueScale = 1;
  file.settings.cueDestinationScale = 1;
  const settings = structuredClone(Object.values(file.userSettingsByUsername)[0]);
  Object.assign(settings.viewSettings, { cueCategoryVisibility: {}, zoomLevel: 1, showViewMode: "editMode", currentWindow: "pdf" });
  settings.disableHorizontalSnapping = false;
  settings.disableVerticalSnapping = false;
  adjust(file, settings);
  file.userSettingsByUsername = { __default__: settings };
  file.defaultUsername = null;
  s.pdf = pdf.toString("base64");
  return JSON.stringify(s);
}

// An element of the viewer's frame by selector: its box in the page's coordinates, or null.
export function frameBox(page, selector) {
  return page.evaluate((s) => {
    const frame = document.getElementById("iframe");
    const element = frame.contentDocument.querySelector(s);
    if (!element) return null;
    const r = element.getBoundingClientRect();
    const o = frame.getBoundingClientRect();
    return { x: o.left + r.left, y: o.top + r.top, width: r.width, height: r.height, cx: o.left + r.left + r.width / 2, cy: o.top + r.top + r.height / 2 };
  }, selector);
}

// The native menu's item for a key, as window `label` (the headless shell has no menu bar to
// catch the key): "AddCue:n" or a document item's name.
let menuCall = 0;
export async function menuShortcut(bridge, label, item) {
  const id = `menu-${++menuCall}`;
  const shortcutEventId = item.startsWith("AddCue:") ? item : `Document:${item}`;
  bridge.toCore({ window: label, command: "handle_pdf_view_menu_shortcut_command", args: { shortcutEventId }, id });
  await bridge.coreSays((r) => r.kind === "result" && r.id === id, `the core handles ${item}`);
}

// A cue of the show with number n in `category` at `position`, `extra` laid over it.
export const scriptCue = (n, id, category, position, extra = {}) =>
  cueRecord({ id, cueNumber: String(n), cueCategory: category, cuePosition: position, ...extra });

// A point of a script page (points) in the page's coordinates, at the current zoom.
export function pagePointOnScreen(page, point) {
  return page.evaluate(({ x, y, n, F }) => {
    const frame = document.getElementById("iframe");
    const doc = frame.contentDocument;
    const box = doc.querySelectorAll("#viewer .page")[n - 1].getBoundingClientRect();
    const zoom = Number(document.querySelector("[data-testid=viewer-state]").dataset.zoom);
    const height = (box.height - 18) / zoom / F;
    const offset = frame.getBoundingClientRect();
    return { x: offset.left + box.left + 9 + x * F * zoom, y: offset.top + box.top + 9 + (height - y) * F * zoom };
  }, { x: point.x, y: point.y, n: point.page, F });
}
