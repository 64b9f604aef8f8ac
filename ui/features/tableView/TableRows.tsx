// The table's virtualised rows: fixed 48 px rows, nothing measured, only the rows near the
// visible band mounted. A scroll re-renders this list alone (the table around it, its header
// and its styled boxes, stays as it is), and of the list only the rows that come into view.
import { useVirtualizer, type Virtualizer } from "@tanstack/react-virtual";
import { memo, useCallback, type MutableRefObject } from "react";
import type { CueState, VisibleCueCategory } from "../cues/cueTypes";
import type { ColumnSpec } from "./columnWidths";
import { TABLE_ROW_HEIGHT } from "./columns";
import { TableRow, type RowHandlers } from "./TableRow";
import { WarningPopover } from "../documentWindow/cues/WarningPopover";

/** Rows mounted beyond each edge of the band: enough that a fast scroll never shows a gap. */
export const TABLE_OVERSCAN = 4;

export type TableVirtualizer = Virtualizer<HTMLDivElement, Element>;

export interface TableRowsProps {
  scrollElement: HTMLDivElement | null;
  rows: readonly CueState[];
  categories: ReadonlyMap<string, VisibleCueCategory>;
  columns: readonly ColumnSpec[];
  template: string;
  selected: ReadonlySet<string>;
  newCueId: string | null;
  editing: boolean;
  /** The cues whose row is dimmed ("complete" outside edit mode). */
  done: ReadonlySet<string>;
  markerTop: number | null;
  handlers: RowHandlers;
  /** Given the virtualiser, for the table's scrolling to a row. */
  virtualizerRef: MutableRefObject<TableVirtualizer | null>;
  /** The cue whose warning popover is open, with its lines. */
  warningPopover: { cueId: string; lines: readonly string[] } | null;
}

const rowHeight = () => TABLE_ROW_HEIGHT;
const WARNING_GAP = 6;
const warnedPlace = (index: number) =>
  index === 0
    ? { left: 12, top: TABLE_ROW_HEIGHT + WARNING_GAP, zIndex: 2 }
    : { left: 12, top: index * TABLE_ROW_HEIGHT - WARNING_GAP, transform: "translateY(-100%)", zIndex: 2 };

export const TableRows = memo(function TableRows({ scrollElement, rows, categories, columns, template, selected, newCueId, editing, done, markerTop, handlers, virtualizerRef, warningPopover }: TableRowsProps) {
  // The virtualiser lays out every row again (2,000 of them in a large show) whenever the key
  // function is a new one, so it changes only with the rows, not on every scroll.
  const rowKey = useCallback((index: number) => rows[index]?.id ?? index, [rows]);
  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scrollElement,
    estimateSize: rowHeight,
    overscan: TABLE_OVERSCAN,
    getItemKey: rowKey,
  });
  virtualizerRef.current = virtualizer;
  const warnedRow = warningPopover && warningPopover.lines.length > 0 ? rows.findIndex((cue) => cue.id === warningPopover.cueId) : -1;
  return (
    <div style={{ height: virtualizer.getTotalSize(), position: "relative" }}>
      {markerTop !== null && <div id="TableInsertionMarker" style={{ top: markerTop }} />}
      {virtualizer.getVirtualItems().map((item) => {
        const cue = rows[item.index];
        const category = categories.get(cue.cueCategory);
        return (
          <TableRow
            key={cue.id}
            cue={cue}
            index={item.index}
            start={item.start}
            isSelected={selected.has(cue.id)}
            isNew={cue.id === newCueId}
            done={done.has(cue.id)}
            template={template}
            columns={columns}
            colour={category?.color ?? "#888888"}
            shortHand={category?.shortHand ?? "??"}
            editing={editing}
            handlers={handlers}
          />
        );
      })}
      {warningPopover && warnedRow >= 0 && (
        // Beside the row, not in it: a row contains its own painting. Above the row, but below
        // the first one, where the view would cut it off.
        <WarningPopover cueId={warningPopover.cueId} lines={warningPopover.lines} place={warnedPlace(warnedRow)} />
      )}
    </div>
  );
});
