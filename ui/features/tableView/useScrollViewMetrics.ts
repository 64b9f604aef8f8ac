// The scroll view's scroll top and height, kept from its own scroll events and size changes, so
// that following the selection reads no layout: read right after a Go's rows were restyled, they
// had the whole table laid out again in the middle of the Go (its frame does that once anyway).
import { useLayoutEffect, useMemo } from "react";

export interface ScrollViewMetrics {
  scrollTop(): number;
  height(): number;
  /** Scrolls the view; until its scroll event the view itself says where it landed. */
  scrollTo(top: number): void;
}

export function useScrollViewMetrics(view: HTMLElement | null): ScrollViewMetrics {
  const kept = useMemo(() => ({ top: 0, height: 0, known: false }), [view]);
  useLayoutEffect(() => {
    if (!view) return;
    const onScroll = () => {
      kept.top = view.scrollTop;
      kept.known = true;
    };
    // A size change is told once the view is laid out: reading it then costs no layout.
    const sized = new ResizeObserver(() => (kept.height = view.clientHeight));
    kept.height = view.clientHeight;
    onScroll();
    view.addEventListener("scroll", onScroll, { passive: true });
    sized.observe(view);
    return () => {
      view.removeEventListener("scroll", onScroll);
      sized.disconnect();
    };
  }, [view, kept]);
  return useMemo(
    () => ({
      scrollTop: () => (kept.known || !view ? kept.top : (kept.top = view.scrollTop)),
      height: () => kept.height,
      scrollTo(top: number) {
        if (!view) return;
        view.scrollTop = top;
        // The browser keeps the top within the content: what it made of it is read next time.
        kept.known = false;
      },
    }),
    [view, kept],
  );
}
