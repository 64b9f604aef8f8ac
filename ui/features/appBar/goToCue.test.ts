import { describe, expect, it } from "vitest";
import { cueScrollTarget, highlightBox, type Box } from "./goToCue";

const box = (left: number, top: number, right: number, bottom: number): Box => ({ left, top, right, bottom });
const point = (x: number, y: number) => box(x, y, x, y);
const view = (left = 0, top = 0) => ({ left, top, width: 800, height: 600 });

describe("going to a cue in the script", () => {
  it.each([
    ["the destination 100 px below the top, the body beside it in view", { view: view(), body: box(860, 1000, 960, 1030), destination: point(100, 1020), cueY: 1000 }, { left: 50, top: 920 }],
    ["a body too far from its destination to share the view is left out", { view: view(), body: box(100, 1700, 200, 1730), destination: point(120, 1000), cueY: 1700 }, { left: 0, top: 900 }],
    ["a body just above its destination is brought in with a 50 px margin", { view: view(), body: box(100, 1300, 200, 1330), destination: point(120, 1500), cueY: 1300 }, { left: 0, top: 1250 }],
    ["without a destination the body's own place counts", { view: view(), body: box(100, 2000, 200, 2030), destination: null, cueY: 2000 }, { left: 0, top: 1900 }],
    ["a body left of the view scrolls the view to it", { view: view(500), body: box(100, 2000, 200, 2030), destination: null, cueY: 2000 }, { left: 100, top: 1900 }],
    ["destination and body narrow enough together keep a 50 px margin at the left", { view: view(400), body: box(300, 1000, 400, 1030), destination: point(600, 1020), cueY: 1000 }, { left: 250, top: 920 }],
    ["near the top of the script the offset stays at 0", { view: view(), body: box(100, 40, 200, 70), destination: point(120, 60), cueY: 40 }, { left: 0, top: 0 }],
  ])("%s", (_what, input, expected) => expect(cueScrollTarget({ highlight: null, ...input })).toEqual(expected));

  // The destination at (600, 1500) with its highlight point up and to the left at (300, 1100).
  const highlight = box(300, 1100, 600, 1500);
  it.each([
    ["a highlight above its destination is brought in whole, with the 50 px margin", { view: view(), body: box(100, 1450, 200, 1480), destination: point(600, 1500), cueY: 1450 }, { left: 0, top: 1050 }, { left: 0, top: 1400 }],
    ["the highlight, not the body, sets the scroll left when the body is out of view", { view: view(400), body: box(1300, 1200, 1400, 1230), destination: point(600, 1500), cueY: 1200 }, { left: 250, top: 1050 }, { left: 600, top: 1150 }],
  ])("%s", (_what, input, withHighlight, without) => {
    expect(cueScrollTarget({ ...input, highlight })).toEqual(withHighlight);
    expect(cueScrollTarget({ ...input, highlight: null })).toEqual(without);
  });
});

describe("the highlight box of a cue's destination", () => {
  const page = (p: number) => ({ x: 0, y: 0, page: p });
  const toViewer = ({ x, y }: { x: number; y: number }) => ({ x: 2 * x, y: 1000 - y });
  it.each([
    ["spans the destination and highlight points", { pagePosition: { x: 50, y: 400, page: 1 }, highlightPosition: { x: 10, y: 600, page: 1 } }, box(20, 400, 100, 600)],
    ["none without a highlight point", { pagePosition: page(1), highlightPosition: null }, null],
    ["none for a highlight on another page (never drawn)", { pagePosition: page(1), highlightPosition: page(2) }, null],
    ["none for a link to another cue", { cueId: "c2" }, null],
    ["none without a destination", null, null],
  ])("%s", (_what, cueDestination, expected) => expect(highlightBox({ cueDestination }, toViewer)).toEqual(expected));
  it("is none when the viewer cannot place a point", () =>
    expect(highlightBox({ cueDestination: { pagePosition: page(1), highlightPosition: page(1) } }, () => null)).toBeNull());
});
