// Helpers of the browser tests for the document window's viewer frame: show files over a
// script PDF, and where the frame's elements and page points lie on the page.
import { cueRecord } from "./test_bridge.mjs";

// Points to pixels at zoom 1.
export const F = 1123 / 842;

// A show file's text over `template`: the PDF's bytes, the cues, cue scales 1, the default user
// alone in edit mode on the script at zoom 1 with every category shown and snapping on;
// `adjust(file, settings)` changes the show file and the user's settings further.
export function scriptShow(template, pdf, cues, adjust = () => undefined) {
  const s = structuredClone(template);
  const file = s.showFile;
  file.cues = cues;
  file.settings.cueScale = 1;
  file.settings.cueDestinationScale = 1;
  const settings = structuredClone(Object.values(file.userSettingsByUsername)[0]);
  settings.viewSettings.cueCategoryVisibility = {};
  settings.viewSettings.zoomLevel = 1;
  settings.viewSettings.showViewMode = "editMode";
  settings.viewSettings.currentWindow = "pdf";
  settings.disableHorizontalSnapping = false;
  settings.disableVerticalSnapping = false;
  adjust(file, settings);
  file.userSettingsByUsername = { __default__: settings };
  file.defaultUsername = null;
  s.pdf = pdf.toString("base64");
  return JSON.stringify(s);
}

// A cue of the show with number n in `category` at `position`, `extra` laid over it.
export const scriptCue = (n, id, category, position, extra = {}) =>
  cueRecord({ id, cueNumber: String(n), cueCategory: category, cuePosition: position, ...extra });

// A point of a script page (points) on the page, at the current zoom.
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

// An element of the frame by selector: its box on the page, or null.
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
