// The new cue an add-cue drop (or an add key with the pointer over the script) makes, from what
// lies under the pointer.
import type { CuePosition, CueState } from "../cues/cueTypes";
import type { CueTemplate } from "./addCues";

export type DropTarget =
  // A cue body: the new cue is linked to it and placed beside it. Its body's size is in pixels
  // with zoom and cue scale taken out; the page width in pixels at zoom 1.
  | { kind: "cue"; cue: Pick<CueState, "id" | "cuePosition">; bodyWidth: number; bodyHeight: number; pageWidthPx: number }
  // A script page: the cue at the left of its cue page at that height, pointing at the point.
  | { kind: "page"; point: CuePosition }
  // The blank cue page beside a script page: the cue right there, without a destination.
  | { kind: "gutter"; point: CuePosition; fromLeftPx: number }
  | { kind: "none" };

export const GUTTER_LEFT_SNAP_PX = 20;
const LINK_GAP = 20;

// Right of the linked cue when two bodies fit across the page, else below it. The body sizes are
// added to the stored point as they are, as the cue layer lays them out.
export function besideLinkedCue(cue: Pick<CueState, "cuePosition">, width: number, height: number, pageWidthPx: number): CuePosition {
  const { x, y, page } = cue.cuePosition;
  if (x + 2 * width + LINK_GAP <= pageWidthPx) return { x: x + width + LINK_GAP, y, page };
  return { x, y: y - height - LINK_GAP, page };
}

export function dropTemplate(cueCategory: string, target: DropTarget): CueTemplate | null {
  switch (target.kind) {
    case "cue":
      return {
        cueCategory,
        cuePosition: besideLinkedCue(target.cue, target.bodyWidth, target.bodyHeight, target.pageWidthPx),
        cueDestination: { cueId: target.cue.id },
      };
    case "page":
      return {
        cueCategory,
        cuePosition: { x: 0, y: target.point.y, page: target.point.page },
        cueDestination: { pagePosition: { ...target.point }, highlightPosition: null },
      };
    case "gutter":
      return {
        cueCategory,
        cuePosition: { ...target.point, x: target.fromLeftPx < GUTTER_LEFT_SNAP_PX ? 0 : target.point.x },
        cueDestination: null,
      };
    case "none":
      return null;
  }
}
