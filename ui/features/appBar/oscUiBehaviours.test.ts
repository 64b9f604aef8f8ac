import { describe, expect, it, vi } from "vitest";
import { applyOscUiBehaviour, type OscUiTarget, type ScrollBox } from "./oscUiBehaviours";
import { slideTarget } from "./panelSwipe";

function target(overrides: Partial<OscUiTarget> = {}) {
  const calls: string[] = [];
  const box: ScrollBox = { scrollLeft: 40, scrollTop: 100, scrollWidth: 1000, scrollHeight: 5000, clientWidth: 600, clientHeight: 800 };
  const t: OscUiTarget = {
    go: () => calls.push("go"),
    back: () => calls.push("back"),
    resetShow: () => calls.push("reset"),
    pageCount: () => 10,
    currentPage: () => 3,
    showPage: (p) => calls.push(`page ${p}`),
    goToCueNumber: (n) => calls.push(`cue ${n}`),
    scrollBox: () => box,
    scrollTo: (l, top) => calls.push(`scroll ${l},${top}`),
    tableShown: () => false,
    tableZoom: () => 0.9,
    setTableZoom: (z) => calls.push(`table ${z}`),
    pdfZoomStep: (d) => calls.push(`step ${d}`),
    pdfScale: () => 1,
    setPdfScale: (s) => calls.push(`scale ${s}`),
    addCueAtPointer: (c) => calls.push(`pointer ${c}`),
    addCueInView: (c) => calls.push(`view ${c}`),
    save: () => calls.push("save"),
    undo: () => calls.push("undo"),
    redo: () => calls.push("redo"),
    warn: (m) => calls.push(`warn ${m}`),
    ...overrides,
  };
  return { t, calls };
}
const run = (payload: Record<string, unknown>, overrides: Partial<OscUiTarget> = {}) => {
  const { t, calls } = target(overrides);
  applyOscUiBehaviour(payload as never, t);
  return calls;
};
const WARN = "warn OSC UI behaviour could not be applied";

describe("OSC UI behaviours", () => {
  it.each([
    [{ behavior: "go" }, ["go"]],
    [{ behavior: "resetShow" }, ["reset"]],
    [{ behavior: "gotoPage", page: 7 }, ["page 7"]],
    // Page 0, a fraction and a page past the end do nothing.
    [{ behavior: "gotoPage", page: 0 }, []],
    [{ behavior: "gotoPage", page: 2.5 }, []],
    [{ behavior: "gotoPage", page: 11 }, []],
    [{ behavior: "gotoPage", page: "4" }, []],
    [{ behavior: "nextPage", steps: 2 }, ["page 5"]],
    [{ behavior: "nextPage", steps: 50 }, ["page 10"]],
    [{ behavior: "previousPage", steps: 9 }, ["page 1"]],
    [{ behavior: "goToCue", cueNumber: "LX 4" }, ["cue LX 4"]],
    [{ behavior: "goToCue", cueNumber: 12 }, ["cue 12"]],
    [{ behavior: "goToCue", cueNumber: null }, ["cue null"]],
    [{ behavior: "scrollBy", dx: -100, dy: 250 }, ["scroll 0,350"]],
    // x null keeps the horizontal place; both are held within the content.
    [{ behavior: "scrollTo", x: null, y: 9000 }, ["scroll 40,4200"]],
    [{ behavior: "scrollTo", x: 1000, y: -5 }, ["scroll 400,0"]],
    [{ behavior: "zoomTo", zoomLevel: 25 }, ["scale 10"]],
    [{ behavior: "zoomIn" }, ["step 1"]],
    [{ behavior: "addCueInView", cueCategory: "c1" }, ["view c1"]],
    [{ behavior: "addCueAtPointer", cueCategory: "c1" }, ["pointer c1"]],
    [{ behavior: "addCueAtPointer" }, [WARN]],
    [{ behavior: "save" }, ["save"]],
    [{ behavior: "undo" }, ["undo"]],
    [{ behavior: "fly" }, [WARN]],
    [{ behavior: "zoomTo" }, [WARN]],
  ])("%j → %j", (payload, calls) => expect(run(payload)).toEqual(calls));

  it("zooms the table in steps of 0.05 between 0.8 and 1", () => {
    const table = { tableShown: () => true };
    expect(run({ behavior: "zoomIn" }, table)).toEqual(["table 0.95"]);
    expect(run({ behavior: "zoomOut" }, { ...table, tableZoom: () => 0.8 })).toEqual(["table 0.8"]);
    expect(run({ behavior: "zoomTo", zoomLevel: 0.5 }, table)).toEqual(["table 0.8"]);
  });

  it("pulls the script's scale back within 0.1 to 10 after a step", () => {
    expect(run({ behavior: "zoomOut" }, { pdfScale: () => 0.05 })).toEqual(["step -1", "scale 0.1"]);
  });

  it("logs a behaviour that throws and goes on", () => {
    const warn = vi.fn();
    const { t } = target({ go: () => { throw new Error("no viewer"); }, warn });
    expect(() => applyOscUiBehaviour({ behavior: "go" }, t)).not.toThrow();
    expect(warn).toHaveBeenCalledWith("OSC UI behaviour could not be applied", expect.any(Error));
  });
});

describe("the narrow app bar's swipe", () => {
  it.each([
    [0, -5, -0.1, 0],
    [0, -5, -1, 1],
    [0, -150, -0.2, 1],
    [0, -100, 0, 0],
    [1, 120, 0.1, 0],
    [1, 40, 0, 1],
  ] as const)("from panel %d a swipe of %d px at %d px/ms ends on %d", (panel, dx, speed, end) => expect(slideTarget(panel, dx, speed, 200)).toBe(end));
});
