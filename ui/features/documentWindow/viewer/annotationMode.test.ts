import { describe, expect, it } from "vitest";
import { createUiStore, uiActions } from "../../uiStore/uiStore";
import { followAnnotationEditor } from "./annotationMode";

// A viewer whose editor tells its mode changes at once, as pdf.js does once a tool is ready.
function fakeViewer() {
  let mode = 0;
  let listener: ((mode: number) => void) | null = null;
  const choose = (next: number) => {
    mode = next;
    listener?.(next);
  };
  return {
    choose,
    mode: () => mode,
    source: {
      editorMode: () => mode,
      onModeChange: (l: (mode: number) => void) => ((listener = l), () => (listener = null)),
      switchOff: () => choose(0),
    },
  };
}
let viewer: ReturnType<typeof fakeViewer>;

describe("the window follows the viewer's annotation tools", () => {
  const start = () => {
    viewer = fakeViewer();
    const store = createUiStore();
    const stop = followAnnotationEditor(viewer.source, store);
    return { store, stop, interaction: () => store.getState().window.pdfInteractionMode };
  };

  it("a chosen tool is annotation mode, and ending the tool ends it", () => {
    const { interaction } = start();
    viewer.choose(15);
    expect(interaction()).toBe("pdfAnnotation");
    viewer.choose(9);
    expect(interaction()).toBe("pdfAnnotation");
    viewer.choose(0);
    expect(interaction()).toBe("none");
  });

  it.each([
    ["an arrow end's move", uiActions.startFollowingCursor("c1"), "cueArrow"],
    ["a dialog", uiActions.setFullscreenModal({ modal: "settings" }), "none"],
    ["the mode ended by the window", uiActions.setPdfAnnotationModeActive(false), "none"],
  ])("%s switches the tool off", (_name, action, after) => {
    const { store, interaction } = start();
    viewer.choose(3);
    store.dispatch(action);
    expect(viewer.mode()).toBe(0);
    expect(interaction()).toBe(after);
  });

  it("a tool chosen while a dialog is open is switched off, and after the end nothing is followed", () => {
    const { store, stop, interaction } = start();
    store.dispatch(uiActions.setFullscreenModal({ modal: "merge" }));
    viewer.choose(15);
    expect([viewer.mode(), interaction()]).toEqual([0, "none"]);
    store.dispatch(uiActions.setFullscreenModal({ modal: "none" }));
    stop();
    viewer.choose(15);
    expect(interaction()).toBe("none");
  });
});
