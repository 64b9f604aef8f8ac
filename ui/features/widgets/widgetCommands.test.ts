// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { steppedPage } from "./useDocumentWidgetCommands";
import { documentPdfLabel } from "./WidgetCommands";
import { isEditableElement } from "./WidgetsWindowPage";

describe("widget commands", () => {
  it.each([
    [1, 5, 1, 2],
    [5, 5, 1, null],
    [1, 5, -1, null],
    [3, 5, -1, 2],
    [1, 0, 1, null],
  ] as const)("page %d of %d stepped by %d is %s", (current, count, step, page) => expect(steppedPage(current, count, step)).toBe(page));

  it.each([
    ["Document:3-Widgets", "Document:3-Pdf"],
    ["Document:12-OscLog", "Document:12-Pdf"],
    ["Welcome", null],
    ["Document:x-Widgets", null],
  ])("the PDF window of %s is %s", (label, pdf) => expect(documentPdfLabel(label)).toBe(pdf));

  it.each([
    ["<textarea></textarea>", true],
    ['<input type="text">', true],
    ['<input type="checkbox">', false],
    ['<div contenteditable="true"></div>', true],
    ['<div role="textbox"></div>', true],
    ["<button></button>", false],
  ])("%s takes keys itself: %s", (html, editable) => {
    document.body.innerHTML = html;
    const element = document.body.firstElementChild as HTMLElement;
    // jsdom does not derive isContentEditable from the attribute.
    if (element.getAttribute("contenteditable") === "true") Object.defineProperty(element, "isContentEditable", { value: true });
    expect(isEditableElement(element)).toBe(editable);
  });
});
