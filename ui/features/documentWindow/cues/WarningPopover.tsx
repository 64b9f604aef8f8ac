// A cue's active warnings in a dark box beside it, one per line; `place` puts it (absolutely)
// over the script's cue body or the table's row.
import type { CSSProperties } from "react";
import { WARNING_POPOVER_ATTRIBUTE } from "./useWarningPopover";

export function WarningPopover({ cueId, lines, place }: { cueId: string; lines: readonly string[]; place: CSSProperties }) {
  return (
    <div
      {...{ [WARNING_POPOVER_ATTRIBUTE]: cueId }}
      role="tooltip"
      onMouseDown={(e) => e.stopPropagation()}
      style={{
        position: "absolute",
        ...place,
        width: "max-content",
        maxWidth: 280,
        boxSizing: "border-box",
        padding: "6px 10px",
        borderRadius: 6,
        background: "rgba(15, 23, 42, 0.95)",
        backdropFilter: "blur(8px)",
        boxShadow: "0 4px 14px rgba(0, 0, 0, 0.3)",
        color: "#fff",
        font: "400 12px/1.4 Inter, Avenir, Helvetica, Arial, sans-serif",
        whiteSpace: "normal",
        cursor: "default",
      }}
    >
      {lines.map((line, i) => (
        <div key={i}>{line}</div>
      ))}
    </div>
  );
}
