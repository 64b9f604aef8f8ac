import { describe, expect, it } from "vitest";
import type { ViewerApplication } from "../../pdfViewer/viewerPage";
import { pdfjs } from "./pdfjsAdapter";

// A viewer whose page views stand in the given rendering states (0 waiting … 3 drawn).
const viewerWith = (states: number[]) =>
  ({
    pdfViewer: { pagesCount: states.length, getPageView: (index: number) => ({ renderingState: states[index] }) },
  }) as unknown as Pick<ViewerApplication, "pdfViewer">;

describe("whether the viewer has drawn a page before the window listens", () => {
  it.each([
    ["no viewer yet", null, false],
    ["no document (no pages)", viewerWith([]), false],
    ["pages laid out, none drawn", viewerWith([0, 0, 0]), false],
    ["the first page still drawing", viewerWith([1, 0]), false],
    ["the first page drawn", viewerWith([3, 0, 0]), true],
    ["a later page drawn (opened scrolled)", viewerWith([0, 2, 3]), true],
  ])("%s", (_, app, drawn) => {
    expect(pdfjs.hasDrawnAPage(app)).toBe(drawn);
  });
});
