// One 48 px row of the table. Rows are memoised on plain values (the cue object, its category's
// colour and short hand, its selected and done flags, the column layout): a store change, a scroll
// or a selection elsewhere re-renders only the rows whose own values changed. Their cells are
// plain fields and buttons styled like the MUI ones; menus and popovers mount when opened, and the
// selection a control applies to is read when it acts.
import { memo, useEffect, useMemo, useRef, type ReactNode } from "react";
import type { CueState } from "../cues/cueTypes";
import { ExtensionBadges } from "../cueEditing/extensions/ExtensionBadges";
import { AddExtensionButton, ExtensionControls } from "../cueEditing/extensions/ExtensionControls";
import { HoverTip } from "../cueEditing/plainControls/HoverTip";
import { PlainIcon } from "../cueEditing/plainControls/plainIcons";
import { showActions } from "../show/showActions";
import { storedCue, useStoredTextField } from "../cueEditing/storedTextField";
import { CategoryButton } from "./CategoryButton";
import type { ColumnSpec } from "./columnWidths";
import { TABLE_ROW_HEIGHT } from "./columns";

export interface RowHandlers {
  clickRow(cueId: string, event: { shiftKey: boolean; metaKey: boolean; ctrlKey: boolean }): void;
  toggleInEdit(cueId: string, shift: boolean): void;
  go(cueId: string): void;
  goTo(cueId: string): void;
  remove(cueId: string): void;
}

export interface TableRowProps {
  cue: CueState;
  index: number;
  start: number;
  isSelected: boolean;
  isNew: boolean;
  /** Performance mode: the cue's standby state is "complete". */
  done: boolean;
  template: string;
  columns: readonly ColumnSpec[];
  colour: string;
  shortHand: string;
  editing: boolean;
  handlers: RowHandlers;
}

const leaveOnEnter = (event: React.KeyboardEvent<HTMLInputElement>) => {
  if (event.key === "Enter" && !event.nativeEvent.isComposing) event.currentTarget.blur();
};

function NewRowFlash({ colour }: { colour: string }) {
  return (
    <div
      aria-hidden
      className="TableNewCueFlash"
      style={{ position: "absolute", inset: 0, pointerEvents: "none", background: `color-mix(in srgb, ${colour} 30%, transparent)`, animation: "tableNewCueRowFade 1200ms ease-out forwards" }}
    />
  );
}

/** The row of pills: scrolls sideways without a scroll bar, fades at an edge with more beyond it. */
function PillStrip({ count, children }: { count: number; children: ReactNode }) {
  const strip = useRef<HTMLDivElement>(null);
  const previous = useRef(count);
  useEffect(() => {
    const element = strip.current;
    return element ? watchEdges(element) : undefined;
  }, []);
  useEffect(() => {
    const element = strip.current;
    if (!element || count === previous.current) return;
    if (count > previous.current) element.scrollTo?.({ left: element.scrollWidth, behavior: "smooth" });
    previous.current = count;
    markEdges(element);
  }, [count]);
  return (
    <div className="TablePillStripFrame">
      <div ref={strip} className="TablePillStrip" onScroll={(e) => markEdges(e.currentTarget)} style={{ flex: 1, minWidth: 0, overflowX: "auto", scrollbarWidth: "none" }}>
        {children}
      </div>
      <div className="TablePillFade" aria-hidden />
    </div>
  );
}

// The strip's fade: a veil in the row's colour over 20 px at each edge that has more content
// beyond it (tableRowStyles draws it).
function markEdges(strip: HTMLElement) {
  const left = strip.scrollLeft > 0;
  const right = strip.scrollLeft + strip.clientWidth < strip.scrollWidth - 1;
  const fade = `${left ? "l" : ""}${right ? "r" : ""}`;
  if (strip.dataset.fade !== fade) strip.dataset.fade = fade;
}

// A strip's edges are first marked (and marked again when its column is resized) by one observer
// for every strip: it reports after the frame's layout, so a row coming into view while the table
// scrolls reads no layout of its own.
let edgeObserver: ResizeObserver | null = null;
function watchEdges(strip: HTMLElement): () => void {
  edgeObserver ??= new ResizeObserver((entries) => entries.forEach((entry) => markEdges(entry.target as HTMLElement)));
  edgeObserver.observe(strip);
  return () => edgeObserver?.unobserve(strip);
}

function TextCell({ cue, column }: { cue: CueState; column: "cueNotes" | "cueDescription" }) {
  const text = (column === "cueNotes" ? cue.cueNotes : cue.cueDescription) ?? "";
  return (
    <span
      className="TableCellText"
      // The full text as tooltip only when the cell cuts it.
      onPointerEnter={(event) => (event.currentTarget.title = event.currentTarget.scrollWidth > event.currentTarget.clientWidth ? text : "")}
      style={{ display: "block", whiteSpace: "nowrap", overflow: "hidden", textOverflow: "ellipsis" }}
    >
      {text}
    </span>
  );
}

type TextColumn = "cueNumber" | "cueNotes" | "cueDescription";
const storeText: Record<TextColumn, (cueId: string, text: string) => void> = {
  cueNumber: showActions.updateCueNumber,
  cueNotes: showActions.updateCueNote,
  cueDescription: showActions.updateCueDescription,
};

// A number, notes or description cell: it keeps its text in its element, as the cue editor's
// fields do, so that a key typed renders neither the row nor the table.
function TextField({ cueId, column, label }: { cueId: string; column: TextColumn; label: string }) {
  const input = useRef<HTMLInputElement>(null);
  const stored = useMemo(
    () => ({ read: () => String(storedCue(cueId)?.[column] ?? ""), write: (text: string) => storeText[column](cueId, text) }),
    [cueId, column],
  );
  const { defaultValue, onChange } = useStoredTextField(stored, input);
  const id = column === "cueNumber" ? `TableCueNumber${cueId}` : `Table${column}${cueId}`;
  return <input ref={input} className="wf-input" id={id} aria-label={label} defaultValue={defaultValue} onChange={onChange} onKeyDown={leaveOnEnter} />;
}

function EditCell({ column, cue, handlers }: { column: ColumnSpec; cue: CueState; handlers: RowHandlers }) {
  switch (column.id) {
    case "cueNumber":
      return <TextField cueId={cue.id} column="cueNumber" label="Cue number" />;
    case "cueNotes":
    case "cueDescription":
      return <TextField cueId={cue.id} column={column.id} label={column.header} />;
    case "cueExtensions":
      return (
        <span style={{ display: "flex", alignItems: "center", minWidth: 0 }}>
          <PillStrip count={cue.cueExtensions.length}>
            <ExtensionControls cue={cue} compact />
          </PillStrip>
          <AddExtensionButton cue={cue} />
        </span>
      );
    case "goToButton":
      return (
        <HoverTip title="Go to cue">
          <button type="button" className="wf-outlined" aria-label={`Go to cue ${cue.cueNumber}`} onClick={() => handlers.goTo(cue.id)} style={{ width: 36, padding: 0 }}>
            <PlainIcon name="goTo" />
          </button>
        </HoverTip>
      );
    case "delete":
      return (
        <button type="button" className="wf-icon-button wf-error" aria-label={`Delete cue ${cue.cueNumber}`} onClick={() => handlers.remove(cue.id)} style={{ width: 36, height: 36 }}>
          <PlainIcon name="delete" />
        </button>
      );
    default:
      return null;
  }
}

function ReadCell({ column, cue, handlers }: { column: ColumnSpec; cue: CueState; handlers: RowHandlers }) {
  switch (column.id) {
    case "cueNumber":
      return <span>{cue.cueNumber}</span>;
    case "cueNotes":
    case "cueDescription":
      return <TextCell cue={cue} column={column.id} />;
    case "cueExtensions":
      return (
        <PillStrip count={cue.cueExtensions.length}>
          <ExtensionBadges cue={cue} compact />
        </PillStrip>
      );
    case "executeCues":
      return (
        <button
          type="button"
          className="wf-outlined wf-success"
          aria-label={`Go cue ${cue.cueNumber}`}
          onClick={(event) => {
            event.stopPropagation();
            handlers.go(cue.id);
          }}
        >
          Go
        </button>
      );
    default:
      return null;
  }
}

export const TableRow = memo(function TableRow({ cue, index, start, isSelected, isNew, done, template, columns, colour, shortHand, editing, handlers }: TableRowProps) {
  return (
    <div
      id={`TableViewRow${cue.id}`}
      className={`TableViewRow ${index % 2 === 0 ? "TableViewRowEven" : "TableViewRowOdd"}${isSelected ? " TableViewRowSelected" : ""}`}
      data-index={index}
      onClick={(event) => !editing && handlers.clickRow(cue.id, event)}
      style={{ transform: `translateY(${start}px)`, gridTemplateColumns: template, height: TABLE_ROW_HEIGHT, opacity: done ? 0.5 : undefined }}
    >
      {isNew && <NewRowFlash colour={colour} />}
      {columns.map((column) => (
        <div key={column.id} className={column.id === "cueType" ? "TableViewCell TableViewTintCell" : "TableViewCell"}>
          {column.id === "select" ? (
            <input
              type="checkbox"
              className="wf-checkbox"
              aria-label={`Select cue ${cue.cueNumber}`}
              checked={isSelected}
              onChange={() => undefined}
              onClick={(event) => {
                event.stopPropagation();
                handlers.toggleInEdit(cue.id, event.shiftKey);
              }}
            />
          ) : column.id === "cueType" ? (
            <div className="TableCategoryTint" style={{ background: `${colour}60` }}>
              {editing ? <CategoryButton cue={cue} shortHand={shortHand} /> : shortHand}
            </div>
          ) : column.id === "pageNumber" ? (
            <span>{cue.cuePosition?.page ?? "?"}</span>
          ) : editing ? (
            <EditCell column={column} cue={cue} handlers={handlers} />
          ) : (
            <ReadCell column={column} cue={cue} handlers={handlers} />
          )}
        </div>
      ))}
    </div>
  );
});
