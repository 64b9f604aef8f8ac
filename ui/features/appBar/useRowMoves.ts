// Rows of a list that change places glide from their old place to the new one: after each
// render the rows (children carrying `data-row-key`) are measured, and those that moved start
// from their old offset.
import { useLayoutEffect, useRef, type RefObject } from "react";
import { movedRows, prefersReducedMotion, ROW_EASING, ROW_MOVE_MS } from "./barMotion";

export function useRowMoves(list: RefObject<HTMLElement | null>) {
  const tops = useRef(new Map<string, number>());
  useLayoutEffect(() => {
    const element = list.current;
    if (!element) {
      tops.current = new Map();
      return;
    }
    const rows = new Map<string, HTMLElement>();
    for (const row of element.querySelectorAll<HTMLElement>("[data-row-key]")) rows.set(row.dataset.rowKey!, row);
    // Measured where the layout puts them, not where a running glide has them now.
    const now = new Map([...rows].map(([key, row]) => [key, row.offsetTop]));
    const moved = movedRows(tops.current, now);
    tops.current = now;
    if (prefersReducedMotion()) return;
    for (const [key, offset] of moved) {
      const row = rows.get(key)!;
      if (typeof row.animate !== "function") continue;
      row.animate([{ transform: `translateY(${offset}px)` }, { transform: "translateY(0)" }], { duration: ROW_MOVE_MS, easing: ROW_EASING });
    }
  });
}
