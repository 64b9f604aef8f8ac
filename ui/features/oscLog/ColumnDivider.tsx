// The handle at a header's right edge that resizes the columns on both sides of it, by pointer
// drag (captured) or by Arrow Left / Arrow Right.
import { Box } from "@mui/material";
import { useRef, type KeyboardEvent, type PointerEvent } from "react";
import { moveDivider } from "./columnWidths";

interface Drag {
  pointerId: number;
  startX: number;
  startWidths: number[];
  before: number[] | null;
}

export interface ColumnDividerProps {
  label: string;
  divider: number;
  widths: number[];
  // The widths the user set so far (none: they follow the container); a cancelled drag returns to them.
  manualWidths: number[] | null;
  onWidths: (widths: number[] | null) => void;
}

const KEY_STEP = 10;

export function ColumnDivider({ label, divider, widths, manualWidths, onWidths }: ColumnDividerProps) {
  const drag = useRef<Drag | null>(null);
  const follow = (e: PointerEvent<HTMLElement>) => {
    const d = drag.current;
    if (!d || d.pointerId !== e.pointerId) return null;
    onWidths(moveDivider(d.startWidths, divider, e.clientX - d.startX));
    return d;
  };
  const end = (e: PointerEvent<HTMLElement>) => {
    if (e.currentTarget.hasPointerCapture?.(e.pointerId)) e.currentTarget.releasePointerCapture(e.pointerId);
    drag.current = null;
  };
  return (
    <Box
      role="separator"
      aria-orientation="vertical"
      aria-label={`Resize ${label} column`}
      tabIndex={0}
      data-testid="osc-log-divider"
      onPointerDown={(e) => {
        e.preventDefault();
        e.currentTarget.setPointerCapture?.(e.pointerId);
        drag.current = { pointerId: e.pointerId, startX: e.clientX, startWidths: [...widths], before: manualWidths };
      }}
      onPointerMove={follow}
      onPointerUp={(e) => {
        if (follow(e)) end(e);
      }}
      onPointerCancel={(e) => {
        const d = drag.current;
        if (!d || d.pointerId !== e.pointerId) return;
        onWidths(d.before);
        end(e);
      }}
      onKeyDown={(e: KeyboardEvent<HTMLElement>) => {
        if (e.key !== "ArrowLeft" && e.key !== "ArrowRight") return;
        e.preventDefault();
        onWidths(moveDivider(widths, divider, e.key === "ArrowRight" ? KEY_STEP : -KEY_STEP));
      }}
      sx={{
        position: "absolute", top: "20%", right: -12, width: 24, height: "60%", zIndex: 1,
        cursor: "col-resize", touchAction: "none", display: "flex", justifyContent: "center",
        "&::after": { content: '""', width: 2, height: "100%", backgroundColor: "action.disabled" },
        "&:focus-visible": { outline: "2px solid", outlineColor: "primary.main" },
      }}
    />
  );
}
