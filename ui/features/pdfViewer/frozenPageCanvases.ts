// A drawn page's canvas shown as a still image. A 2D canvas on screen hands the compositor a
// fresh copy of its pixels at every frame the page commits, whether it changed or not: with two
// script pages in view, each Go (a highlight moved, a label faded) copied both pages again. Once
// the viewer has finished a page, a bitmap canvas beside it shows the same pixels, handed over
// once, and the page's own canvas stays in place fully transparent (still read by the viewer
// and by assistive technology through the structure tree inside it, but no longer drawn).
// When the viewer replaces or drops that canvas (a zoom, a page released), the copy goes with it.
// The copy doubles a page's pixels, and the viewer keeps about ten drawn pages: only pages in or
// near view get one, and a page scrolled away gives its copy up and shows its canvas again.
export const FROZEN_COPY_CLASS = "frozenPageCanvas";

interface PageEvents {
  on(name: "pagerendered", listener: (event: { source?: RenderedPage; isDetailView?: boolean }) => void): void;
}

interface RenderedPage {
  canvas?: HTMLCanvasElement | null;
  div?: HTMLElement;
}

// The copy shown for each page canvas, and the watch that lets it go with its canvas.
const copies = new WeakMap<HTMLCanvasElement, { copy: HTMLCanvasElement; watch: MutationObserver }>();

function release(source: HTMLCanvasElement): void {
  const held = copies.get(source);
  if (!held) return;
  copies.delete(source);
  held.watch.disconnect();
  held.copy.remove();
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
  // The viewer turns a page it has not drawn again yet by the transform of its canvas.
  copy.style.transform = source.style.transform;
  source.after(copy);
  source.style.opacity = "0";
  const wrapper = source.parentNode;
  // The viewer swaps canvases within the wrapper; the copy leaves with the canvas it shows, in
  // the same task, before a frame without either could be drawn.
  const watch = new MutationObserver(() => {
    if (source.parentNode === wrapper && source.width === width && source.height === height) {
      copy.style.transform = source.style.transform;
      return;
    }
    release(source);
  });
  copies.set(source, { copy, watch });
  if (wrapper) watch.observe(wrapper, { childList: true });
  // A canvas emptied in place (its size set to 0) stays in the wrapper: its size attributes say so.
  watch.observe(source, { attributes: true, attributeFilter: ["width", "height", "style"] });
}

/**
 * Shows every page the viewer finishes drawing in or near the view of `scroller` through a still
 * copy (its detail views aside).
 */
export function showDrawnPagesAsStills(events: PageEvents, scroller: HTMLElement): void {
  // Each page's last drawn canvas, and the pages now in or near view.
  const drawn = new Map<Element, HTMLCanvasElement>();
  const near = new Set<Element>();
  // A page scrolled away while its pixels were being taken lets the copy go at once.
  const show = (page: Element, canvas: HTMLCanvasElement) =>
    void freeze(canvas).then(() => {
      if (!near.has(page)) release(canvas);
    });
  const nearView = new IntersectionObserver(
    (entries) => {
      for (const { target, isIntersecting } of entries) {
        const canvas = drawn.get(target);
        if (isIntersecting) near.add(target);
        else near.delete(target);
        if (!canvas) continue;
        if (!target.isConnected) {
          // A page of a script since closed.
          drawn.delete(target);
          nearView.unobserve(target);
        } else if (isIntersecting) show(target, canvas);
        else release(canvas);
      }
    },
    // Half a view above and below: a page scrolled into view already shows its copy.
    { root: scroller, rootMargin: "50% 0px" },
  );
  events.on("pagerendered", ({ source, isDetailView }) => {
    const canvas = source?.canvas;
    const page = source?.div;
    if (isDetailView || !canvas || !page) return;
    if (!drawn.has(page)) nearView.observe(page);
    drawn.set(page, canvas);
    if (near.has(page)) show(page, canvas);
  });
}
