// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { steppedPage } from "./useDocumentWidgetCommands";
import { documentPdfLabel } from "./WidgetCommands";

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
});
