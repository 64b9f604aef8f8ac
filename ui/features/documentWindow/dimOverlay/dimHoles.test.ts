import { describe, expect, it } from "vitest";
import { holeSelectors, holesInWindow, insideAny } from "./dimHoles";

describe("dim overlay holes", () => {
  const frame = { left: 100, top: 48, width: 800, height: 600 };
  it.each([
    ["a page inside the viewer moves by the iframe's offset", { left: 50, top: 20, width: 300, height: 400 }, [{ left: 150, top: 68, width: 300, height: 400 }]],
    ["a page scrolled partly above the viewer is cut at its top", { left: 50, top: -100, width: 300, height: 400 }, [{ left: 150, top: 48, width: 300, height: 300 }]],
    ["a page wider than the viewer is cut at its sides", { left: -20, top: 0, width: 900, height: 100 }, [{ left: 100, top: 48, width: 800, height: 100 }]],
    ["a page scrolled out of view leaves no hole", { left: 50, top: 700, width: 300, height: 400 }, []],
  ])("%s", (_name, inner, expected) => {
    expect(holesInWindow(frame, [inner])).toEqual(expected);
  });

  it("only arrow placing keeps the virtual cue pages clear, only annotating the viewer's toolbar", () => {
    expect(holeSelectors("cueArrow").some((s) => s.includes("VirtualCuePage"))).toBe(true);
    expect(holeSelectors("pdfAnnotation").some((s) => s.includes("VirtualCuePage"))).toBe(false);
    expect([holeSelectors("pdfAnnotation").includes("#toolbarContainer"), holeSelectors("cueArrow").includes("#toolbarContainer")]).toEqual([true, false]);
  });

  it("a press is inside a hole on its edge and outside beyond it", () => {
    const holes = [{ left: 10, top: 10, width: 20, height: 20 }];
    expect([insideAny(30, 30, holes), insideAny(31, 20, holes), insideAny(5, 5, [])]).toEqual([true, false, false]);
  });
});
