// The table view: one 48 px row per cue of a visible category, in cue order, virtualised so that
// only the rows near the visible band are mounted. Edit mode edits the cue's fields in place;
// performance mode is read-only with a Go button per row.
import { Box, Button, Checkbox, IconButton, InputBase } from "@mui/material";
import DeleteIcon from "@mui/icons-material/Delete";
import { useVirtualizer } from "@tanstack/react-virtual";
import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent, type PointerEvent } from "react";
import type { CueState, VisibleCueCategory } from "../cues/cueTypes";
import { useShowSelector } from "../show/hooks";
import { userSettingsSelectors } from "../show/selectors";
import { editSelectionActions, standbyActions } from "../show/sessionActions";
import { showActions } from "../show/showActions";
import { userSettingsActions } from "../show/userSettingsActions";
import { columnWidthsFor, resizeAtDivider, type ColumnSpec } from "./columnWidths";
import { EDIT_COLUMNS, PERFORMANCE_COLUMNS, TABLE_ROW_HEIGHT } from "./columns";
import { selectionAfterClick } from "../cueEditing/clickSelection";
import type { FollowMode } from "../documentWindow/showTypes";
import { AddExtensionButton, ExtensionControls } from "../cueEditing/expandedEditor/ExtensionControls";
import { CategorySelector, useEditingContext } from "../cueEditing/expandedEditor/ExpandedCueEditor";
import { uiActions, useAppDispatch, useAppSelector } from "../uiStore/uiStore";
import { tableFollowScrollTop } from "./tableFollow";

export interface TableViewProps {
  cues: readonly CueState[];
  categories: ReadonlyMap<string, VisibleCueCategory>;
  mode: "editMode" | "performanceMode" | "customizeViewMode";
  selection: readonly string[];
  onSelect(ids: string[]): void;
  onGo?(cueId: string): void;
  followMode?: FollowMode;
  followPosition?: number;
}

const EMPTY_WIDTHS: Record<string, number> = {};

/** Where the 4 px insertion bar is drawn in the list, or null when nothing is dragged over it. */
export function insertionMarkerTop(insertion: { position: unknown; cueId: string } | null, rows: readonly { id: string }[]): number | null {
  if (!insertion) return null;
  if (insertion.position === "start") return 0;
  if (insertion.position === "end") return Math.max(0, rows.length * TABLE_ROW_HEIGHT - 4);
  const index = rows.findIndex((row) => row.id === insertion.cueId);
  if (index < 0) return null;
  return insertion.position === "before" ? Math.max(0, index * TABLE_ROW_HEIGHT - 2) : (index + 1) * TABLE_ROW_HEIGHT - 2;
}

function NewRowFlash({ colour }: { colour: string }) {
  return (
    <Box
      aria-hidden
      className="TableNewCueFlash"
      sx={{
        position: "absolute",
        inset: 0,
        pointerEvents: "none",
        bgcolor: `color-mix(in srgb, ${colour} 30%, transparent)`,
        animation: "tableNewCueRowFade 1200ms ease-out forwards",
        "@keyframes tableNewCueRowFade": { from: { opacity: 1 }, to: { opacity: 0 } },
      }}
    />
  );
}

function useContainerWidth(element: HTMLElement | null): number {
  const [width, setWidth] = useState(0);
  useLayoutEffect(() => {
    if (!element) return;
    setWidth(element.clientWidth);
    const observer = new ResizeObserver(() => setWidth(element.clientWidth));
    observer.observe(element);
    return () => observer.disconnect();
  }, [element]);
  return width;
}

function Divider({ column, onDrag, onKey }: { column: string; onDrag(event: PointerEvent<HTMLDivElement>): void; onKey(delta: number): void }) {
  return (
    <Box
      role="separator"
      aria-orientation="vertical"
      aria-label={`Resize ${column} column`}
      tabIndex={0}
      onPointerDown={onDrag}
      onKeyDown={(event: KeyboardEvent) => {
        if (event.key === "ArrowLeft" || event.key === "ArrowRight") {
          event.preventDefault();
          onKey(event.key === "ArrowRight" ? 10 : -10);
        }
      }}
      sx={{
        position: "absolute",
        top: 0,
        bottom: 0,
        right: -12,
        width: 24,
        cursor: "col-resize",
        zIndex: 2,
        "&::after": { content: '""', position: "absolute", left: 11, top: 4, bottom: 4, width: 2, bgcolor: "action.disabled" },
      }}
    />
  );
}

function EditingCategory({ cue, selection }: { cue: CueState; selection: readonly string[] }) {
  const { categories } = useEditingContext();
  return <CategorySelector cue={cue} categories={categories} selection={selection} />;
}

// The extension controls in compact pills, then "Add Cue Extension" at the right; the pills
// scroll sideways without a scroll bar and come to their end when an extension is added.
function EditingExtensions({ cue, selection }: { cue: CueState; selection: readonly string[] }) {
  const { timers, destinations } = useEditingContext();
  const strip = useRef<HTMLDivElement>(null);
  const count = cue.cueExtensions.length;
  const previous = useRef(count);
  useEffect(() => {
    if (count > previous.current) strip.current?.scrollTo?.({ left: strip.current.scrollWidth, behavior: "smooth" });
    previous.current = count;
  }, [count]);
  return (
    <Box sx={{ display: "flex", alignItems: "center", minWidth: 0 }}>
      <Box ref={strip} sx={{ flex: 1, minWidth: 0, overflowX: "auto", scrollbarWidth: "none", "&::-webkit-scrollbar": { display: "none" } }}>
        <ExtensionControls cue={cue} selection={selection} timers={timers} destinations={destinations} compact />
      </Box>
      <AddExtensionButton cue={cue} selection={selection} timers={timers} />
    </Box>
  );
}

function Cell({ column, cue, category, editing, selection, onGo }: { column: ColumnSpec; cue: CueState; category: VisibleCueCategory | undefined; editing: boolean; selection: readonly string[]; onGo?(id: string): void }) {
  const tint = `${category?.color ?? "#888888"}60`;
  switch (column.id) {
    case "cueType":
      return (
        <Box sx={{ bgcolor: tint, borderRadius: "4px", px: 1, mr: "20px", py: 0.5, whiteSpace: "nowrap", overflow: "hidden", textOverflow: "ellipsis" }}>
          {editing ? <EditingCategory cue={cue} selection={selection} /> : (category?.shortHand ?? "??")}
        </Box>
      );
    case "cueNumber":
      return editing ? (
        <InputBase
          value={cue.cueNumber}
          inputProps={{ "aria-label": "Cue number", id: `TableCueNumber${cue.id}` }}
          onChange={(event) => showActions.updateCueNumber(cue.id, event.target.value)}
          onKeyDown={(event) => event.key === "Enter" && !event.nativeEvent.isComposing && (event.target as HTMLElement).blur()}
          sx={{ width: "100%" }}
        />
      ) : (
        <span>{cue.cueNumber}</span>
      );
    case "cueNotes":
    case "cueDescription": {
      const text = (column.id === "cueNotes" ? cue.cueNotes : cue.cueDescription) ?? "";
      if (!editing) {
        return (
          <Box component="span" title={text} sx={{ whiteSpace: "nowrap", overflow: "hidden", textOverflow: "ellipsis", display: "block" }}>
            {text}
          </Box>
        );
      }
      const store = column.id === "cueNotes" ? showActions.updateCueNote : showActions.updateCueDescription;
      return (
        <InputBase
          value={text}
          inputProps={{ "aria-label": column.header, id: `Table${column.id}${cue.id}` }}
          onChange={(event) => store(cue.id, event.target.value)}
          onKeyDown={(event) => event.key === "Enter" && !event.nativeEvent.isComposing && (event.target as HTMLElement).blur()}
          sx={{ width: "100%" }}
        />
      );
    }
    case "pageNumber":
      return <span>{cue.cuePosition?.page ?? "?"}</span>;
    case "cueExtensions":
      return editing ? (
        <EditingExtensions cue={cue} selection={selection} />
      ) : (
        <span>{cue.cueExtensions.map((e) => Object.keys(e).find((k) => ["flag", "timer", "osc", "clock"].includes(k))).filter(Boolean).join(" · ")}</span>
      );
    case "goToButton":
      return (
        <Button variant="outlined" size="small" sx={{ minWidth: 36, width: 36, height: 36 }} aria-label={`Go to cue ${cue.cueNumber}`}>
          ↗
        </Button>
      );
    case "delete":
      return (
        <IconButton
          color="error"
          sx={{ width: 36, height: 36 }}
          aria-label={`Delete cue ${cue.cueNumber}`}
          onClick={() => {
            showActions.deleteCue(cue.id);
            editSelectionActions.deselectCues([cue.id]);
            standbyActions.deleteCueStandbyStates([cue.id]);
          }}
        >
          <DeleteIcon fontSize="small" />
        </IconButton>
      );
    case "executeCues":
      return (
        <Button variant="outlined" color="success" size="small" aria-label={`Go cue ${cue.cueNumber}`} onClick={() => onGo?.(cue.id)}>
          Go
        </Button>
      );
    default:
      return null;
  }
}

interface RowHandlers {
  clickRow(cue: CueState, event: { shiftKey: boolean; metaKey: boolean; ctrlKey: boolean }): void;
  toggleInEdit(cue: CueState, shift: boolean): void;
  go(cueId: string): void;
}

interface TableRowProps {
  cue: CueState;
  index: number;
  start: number;
  isSelected: boolean;
  isNew: boolean;
  template: string;
  columns: readonly ColumnSpec[];
  category: VisibleCueCategory | undefined;
  editing: boolean;
  selection: readonly string[];
  handlers: RowHandlers;
}

const TableRow = memo(function TableRow({ cue, index, start, isSelected, isNew, template, columns, category, editing, selection, handlers }: TableRowProps) {
  return (
    <Box
      id={`TableViewRow${cue.id}`}
      className="TableViewRow"
      data-index={index}
      onClick={(event) => handlers.clickRow(cue, event)}
      sx={{
        position: "absolute",
        top: 0,
        left: 0,
        right: 0,
        height: TABLE_ROW_HEIGHT,
        transform: `translateY(${start}px)`,
        display: "grid",
        gridTemplateColumns: template,
        alignItems: "center",
        boxSizing: "border-box",
        border: "2px solid",
        borderColor: isSelected ? "success.main" : "transparent",
        bgcolor: index % 2 === 0 ? "action.hover" : "background.default",
      }}
    >
      {isNew && <NewRowFlash colour={category?.color ?? "#888888"} />}
      {columns.map((column) => (
        <Box key={column.id} sx={{ px: 1, minWidth: 0 }} onClick={column.id === "select" ? (e) => (e.stopPropagation(), handlers.toggleInEdit(cue, e.shiftKey)) : undefined}>
          {column.id === "select" ? (
            <Checkbox size="small" checked={isSelected} readOnly slotProps={{ input: { "aria-label": `Select cue ${cue.cueNumber}` } }} />
          ) : (
            <Cell column={column} cue={cue} category={category} editing={editing} selection={selection} onGo={handlers.go} />
          )}
        </Box>
      ))}
    </Box>
  );
});

export function TableView({ cues, categories, mode, selection, onSelect, onGo, followMode = "alwaysFollow", followPosition = 0 }: TableViewProps) {
  const editing = mode === "editMode";
  const columns = editing ? EDIT_COLUMNS : PERFORMANCE_COLUMNS;
  const rows = useMemo(() => cues.filter((cue) => categories.get(cue.cueCategory)?.visible !== false), [cues, categories]);
  const stored = useShowSelector(useCallback((state) => userSettingsSelectors.tableViewOptions(state).columnWidths ?? EMPTY_WIDTHS, []));
  const zoom = useShowSelector(useCallback((state) => userSettingsSelectors.tableViewZoomLevel(state), []));
  const [outer, setOuter] = useState<HTMLDivElement | null>(null);
  const scrollRef = useRef<HTMLDivElement | null>(null);
  const containerWidth = useContainerWidth(outer);
  const fitted = useMemo(() => columnWidthsFor(columns, containerWidth / (zoom || 1), stored), [columns, containerWidth, zoom, stored]);
  // Widths while a divider is dragged; stored on release.
  const [liveWidths, setLiveWidths] = useState<number[] | null>(null);
  const widths = liveWidths ?? fitted;
  const template = widths.map((w) => `${w}px`).join(" ");
  const totalWidth = Math.max(containerWidth / (zoom || 1), widths.reduce((a, b) => a + b, 0));
  const selected = useMemo(() => new Set(selection), [selection]);

  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scrollRef.current,
    estimateSize: () => TABLE_ROW_HEIGHT,
    overscan: 4,
    getItemKey: (index) => rows[index]?.id ?? index,
  });

  const storeWidths = (next: number[]) => {
    const merged = { ...stored };
    columns.forEach((column, i) => (merged[column.id] = next[i]));
    userSettingsActions.setTableViewColumnWidths(merged);
  };
  const minimums = columns.map((c) => c.minWidth);

  const startDrag = (divider: number) => (event: PointerEvent<HTMLDivElement>) => {
    event.preventDefault();
    const startX = event.clientX;
    const start = widths;
    let latest = start;
    const move = (e: globalThis.PointerEvent) => {
      latest = resizeAtDivider(start, minimums, divider, (e.clientX - startX) / (zoom || 1));
      setLiveWidths(latest);
    };
    const end = (e: globalThis.PointerEvent) => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", end);
      window.removeEventListener("pointercancel", end);
      setLiveWidths(null);
      if (e.type === "pointerup") storeWidths(latest);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", end);
    window.addEventListener("pointercancel", end);
  };

  // Edit mode brings the last selected row into view; performance mode follows the selection
  // as the user's follow mode says.
  const lastSelected = selection[selection.length - 1];
  useEffect(() => {
    if (!editing || !lastSelected) return;
    const index = rows.findIndex((row) => row.id === lastSelected);
    if (index >= 0) virtualizer.scrollToIndex(index, { align: "auto" });
    // Rows changing alone does not move the view.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [lastSelected, editing]);
  useEffect(() => {
    const view = scrollRef.current;
    if (editing || !view) return;
    const index = new Map(rows.map((row, i) => [row.id, i]));
    const rendered = new Set(virtualizer.getVirtualItems().map((item) => item.index));
    const next = tableFollowScrollTop({
      mode: followMode,
      position: followPosition,
      selectedIndices: selection.map((id) => index.get(id) ?? -1),
      rendered: (i) => rendered.has(i),
      scrollTop: view.scrollTop,
      bandHeight: view.clientHeight,
    });
    if (next !== null) view.scrollTop = next;
    // The scroll position is read, not followed.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [selection, rows, editing, followMode, followPosition]);

  // A row just added from the table flashes, then its mark is cleared.
  const dispatch = useAppDispatch();
  const newCueId = useAppSelector((state) => state.window.tableNewCueId);
  useEffect(() => {
    if (!newCueId) return;
    const index = rows.findIndex((row) => row.id === newCueId);
    if (index >= 0) virtualizer.scrollToIndex(index, { align: "auto" });
    const timer = setTimeout(() => dispatch(uiActions.setTableNewCueId(null)), 1500);
    return () => clearTimeout(timer);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [newCueId]);
  const insertion = useAppSelector((state) => state.window.tableDropInsertion);
  const markerTop = insertionMarkerTop(insertion, rows);

  // Rows are memoised (scrolling re-renders the table, not its rows): their handlers read the
  // latest selection and rows through a ref.
  const latest = useRef({ editing, selection, rows, onSelect, onGo });
  latest.current = { editing, selection, rows, onSelect, onGo };
  const handlers = useMemo<RowHandlers>(
    () => ({
      clickRow: (cue, event) => {
        const { editing, selection, rows, onSelect } = latest.current;
        if (editing) return;
        onSelect(selectionAfterClick(selection, rows.map((r) => r.id), cue.id, { shift: event.shiftKey, command: event.metaKey || event.ctrlKey }));
      },
      toggleInEdit: (cue, shift) => {
        const { selection, rows, onSelect } = latest.current;
        if (shift) onSelect(selectionAfterClick(selection, rows.map((r) => r.id), cue.id, { shift: true, command: false }));
        else onSelect(selection.includes(cue.id) ? selection.filter((id) => id !== cue.id) : [...selection, cue.id]);
      },
      go: (cueId) => latest.current.onGo?.(cueId),
    }),
    [],
  );

  return (
    <Box ref={setOuter} id="TableView" sx={{ position: "absolute", inset: 0, overflowX: "auto", overflowY: "hidden", zoom, zIndex: 20, bgcolor: "background.default" }}>
      <Box sx={{ display: "flex", flexDirection: "column", height: "100%", width: totalWidth }}>
        <Box
          id="TableViewHeader"
          sx={{ display: "grid", gridTemplateColumns: template, borderBottom: "1px solid #ccc", py: "10px", bgcolor: "background.default", flex: "none" }}
        >
          {columns.map((column, i) => (
            <Box key={column.id} sx={{ position: "relative", px: 1, fontSize: "0.875rem", fontWeight: 600, whiteSpace: "nowrap", overflow: "hidden", textOverflow: "ellipsis" }}>
              {column.header}
              {i < columns.length - 1 && (
                <Divider column={column.id} onDrag={startDrag(i)} onKey={(delta) => storeWidths(resizeAtDivider(widths, minimums, i, delta))} />
              )}
            </Box>
          ))}
        </Box>
        <Box id="TableViewScrollView" ref={scrollRef} onDragStart={(e) => e.preventDefault()} sx={{ flex: 1, overflowY: "auto", overflowX: "hidden", position: "relative" }}>
          <Box sx={{ height: virtualizer.getTotalSize(), position: "relative" }}>
            {markerTop !== null && (
              <Box id="TableInsertionMarker" sx={{ position: "absolute", left: 0, right: 0, top: markerTop, height: 4, borderRadius: "2px", bgcolor: "primary.main", zIndex: 3, pointerEvents: "none" }} />
            )}
            {virtualizer.getVirtualItems().map((item) => {
              const cue = rows[item.index];
              return (
                <TableRow
                  key={cue.id}
                  cue={cue}
                  index={item.index}
                  start={item.start}
                  isSelected={selected.has(cue.id)}
                  isNew={cue.id === newCueId}
                  template={template}
                  columns={columns}
                  category={categories.get(cue.cueCategory)}
                  editing={editing}
                  selection={selection}
                  handlers={handlers}
                />
              );
            })}
          </Box>
        </Box>
      </Box>
    </Box>
  );
}
