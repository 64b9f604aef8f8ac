// The measured boxes of the script's pages inside "customDocumentContainer": the canvas box of
// each page (viewer pixels at the current zoom) and its height in points.
import { POINT_TO_PIXEL, PAGE_PADDING } from "../geometry";

export interface PageBox {
  page: number;
  left: number;
  top: number;
  width: number;
  height: number;
  // The element's offset within the page list, for the virtual page beside it.
  offsetTop: number;
  heightPoints: number;
  widthPoints: number;
}

export const CONTAINER_ID = "customDocumentContainer";
export const CUE_COLUMN_ID = "cueColumn";

// Moves the viewer's page list into a row with a cue column beside it (once per frame document).
export function ensureDocumentContainer(doc: Document): { container: HTMLElement; column: HTMLElement } | null {
  const viewerContainer = doc.getElementById("viewerContainer");
  const pages = doc.getElementById("viewer");
  if (!viewerContainer || !pages) return null;
  let container = doc.getElementById(CONTAINER_ID);
  if (!container) {
    container = doc.createElement("div");
    container.id = CONTAINER_ID;
    Object.assign(container.style, { display: "flex", flexDirection: "row", alignItems: "flex-start", position: "relative", minWidth: "min-content" });
    viewerContainer.insertBefore(container, pages);
    container.appendChild(pages);
    pages.style.flex = "1 1 auto";
  }
  let column = doc.getElementById(CUE_COLUMN_ID);
  if (!column) {
    column = doc.createElement("div");
    column.id = CUE_COLUMN_ID;
    // No stacking context of its own: the arrow layer (z-index 2) lies between the cue pages'
    // backgrounds and the cue layers on them.
    Object.assign(column.style, { position: "relative", flexShrink: "0", alignSelf: "stretch" });
    container.appendChild(column);
  }
  return { container, column };
}

// The cue column's left edge inside the container, or null while either is not laid out.
export function measureCueColumnLeft(doc: Document): number | null {
  const container = doc.getElementById(CONTAINER_ID);
  const column = doc.getElementById(CUE_COLUMN_ID);
  if (!container || !column) return null;
  return column.getBoundingClientRect().left - container.getBoundingClientRect().left;
}

export function measurePages(doc: Document, zoom: number): PageBox[] {
  const container = doc.getElementById(CONTAINER_ID);
  if (!container) return [];
  const origin = container.getBoundingClientRect();
  const boxes: PageBox[] = [];
  const elements = doc.querySelectorAll<HTMLElement>("#viewer .page");
  elements.forEach((element, i) => {
    // The drawn page is the element inside its border: its canvases may cover only part of it
    // (the detail canvas of a zoomed page) or not exist yet.
    const box = element.getBoundingClientRect();
    const width = box.width - 2 * PAGE_PADDING;
    const height = box.height - 2 * PAGE_PADDING;
    const left = box.left - origin.left + PAGE_PADDING;
    const top = box.top - origin.top + PAGE_PADDING;
    boxes.push({
      page: Number(element.dataset.pageNumber) || i + 1,
      left,
      top,
      width,
      height,
      offsetTop: top - PAGE_PADDING,
      heightPoints: height / zoom / POINT_TO_PIXEL,
      widthPoints: width / zoom / POINT_TO_PIXEL,
    });
  });
  return boxes;
}
