// The add entry points bound to the script: at the top of the visible part (add-cue buttons, the
// OSC "addCueInView"), at a point of the viewer's frame (drops of add-cue buttons) and at the
// last pointer position over the viewer (the add keys, the OSC "addCueAtPointer"). Until the
// viewer is ready they do nothing.
import { useEffect } from "react";
import { useStore } from "react-redux";
import { appListen } from "../../foundation/appInvoke";
import { POINT_TO_PIXEL } from "../documentWindow/geometry";
import { useViewer } from "../documentWindow/viewer/ViewerContext";
import { getShowState } from "../show/stores";
import type { UiStore } from "../uiStore/uiStore";
import { addCuesToShow } from "./addToShow";
import { useLastPointer } from "./useLastPointer";
import { dropTemplate } from "./dropTemplates";
import { dropTargetAt, pageAtHeight, pageGeometryOf, scriptLayout } from "./scriptGeometry";

// Pixels below the top of the visible part where a button's cue goes.
export const VIEW_TOP_OFFSET_PX = 50;

export interface ScriptAddCommands {
  addCueInView(categoryId: string): string[];
  addCueAtFramePoint(categoryId: string, x: number, y: number): string[];
  addCueAtPointer(categoryId: string): string[];
}

const nothing: ScriptAddCommands = { addCueInView: () => [], addCueAtFramePoint: () => [], addCueAtPointer: () => [] };
let current: ScriptAddCommands = nothing;
/** The commands of the mounted document window (no-ops before it mounts). */
export const scriptAddCommands: ScriptAddCommands = {
  addCueInView: (id) => current.addCueInView(id),
  addCueAtFramePoint: (id, x, y) => current.addCueAtFramePoint(id, x, y),
  addCueAtPointer: (id) => current.addCueAtPointer(id),
};

const categoryExists = (categoryId: string) => getShowState().cueCategories.some((c) => c.id === categoryId);

export function useScriptAdd(tableShown: boolean, isHidden: (categoryId: string) => boolean): void {
  const viewer = useViewer();
  const store = useStore() as UiStore;
  // The last pointer position over the viewer, in the frame's coordinates.
  const pointer = useLastPointer(viewer.document);

  useEffect(() => {
    const usable = (categoryId: string) => viewer.ready && !!viewer.document && !tableShown && categoryExists(categoryId) && !isHidden(categoryId);
    const add = (templates: Parameters<typeof addCuesToShow>[0], layout: NonNullable<ReturnType<typeof scriptLayout>>) =>
      addCuesToShow(templates, { pages: pageGeometryOf(layout.pages), zoom: viewer.zoom, openForEditing: true, selectNew: false, dispatch: store.dispatch });
    const inView = (categoryId: string): string[] => {
      const doc = viewer.document;
      const layout = usable(categoryId) && doc ? scriptLayout(doc, viewer.zoom) : null;
      const view = doc?.getElementById("viewerContainer")?.getBoundingClientRect();
      if (!layout || !view) return [];
      const y = view.top + VIEW_TOP_OFFSET_PX - layout.origin.top;
      const page = pageAtHeight(layout.pages, y);
      if (!page) return [];
      const height = page.heightPoints - (y - page.top) / (POINT_TO_PIXEL * viewer.zoom);
      return add([{ cueCategory: categoryId, cuePosition: { x: 0, y: height, page: page.page } }], layout);
    };
    const atPoint = (categoryId: string, x: number, y: number): string[] => {
      const doc = viewer.document;
      const layout = usable(categoryId) && doc ? scriptLayout(doc, viewer.zoom) : null;
      if (!layout) return [];
      const hovered = store.getState().window.cueArrowHoveredCueId;
      const template = dropTemplate(categoryId, dropTargetAt(viewer, viewer.zoom, x, y, getShowState().cues, hovered));
      return template ? add([template], layout) : [];
    };
    current = {
      addCueInView: inView,
      addCueAtFramePoint: atPoint,
      // Away from the viewer the cue goes to the top of the visible part.
      addCueAtPointer: (categoryId) => (pointer.current ? atPoint(categoryId, pointer.current.x, pointer.current.y) : inView(categoryId)),
    };
    return () => {
      current = nothing;
    };
  }, [viewer, tableShown, isHidden, store]);

}
