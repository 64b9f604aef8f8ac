// A vertical list reordered by dragging a row's handle (or Alt+arrow keys on the handle): the
// dragged row follows the pointer, the list scrolls near its edges, and one move is reported
// on drop with the old and new index. Escape or a drop in place changes nothing.
import DragIndicatorIcon from "@mui/icons-material/DragIndicator";
import { Box, IconButton } from "@mui/material";
import { useEffect, useRef, useState, type KeyboardEvent, type PointerEvent, type ReactNode } from "react";

/** The final index of a row dropped at `pointerY`, given the other rows' midpoints in list order. */
export function dropIndex(midpoints: readonly number[], from: number, pointerY: number): number {
  let index = 0;
  midpoints.forEach((mid, i) => {
    if (i !== from && mid < pointerY) index++;
  });
  return index;
}

// Scroll speed near an edge grows with how far inside the edge zone the pointer is.
const EDGE = 48;
const ACCELERATION = 40;

function scrollParent(element: HTMLElement | null): HTMLElement | null {
  for (let e = element?.parentElement ?? null; e; e = e.parentElement) {
    const overflow = getComputedStyle(e).overflowY;
    if ((overflow === "auto" || overflow === "scroll") && e.scrollHeight > e.clientHeight) return e;
  }
  return null;
}

interface Drag {
  from: number;
  startY: number;
  startScroll: number;
  pointerY: number;
  midpoints: number[];
  scroller: HTMLElement | null;
}

export function SortableRows({ ids, onMove, renderRow, label }: {
  ids: readonly string[];
  onMove(from: number, to: number): void;
  label: string;
  renderRow(id: string, index: number, handle: ReactNode): ReactNode;
}) {
  const rows = useRef(new Map<string, HTMLElement>());
  const [drag, setDrag] = useState<Drag | null>(null);
  const latest = useRef(drag);
  latest.current = drag;

  useEffect(() => {
    if (!drag) return;
    let frame = 0;
    const scrollStep = () => {
      const d = latest.current;
      const box = d?.scroller?.getBoundingClientRect();
      if (d?.scroller && box) {
        const near = d.pointerY < box.top + EDGE ? -(box.top + EDGE - d.pointerY) : d.pointerY > box.bottom - EDGE ? d.pointerY - (box.bottom - EDGE) : 0;
        if (near !== 0) {
          d.scroller.scrollTop += (near / EDGE) * (ACCELERATION / 4);
          setDrag({ ...d });
        }
      }
      frame = requestAnimationFrame(scrollStep);
    };
    frame = requestAnimationFrame(scrollStep);
    const move = (e: globalThis.PointerEvent) => setDrag((d) => (d ? { ...d, pointerY: e.clientY } : d));
    const finish = (commit: boolean) => {
      const d = latest.current;
      setDrag(null);
      if (!d || !commit) return;
      const to = dropIndex(d.midpoints, d.from, d.pointerY + ((d.scroller?.scrollTop ?? 0) - d.startScroll));
      if (to !== d.from) onMove(d.from, to);
    };
    const up = () => finish(true);
    const cancel = () => finish(false);
    const key = (e: globalThis.KeyboardEvent) => {
      if (e.key === "Escape") {
        e.stopPropagation();
        finish(false);
      }
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
    window.addEventListener("pointercancel", cancel);
    window.addEventListener("keydown", key, true);
    return () => {
      cancelAnimationFrame(frame);
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
      window.removeEventListener("pointercancel", cancel);
      window.removeEventListener("keydown", key, true);
    };
    // One set of listeners per drag.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [drag !== null]);

  const start = (index: number) => (e: PointerEvent) => {
    if (e.button !== 0) return;
    e.preventDefault();
    const midpoints = ids.map((id) => {
      const box = rows.current.get(id)?.getBoundingClientRect();
      return box ? box.top + box.height / 2 : 0;
    });
    const scroller = scrollParent(rows.current.get(ids[index]) ?? null);
    setDrag({ from: index, startY: e.clientY, startScroll: scroller?.scrollTop ?? 0, pointerY: e.clientY, midpoints, scroller });
  };
  const keyMove = (index: number) => (e: KeyboardEvent) => {
    const to = e.key === "ArrowUp" ? index - 1 : e.key === "ArrowDown" ? index + 1 : null;
    if (to === null || !e.altKey || to < 0 || to >= ids.length) return;
    e.preventDefault();
    onMove(index, to);
  };

  return (
    <Box role="list" aria-label={label} sx={{ display: "flex", flexDirection: "column", gap: "7px" }}>
      {ids.map((id, index) => {
        const dragged = drag?.from === index;
        const offset = dragged ? drag.pointerY - drag.startY + ((drag.scroller?.scrollTop ?? 0) - drag.startScroll) : 0;
        const handle = (
          <IconButton
            size="small"
            aria-label="Drag to reorder"
            title="Drag to reorder (Alt+Up or Alt+Down)"
            onPointerDown={start(index)}
            onKeyDown={keyMove(index)}
            sx={{ cursor: dragged ? "grabbing" : "grab", touchAction: "none" }}
          >
            <DragIndicatorIcon fontSize="small" />
          </IconButton>
        );
        return (
          <Box
            key={id}
            role="listitem"
            data-row-id={id}
            ref={(element: HTMLElement | null) => {
              if (element) rows.current.set(id, element);
              else rows.current.delete(id);
            }}
            sx={{ position: "relative", zIndex: dragged ? 2 : 0, transform: dragged ? `translateY(${offset}px)` : undefined, opacity: dragged ? 0.9 : 1 }}
          >
            {renderRow(id, index, handle)}
          </Box>
        );
      })}
    </Box>
  );
}
