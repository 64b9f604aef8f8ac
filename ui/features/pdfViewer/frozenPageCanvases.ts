// A drawn page's canvas shown as a still image. A 2D canvas on screen hands the compositor a
// fresh copy of its pixels at every frame the page commits, whether it changed or not: with two
// script pages in view, each Go (a highlight moved, a label faded) copied both pages again. Once
// the viewer has finished a page, a bitmap canvas beside it shows the same pixels, handed over
// once, and the page's own canvas stays in place fully transparent (still read by the viewer
// and by assistive technology through the structure tree inside it, but no longer drawn).
// When the viewer replaces or drops that canvas (a zoom, a page released), the copy goes with it.
export const FROZEN_COPY_CLASS = "frozenPageCanvas";

interface RenderedPage {
  canvas?: HTMLCanvasElement | null;
}

interface PageEvents {
  on(name: "pagerendered", listener: (event: { source?: RenderedPage; isDetailView?: boolean }) => void): void;
}

// The copy shown for each page canvas.
const copies = new WeakMap<HTMLCanvasElement, HTMLCanvasElement>();

function release(source: HTMLCanvasElement): void {
  const copy = copies.get(source);
  if (!copy) return;
  copies.delete(source);
  copy.remove();
  source.style.removeProperty("opacity");
}

async function freeze(source: HTMLCanvasElement): Promise<void> {
  if (copies.has(source) || !source.isConnected || source.width === 0 || source.height === 0) return;
  const { width, height } = source;
  const bitmap = await createImageBitmap(source).catch(() => null);
  // The viewer may have moved on while the pixels were taken.
  if (!bitmap) return;
  if (copies.has(source) || !source.isConnected || source.width !== width || source.height !== height) {
    bitmap.close();
    return;
  }
  const doc = source.ownerDocument;
  const copy = doc.createElement("canvas");
  copy.className = FROZEN_COPY_CLASS;
  copy.width = width;
  copy.height = height;
  copy.setAttribute("aria-hidden", "true");
  const context = copy.getContext("bitmaprenderer");
  if (!context) {
    bitmap.close();
    return;
  }
  context.transferFromImageBitmap(bitmap);
  copies.set(source, copy);
  // The viewer turns a page it has not drawn again yet by the transform of its canvas.
  copy.style.transform = source.style.transform;
  source.after(copy);
  source.style.opacity = "0";
  const wrapper = source.parentNode;
  if (!wrapper) return;
  // The viewer swaps canvases within the wrapper; the copy leaves with the canvas it shows, in
  // the same task, before a frame without either could be drawn.
  const watch = new MutationObserver(() => {
    if (source.parentNode === wrapper && source.width === width && source.height === height) {
      copy.style.transform = source.style.transform;
      return;
    }
    watch.disconnect();
    release(source);
  });
  watch.observe(wrapper, { childList: true });
  // A canvas emptied in place (its size set to 0) stays in the wrapper: its size attributes say so.
  watch.observe(source, { attributes: true, attributeFilter: ["width", "height", "style"] });
}

/** Shows every page the viewer finishes drawing through a still copy (its detail views aside). */
export function showDrawnPagesAsStills(events: PageEvents): void {
  events.on("pagerendered", ({ source, isDetailView }) => {
    const canvas = source?.canvas;
    if (!isDetailView && canvas) void freeze(canvas);
  });
}
