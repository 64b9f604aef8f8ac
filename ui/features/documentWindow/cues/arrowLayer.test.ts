// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import type { DocumentModel } from "../documentModel";
import type { Cue, DisplayCategory } from "../showTypes";
import type { PageBox } from "../viewer/pageLayout";
import { createArrowPainter, createArrowResolver, type ArrowGeometry } from "./arrowLayer";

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

const cue = (id: string, y: number, to: { x: number; y: number } | null): Cue => ({
  id,
  cueNumber: id,
  cueCategory: "lx",
  cueNotes: null,
  cueDescription: "",
  cuePosition: { x: 20, y, page: 1 },
  cueDestination: to ? { pagePosition: { ...to, page: 1 }, highlightPosition: null } : null,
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

const page: PageBox = { page: 1, left: 9, top: 9, width: 794, height: 1123, offsetTop: 0, heightPoints: 842, widthPoints: 595 };
const geometry = (columnLeft: number | null): ArrowGeometry => ({ pages: [page], zoom: 1, columnLeft, doc: document });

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
});
