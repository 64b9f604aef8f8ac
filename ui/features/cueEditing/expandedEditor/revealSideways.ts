// An opened editor is far wider than the cue's body, and on a window narrower than the script
// and its cue column side by side the column runs on past the view's right edge, under the
// add-cue column: the view scrolls sideways so that the whole editor is seen, its left edge
// first when it is wider than the view.
export interface Span {
  left: number;
  right: number;
}

/** How far to scroll the view to the right (negative: to the left) to show `box` inside `view`. */
export function sidewaysScrollToShow(view: Span, box: Span): number {
  if (box.left < view.left) return box.left - view.left;
  if (box.right > view.right) return Math.min(box.right - view.right, box.left - view.left);
  return 0;
}

/** Keeps `box` inside the visible part of the scrolled `view` while it or its `frame` (which
 * grows towards the box's size) changes size. */
export function keepShownSideways(view: HTMLElement, box: HTMLElement, frame: HTMLElement): () => void {
  const frames = view.ownerDocument.defaultView ?? window;
  let pending = 0;
  const reveal = () => {
    pending = 0;
    const v = view.getBoundingClientRect();
    const b = box.getBoundingClientRect();
    const by = sidewaysScrollToShow({ left: v.left, right: v.left + view.clientWidth }, b);
    if (Math.abs(by) >= 1) view.scrollLeft += by;
  };
  // After the layout the new size brings (the cue's body may move to stay on its page).
  const later = () => {
    if (!pending) pending = frames.requestAnimationFrame(reveal);
  };
  const Observer = (frames as Window & typeof globalThis).ResizeObserver ?? globalThis.ResizeObserver;
  const observer = new Observer(later);
  observer.observe(box);
  observer.observe(frame);
  return () => {
    observer.disconnect();
    if (pending) frames.cancelAnimationFrame(pending);
  };
}
