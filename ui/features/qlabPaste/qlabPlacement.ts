// Where pasted QLab cues land: a column at the left edge of the page the reader is looking at,
// one cue under the other, so none hides another before the user moves them.
import type { CuePosition } from "../cues/cueTypes";

const LEFT_MARGIN = 10;
const STEP_DOWN = 65;
const BELOW_VIEWPORT_TOP = 50;

/** What the document window shows when the paste arrives (y in PDF units, up from the bottom). */
export type PasteView =
  | { kind: "table"; topPageHeight: number }
  | { kind: "pdf"; topPage: number; viewportTopY: number };

export function qlabCuePositions(count: number, view: PasteView): CuePosition[] {
  const first: CuePosition =
    view.kind === "table"
      ? { page: 1, x: LEFT_MARGIN, y: view.topPageHeight }
      : { page: view.topPage, x: LEFT_MARGIN, y: view.viewportTopY - BELOW_VIEWPORT_TOP };
  return Array.from({ length: count }, (_, i) => ({ ...first, y: first.y - i * STEP_DOWN }));
}
