// The table view: one 48 px row per cue of a visible category, in cue order, virtualised so that
// only the rows near the visible band are mounted. Edit mode edits the cue's fields in place;
// performance mode is read-only with a Go button per row.
import { Box, useTheme } from "@mui/material";
import { createContext, memo, useCallback, useContext, useEffect, useLayoutEffect, useMemo, useRef, useState, type CSSProperties, type Dispatch, type KeyboardEvent, type PointerEvent, type SetStateAction } from "react";
import type { CueState, VisibleCueCategory } from "../cues/cueTypes";
import { ensurePlainStyles, themeVariables } from "../cueEditing/plainControls/plainStyles";
import type { FollowMode } from "../documentWindow/showTypes";
import { useShowSelector } from "../show/hooks";
import { userSettingsSelectors } from "../show/selectors";
import { editSelectionActions, performanceSelectionActions } from "../show/sessionActions";
import { userSettingsActions } from "../show/userSettingsActions";
import { uiActions, uiOperations, useAppDispatch, useAppSelector } from "../uiStore/uiStore";
import { columnWidthsFor, resizeAtDivider, type ColumnSpec } from "./columnWidths";
import { EDIT_COLUMNS, PERFORMANCE_COLUMNS, TABLE_ROW_HEIGHT } from "./columns";
import { selectionAfterClick } from "../cueEditing/clickSelection";
import { tableFollowScrollTop } from "./tableFollow";
import type { RowHandlers } from "./TableRow";
import { TableRows, type TableRowsProps, type TableVirtualizer } from "./TableRows";
import { useWarningPopover } from "../documentWindow/cues/useWarningPopover";
import { scrollViewStyles } from "./tableRowStyles";
import { useScrollViewMetrics } from "./useScrollViewMetrics";

export interface TableViewProps {
  cues: readonly CueState[];
  categories: ReadonlyMap<string, VisibleCueCategory>;
  mode: "editMode" | "performanceMode" | "customizeViewMode";
  selection: readonly string[];
  onSelect(ids: string[]): void;
  onGo?(cueId: string): void;
  /** Finishes a Go still being applied, so that a row click selects from its result. */
  settleGo?(): void;
  /** The Go To button: the script, at the cue. */
  onGoTo?(cueId: string): void;
  /** Standby states: a complete cue's row is dimmed in performance mode. */
  standbyStates?: Readonly<Record<string, string>>;
  followMode?: FollowMode;
  followPosition?: number;
}

const EMPTY_WIDTHS: Record<string, number> = {};

/** Where the 4 px insertion bar is drawn in the list, or null when nothing is dragged over it. */
export function insertionMarkerTop(insertion: { position: unknown; cueId: string | null } | null, rows: readonly { id: string }[]): number | null {
  if (!insertion) return null;
  if (insertion.position === "start") return 0;
  if (insertion.position === "end") return Math.max(0, rows.length * TABLE_ROW_HEIGHT - 4);
  const index = rows.findIndex((row) => row.id === insertion.cueId);
  if (index < 0) return null;
  return insertion.position === "before" ? Math.max(0, index * TABLE_ROW_HEIGHT - 2) : (index + 1) * TABLE_ROW_HEIGHT - 2;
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

const NO_STATES: Readonly<Record<string, string>> = {};

export function TableView({ cues, categories, mode, selection, onSelect, onGo, settleGo, onGoTo, standbyStates = NO_STATES, followMode = "alwaysFollow", followPosition = 0 }: TableViewProps) {
  const theme = useTheme();
  const variables = useMemo(() => themeVariables(theme), [theme]);
  useLayoutEffect(() => ensurePlainStyles(document), []);
  const editing = mode === "editMode";
  const columns = editing ? EDIT_COLUMNS : PERFORMANCE_COLUMNS;
  const rows = useMemo(() => cues.filter((cue) => categories.get(cue.cueCategory)?.visible !== false), [cues, categories]);
  const warningPopover = useWarningPopover(cues, null);
  const stored = useShowSelector(useCallback((state) => userSettingsSelectors.tableViewOptions(state).columnWidths ?? EMPTY_WIDTHS, []));
  const zoom = useShowSelector(useCallback((state) => userSettingsSelectors.tableViewZoomLevel(state), []));
  const [outer, setOuter] = useState<HTMLDivElement | null>(null);
  // The scroll view as state: the rows' virtualiser, below it, needs it on their first render.
  const [scrollView, setScrollView] = useState<HTMLDivElement | null>(null);
  const virtualizerRef = useRef<TableVirtualizer | null>(null);
  const containerWidth = useContainerWidth(outer);
  const fitted = useMemo(() => columnWidthsFor(columns, containerWidth / (zoom || 1), stored), [columns, containerWidth, zoom, stored]);
  // Widths while a divider is dragged; stored on release.
  const [liveWidths, setLiveWidths] = useState<number[] | null>(null);
  const widths = liveWidths ?? fitted;
  const template = widths.map((w) => `${w}px`).join(" ");
  const totalWidth = Math.max(containerWidth / (zoom || 1), widths.reduce((a, b) => a + b, 0));
  const selected = useMemo(() => new Set(selection), [selection]);

  // Edit mode brings the last selected row into view; performance mode follows the selection
  // as the user's follow mode says.
  const lastSelected = selection[selection.length - 1];
  useEffect(() => {
    if (!editing || !lastSelected) return;
    const index = rows.findIndex((row) => row.id === lastSelected);
    if (index >= 0) virtualizerRef.current?.scrollToIndex(index, { align: "auto" });
    // Rows changing alone does not move the view.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [lastSelected, editing, scrollView]);
  const scrollMetrics = useScrollViewMetrics(scrollView);
  useEffect(() => {
    if (editing || !scrollView) return;
    const index = new Map(rows.map((row, i) => [row.id, i]));
    const rendered = new Set(virtualizerRef.current?.getVirtualItems().map((item) => item.index));
    const next = tableFollowScrollTop({
      mode: followMode,
      position: followPosition,
      selectedIndices: selection.map((id) => index.get(id) ?? -1),
      rendered: (i) => rendered.has(i),
      scrollTop: scrollMetrics.scrollTop(),
      bandHeight: scrollMetrics.height(),
    });
    if (next !== null) scrollMetrics.scrollTo(next);
    // The scroll position is read, not followed.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [selection, rows, editing, followMode, followPosition, scrollView, scrollMetrics]);

  // A row just added from the table flashes, then its mark is cleared.
  const dispatch = useAppDispatch();
  const newCueId = useAppSelector((state) => state.window.tableNewCueId);
  useEffect(() => {
    if (!newCueId) return;
    const index = rows.findIndex((row) => row.id === newCueId);
    if (index >= 0) virtualizerRef.current?.scrollToIndex(index, { align: "auto" });
    const timer = setTimeout(() => dispatch(uiActions.setTableNewCueId(null)), 1500);
    return () => clearTimeout(timer);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [newCueId]);
  const insertion = useAppSelector((state) => state.window.tableDropInsertion);
  const markerTop = insertionMarkerTop(insertion, rows);

  // Rows are memoised (scrolling or a selection elsewhere re-renders the table, not its rows):
  // their handlers read the rows through a ref and the selection from the store at the click.
  const latest = useRef({ editing, rows, onSelect, onGo, settleGo, onGoTo });
  latest.current = { editing, rows, onSelect, onGo, settleGo, onGoTo };
  const handlers = useMemo<RowHandlers>(
    () => ({
      clickRow: (cueId, event) => {
        const { editing, rows, onSelect, settleGo } = latest.current;
        if (editing) return;
        // A Go still being applied selects its next cue when it finishes: that comes first, and
        // the click has the last word.
        settleGo?.();
        const selection = performanceSelectionActions.getSelectedCues();
        onSelect(selectionAfterClick(selection, rows.map((r) => r.id), cueId, { shift: event.shiftKey, command: event.metaKey || event.ctrlKey }));
      },
      toggleInEdit: (cueId, shift) => {
        const { rows, onSelect } = latest.current;
        const selection = editSelectionActions.getSelectedCues();
        if (shift) onSelect(selectionAfterClick(selection, rows.map((r) => r.id), cueId, { shift: true, command: false }));
        else onSelect(selection.includes(cueId) ? selection.filter((id) => id !== cueId) : [...selection, cueId]);
      },
      go: (cueId) => latest.current.onGo?.(cueId),
      goTo: (cueId) => latest.current.onGoTo?.(cueId),
      // Deleting a cue from its row: out of both selections, its standby state gone.
      remove: uiOperations((check) => dispatch(uiActions.checkWarnings(check))).deleteCueAndCleanUp,
    }),
    [dispatch],
  );
  const done = useMemo(() => new Set(editing ? [] : Object.keys(standbyStates).filter((id) => standbyStates[id] === "complete")), [editing, standbyStates]);

  const rowInputs: TableRowsProps = { scrollElement: scrollView, rows, categories, columns, template, selected, newCueId, editing, done, markerTop, handlers, virtualizerRef, warningPopover };
  return (
    <RowInputs.Provider value={rowInputs}>
      <TableFrame setOuter={setOuter} setScrollView={setScrollView} variables={variables} zoom={zoom} totalWidth={totalWidth} columns={columns} widths={widths} template={template} stored={stored} setLiveWidths={setLiveWidths} />
    </RowInputs.Provider>
  );
}

// What the rows are drawn from. A Go changes the selection and the dimmed rows, and so renders
// the table again: the rows take these through a context, so that the styled frame around them
// (its boxes, the header and its dividers, whose styles are worked out at each render) is left
// as it is, and of the rows only those whose own values changed are drawn again.
const RowInputs = createContext<TableRowsProps | null>(null);

function RowsOfTable() {
  const inputs = useContext(RowInputs);
  return inputs && <TableRows {...inputs} />;
}

const suppressDrag = (event: { preventDefault(): void }) => event.preventDefault();

interface TableFrameProps {
  setOuter(element: HTMLDivElement | null): void;
  setScrollView(element: HTMLDivElement | null): void;
  variables: CSSProperties;
  zoom: number;
  totalWidth: number;
  columns: readonly ColumnSpec[];
  widths: number[];
  template: string;
  stored: Record<string, number>;
  setLiveWidths: Dispatch<SetStateAction<number[] | null>>;
}

const TableFrame = memo(function TableFrame({ setOuter, setScrollView, variables, zoom, totalWidth, ...header }: TableFrameProps) {
  return (
    <Box ref={setOuter} id="TableView" style={variables} sx={{ position: "absolute", inset: 0, overflowX: "auto", overflowY: "hidden", zoom, zIndex: 20, bgcolor: "background.default" }}>
      <Box sx={{ display: "flex", flexDirection: "column", height: "100%", width: totalWidth }}>
        <TableHeader zoom={zoom} {...header} />
        <Box id="TableViewScrollView" ref={setScrollView} onDragStart={suppressDrag} sx={{ flex: 1, overflowY: "auto", overflowX: "hidden", position: "relative", ...scrollViewStyles }}>
          <RowsOfTable />
        </Box>
      </Box>
    </Box>
  );
});

// The column headers with their dividers: dragging one resizes live, releasing stores the widths.
function TableHeader({ zoom, columns, widths, template, stored, setLiveWidths }: Omit<TableFrameProps, "setOuter" | "setScrollView" | "variables" | "totalWidth">) {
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

  return (
    <Box
      id="TableViewHeader"
      sx={{ display: "grid", gridTemplateColumns: template, borderBottom: "1px solid #ccc", py: "10px", bgcolor: "background.default", flex: "none" }}
    >
      {columns.map((column, i) => (
        // The text is cut inside the cell, not the cell itself: the divider grip reaches 12 px
        // past the cell's edge.
        <Box key={column.id} sx={{ position: "relative", px: 1, fontSize: "0.875rem", fontWeight: 600 }}>
          <Box sx={{ whiteSpace: "nowrap", overflow: "hidden", textOverflow: "ellipsis" }}>{column.header}</Box>
          {i < columns.length - 1 && (
            <Divider column={column.id} onDrag={startDrag(i)} onKey={(delta) => storeWidths(resizeAtDivider(widths, minimums, i, delta))} />
          )}
        </Box>
      ))}
    </Box>
  );
}
