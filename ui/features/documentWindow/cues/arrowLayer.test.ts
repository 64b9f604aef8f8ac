// @vitest-environment jsdom
import { describe, expect, it, vi } from "vitest";
import type { DocumentModel } from "../documentModel";
import type { Cue, DisplayCategory } from "../showTypes";
import type { PageBox } from "../viewer/pageLayout";
import { createArrowPainter, createArrowResolver, FAR_AWAY, type ArrowGeometry } from "./arrowLayer";

const category: DisplayCategory = {
  id: "lx",
  fullName: "Lighting",
  shortHand: "LX",
  color: "#ff0000",
  settings: { arrowsHidden: false, hidePageLabel: false, notesHidden: false, pageLabelNumber: true, pageLabelCategory: true },
  defaultCueExtensions: [],
  visibility: "visible",
  visible: true,
};

const cue = (id: string, y: number, to: { x: number; y: number; page?: number } | null, page = 1): Cue => ({
  id,
  cueNumber: id,
  cueCategory: "lx",
  cueNotes: null,
  cueDescription: "",
  cuePosition: { x: 20, y, page },
  cueDestination: to ? { pagePosition: { page: 1, ...to }, highlightPosition: null } : null,
  cueExtensions: [],
  ignoredWarningTypes: [],
  cueDestinationShape: "none",
  cueDestinationStrikethrough: false,
});

const model = (cues: Cue[]): DocumentModel => ({
  cues,
  categories: new Map([["lx", category]]),
  cueScale: 1,
  cueDestinationScale: 1,
  networkDestinations: [],
  timers: [],
  timerRuntimes: {},
  standbyStates: {},
  selection: [],
  mode: "editMode",
  followMode: "alwaysFollow",
  followPosition: 0,
  zoomLevel: 1,
  missingCategories: [],
});

const pageBox = (n: number, zoom = 1): PageBox => ({ page: n, left: 9, top: 9 + (n - 1) * 1141 * zoom, width: 794 * zoom, height: 1123 * zoom, offsetTop: 0, heightPoints: 842, widthPoints: 595 });
const page = pageBox(1);
const geometry = (columnLeft: number | null): ArrowGeometry => ({ pages: [page], zoom: 1, currentPage: 1, columnLeft, doc: document });
const manyPages = (currentPage: number, zoom = 1): ArrowGeometry => ({
  pages: Array.from({ length: 50 }, (_, i) => pageBox(i + 1, zoom)),
  zoom,
  currentPage,
  columnLeft: 820,
  doc: document,
});

function layer(): SVGSVGElement {
  const svg = document.createElementNS("http://www.w3.org/2000/svg", "svg");
  document.body.appendChild(svg);
  return svg;
}

describe("the arrow layer's redraw", () => {
  it("makes again only the arrows whose inputs changed, compared by value, and touches only their paths", () => {
    const resolve = createArrowResolver();
    const paint = createArrowPainter();
    const svg = layer();
    const first = resolve(model([cue("a", 700, { x: 100, y: 600 }), cue("b", 500, { x: 200, y: 400 })]), geometry(820));
    paint(svg, first);
    const paths = [...svg.querySelectorAll("path")];
    expect(paths.map((p) => p.dataset.arrowState)).toEqual(["drawn", "drawn"]);
    const before = paths.map((p) => p.getAttribute("d"));

    // The show read again (new objects, equal points) and one cue moved.
    const second = resolve(model([cue("a", 700, { x: 100, y: 600 }), cue("b", 450, { x: 200, y: 400 })]), geometry(820));
    expect(second[0]).toBe(first[0]);
    expect(second[1]).not.toBe(first[1]);
    paint(svg, second);
    expect([...svg.querySelectorAll("path")]).toEqual(paths);
    expect(paths[0].getAttribute("d")).toBe(before[0]);
    expect(paths[1].getAttribute("d")).not.toBe(before[1]);
  });

  it("waits for the cue column to be measured, then draws from where it starts", () => {
    const resolve = createArrowResolver();
    const cues = [cue("a", 700, { x: 100, y: 600 })];
    expect(resolve(model(cues), geometry(null))[0]).toMatchObject({ d: null, reason: "page not measured" });
    const at = (columnLeft: number) => Number(resolve(model(cues), geometry(columnLeft))[0].d!.split(" ")[1]);
    // The source moves with the column, one for one.
    expect(at(900) - at(820)).toBeCloseTo(80, 6);
  });

  it("drops the path of a cue that lost its destination", () => {
    const resolve = createArrowResolver();
    const paint = createArrowPainter();
    const svg = layer();
    paint(svg, resolve(model([cue("a", 700, { x: 100, y: 600 }), cue("b", 500, { x: 200, y: 400 })]), geometry(820)));
    paint(svg, resolve(model([cue("a", 700, { x: 100, y: 600 }), cue("b", 500, null)]), geometry(820)));
    expect([...svg.querySelectorAll("path")].map((p) => p.dataset.cueId)).toEqual(["a"]);
  });

  // Source page, destination page, current page: drawn when the arrow's pages meet the six pages
  // either side of the current one, as the bodies are.
  it.each([
    [1, 1, 1, true],
    [1, 1, 7, true],
    [1, 1, 8, false],
    [1, 20, 10, true],
    [20, 1, 10, true],
    [30, 40, 10, false],
    [30, 40, 46, true],
  ])("an arrow from page %i to page %i with page %i current: drawn %s", (from, to, current, drawn) => {
    const [arrow] = createArrowResolver()(model([cue("a", 700, { x: 100, y: 600, page: to }, from)]), manyPages(current));
    expect(arrow.reason).toBe(drawn ? "" : FAR_AWAY);
    expect(arrow.d !== null).toBe(drawn);
  });

  it("leaves an arrow far away alone through a zoom and draws it once its pages come near", () => {
    const resolve = createArrowResolver();
    const cues = model([cue("a", 700, { x: 100, y: 600, page: 30 }, 30)]);
    const away = resolve(cues, manyPages(1))[0];
    expect(resolve(cues, manyPages(1, 2))[0]).toBe(away);
    const near = resolve(cues, manyPages(28, 2))[0];
    expect(near.d).toBe(resolve(cues, manyPages(30, 2))[0].d);
    expect(Number(near.d!.split(" ")[2])).toBeCloseTo(9 + 29 * 1141 * 2 + (842 - 700) * (1123 / 842) * 2, 2);
  });

  it("writes into a path only what its new drawing changed", () => {
    const resolve = createArrowResolver();
    const paint = createArrowPainter();
    const svg = layer();
    const cues = model([cue("a", 700, { x: 100, y: 600 })]);
    paint(svg, resolve(cues, manyPages(1)));
    const path = svg.querySelector("path")!;
    const writes = vi.spyOn(path, "setAttribute");
    paint(svg, resolve(cues, manyPages(1, 2)));
    expect(writes.mock.calls.map(([name]) => name)).toEqual(["d"]);
    paint(svg, resolve(cues, manyPages(20, 2)));
    expect(path.dataset.arrowState).toBe(FAR_AWAY);
    expect(path.getAttribute("d")).toBe("");
  });

  it("follows a link through hidden cues that only link on to a hidden cue's page point", () => {
    const sound: DisplayCategory = { ...category, id: "sx", visibility: "hidden", visible: false };
    const linkTo = (c: Cue, id: string, categoryId = c.cueCategory): Cue => ({ ...c, cueCategory: categoryId, cueDestination: { cueId: id } });
    const cues = [
      linkTo(cue("a", 700, null), "b"),
      linkTo(cue("b", 600, null), "d", "sx"),
      { ...cue("d", 500, { x: 300, y: 200 }), cueCategory: "sx" },
    ];
    const shown = { ...model(cues), categories: new Map([["lx", category], ["sx", sound]]) };
    const [arrow] = createArrowResolver()(shown, geometry(820));
    expect(arrow.reason).toBe("");
    expect(arrow.d).not.toBeNull();
  });
});
