// What the OSC server's UI behaviours do in the document window. Each behaviour reads its own
// fields; one that is malformed or fails is logged and dropped, never thrown at the caller.
import type { JsonValue } from "../../bridge/bridge";

export const TABLE_ZOOM = { min: 0.8, max: 1, step: 0.05 };
export const PDF_SCALE = { min: 0.1, max: 10 };

export interface ScrollBox {
  scrollLeft: number;
  scrollTop: number;
  scrollWidth: number;
  scrollHeight: number;
  clientWidth: number;
  clientHeight: number;
}

export interface OscUiTarget {
  go(): void;
  back(): void;
  resetShow(): void;
  pageCount(): number;
  currentPage(): number;
  showPage(page: number): void;
  goToCueNumber(cueNumber: string | null): void;
  scrollBox(): ScrollBox | null;
  scrollTo(left: number, top: number): void;
  tableShown(): boolean;
  tableZoom(): number;
  setTableZoom(zoom: number): void;
  pdfZoomStep(direction: 1 | -1): void;
  pdfScale(): number;
  setPdfScale(scale: number): void;
  addCueAtPointer(categoryId: string): void;
  addCueInView(categoryId: string): void;
  save(): void;
  undo(): void;
  redo(): void;
  warn(message: string, error: unknown): void;
}

const clamp = (value: number, min: number, max: number) => Math.min(max, Math.max(min, value));

/** Scroll offsets kept within the content. */
export function clampScroll(box: ScrollBox, left: number, top: number): { left: number; top: number } {
  return {
    left: clamp(left, 0, Math.max(0, box.scrollWidth - box.clientWidth)),
    top: clamp(top, 0, Math.max(0, box.scrollHeight - box.clientHeight)),
  };
}

/** The page a "gotoPage" names, or null unless it is a whole page of the script. */
export function validPage(page: unknown, pageCount: number): number | null {
  return typeof page === "number" && Number.isInteger(page) && page >= 1 && page <= pageCount ? page : null;
}

/** The page after `steps` moves forwards (or backwards), stopping at the first and last page. */
export function pageAfterSteps(current: number, steps: number, pageCount: number, direction: 1 | -1): number {
  let page = current;
  for (let i = 0; i < steps; i += 1) {
    if (direction > 0 ? page < pageCount : page > 1) page += direction;
  }
  return page;
}

export function tableZoomAfter(current: number, change: { step?: 1 | -1; to?: number }): number {
  const next = change.to ?? current + (change.step ?? 0) * TABLE_ZOOM.step;
  return clamp(Math.round(next * 100) / 100, TABLE_ZOOM.min, TABLE_ZOOM.max);
}

const numberField = (value: JsonValue | undefined, fallback: number) => (typeof value === "number" && Number.isFinite(value) ? value : fallback);
const stepsOf = (value: JsonValue | undefined) => Math.max(0, Math.floor(numberField(value, 1)));

function zoom(target: OscUiTarget, behaviour: string, level: JsonValue | undefined): void {
  const to = behaviour === "zoomTo" ? numberField(level, NaN) : undefined;
  if (to !== undefined && !Number.isFinite(to)) throw new Error("zoomTo needs a zoomLevel");
  const step = behaviour === "zoomIn" ? 1 : -1;
  if (target.tableShown()) return target.setTableZoom(tableZoomAfter(target.tableZoom(), to !== undefined ? { to } : { step }));
  if (to !== undefined) return target.setPdfScale(clamp(to, PDF_SCALE.min, PDF_SCALE.max));
  target.pdfZoomStep(step);
  const scale = target.pdfScale();
  if (scale < PDF_SCALE.min || scale > PDF_SCALE.max) target.setPdfScale(clamp(scale, PDF_SCALE.min, PDF_SCALE.max));
}

export function applyOscUiBehaviour(payload: Record<string, JsonValue>, target: OscUiTarget): void {
  try {
    const behaviour = String(payload.behavior ?? "");
    const category = () => {
      if (typeof payload.cueCategory !== "string") throw new Error(`${behaviour} needs a cueCategory`);
      return payload.cueCategory;
    };
    switch (behaviour) {
      case "go":
        return target.go();
      case "back":
        return target.back();
      case "resetShow":
        return target.resetShow();
      case "nextPage":
      case "previousPage": {
        const page = pageAfterSteps(target.currentPage(), stepsOf(payload.steps), target.pageCount(), behaviour === "nextPage" ? 1 : -1);
        if (page !== target.currentPage()) target.showPage(page);
        return;
      }
      case "gotoPage": {
        const page = validPage(payload.page, target.pageCount());
        if (page !== null) target.showPage(page);
        return;
      }
      case "goToCue": {
        const number = payload.cueNumber;
        return target.goToCueNumber(number === null || number === undefined ? null : String(number));
      }
      case "scrollBy":
      case "scrollTo": {
        const box = target.scrollBox();
        if (!box) return;
        const by = behaviour === "scrollBy";
        const left = by ? box.scrollLeft + numberField(payload.dx, 0) : payload.x === null || payload.x === undefined ? box.scrollLeft : numberField(payload.x, box.scrollLeft);
        const top = by ? box.scrollTop + numberField(payload.dy, 0) : numberField(payload.y, box.scrollTop);
        const next = clampScroll(box, left, top);
        return target.scrollTo(next.left, next.top);
      }
      case "zoomIn":
      case "zoomOut":
      case "zoomTo":
        return zoom(target, behaviour, payload.zoomLevel);
      case "addCueAtPointer":
        return target.addCueAtPointer(category());
      case "addCueInView":
        return target.addCueInView(category());
      case "save":
        return target.save();
      case "undo":
        return target.undo();
      case "redo":
        return target.redo();
      default:
        throw new Error(`unknown behaviour ${JSON.stringify(behaviour)}`);
    }
  } catch (error) {
    target.warn("OSC UI behaviour could not be applied", error);
  }
}
