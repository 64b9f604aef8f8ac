// The add-cue column beside the view in edit mode: one button per category. A click adds a cue
// at the top of the visible script (in the table view: after the first visible row); dragging a
// button onto the script adds one where it drops (linked to a cue body, pointing at a script
// point, or in a cue page's gutter); dragging it over the table shows where it would go and adds
// it at the row it drops on. On wide windows, whose app bar has no settings button, the show's
// settings open from the column's foot.
import { Box, ButtonBase, IconButton, Tooltip, Typography, useMediaQuery } from "@mui/material";
import SettingsIcon from "@mui/icons-material/Settings";
import { memo, useCallback, useMemo, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { useStore } from "react-redux";
import { appEmitTo, currentWindowLabel } from "../../foundation/appInvoke";
import { currentPlatform } from "../../foundation/platform";
import { useTableAdd } from "../tableView/DocumentTableLayer";
import { firstVisibleRowId, tableDropTargetUnder } from "../tableView/tableDrop";
import type { TableTarget } from "../tableView/tablePlacement";
import { openSettingsDialog } from "../settings/openSettings";
import type { DocumentModel } from "../documentWindow/documentModel";
import type { DisplayCategory } from "../documentWindow/showTypes";
import { uiActions, useAppSelector, type UiStore } from "../uiStore/uiStore";
import { usePressClosedTip } from "./pressClosedTip";
import { cueIdUnder } from "./scriptGeometry";
import { scriptAddCommands } from "./useScriptAdd";

export const ADD_CUE_COLUMN_WIDTH = 100;
const DRAG_START_PX = 5;
const SWIPE_CLOSE_PX = 60;

export function addCueHint(position: number, mac: boolean): string | null {
  if (position > 9) return null;
  return mac ? `⌘${position}` : `Ctrl+${position}`;
}

function readableOn(colour: string): string {
  const match = /^#([0-9a-f]{6})/i.exec(colour);
  if (!match) return "#000000";
  const n = parseInt(match[1], 16);
  return 0.299 * ((n >> 16) & 255) + 0.587 * ((n >> 8) & 255) + 0.114 * (n & 255) > 140 ? "#000000" : "#ffffff";
}

interface DragState {
  categoryId: string;
  pointerId: number;
  x: number;
  y: number;
  moved: boolean;
}

// The frame point under a page point, when it lies over the viewer.
function framePoint(clientX: number, clientY: number): { x: number; y: number; doc: Document } | null {
  const frame = document.getElementById("iframe") as HTMLIFrameElement | null;
  const doc = frame?.contentDocument;
  if (!frame || !doc) return null;
  const box = frame.getBoundingClientRect();
  if (clientX < box.left || clientX > box.right || clientY < box.top || clientY > box.bottom) return null;
  return { x: clientX - box.left, y: clientY - box.top, doc };
}

// Memoised: the column renders again with every change of the show, a button only with its category.
// What the buttons do while the table is shown: a click adds after the first visible row, a drop
// adds at the row it lands on.
interface TableAdding {
  click(categoryId: string): void;
  drop(categoryId: string, target: TableTarget): void;
}

const AddCueButton = memo(function AddCueButton({ category, position, table }: { category: DisplayCategory; position: number; table: TableAdding | null }) {
  const store = useStore() as UiStore;
  const drag = useRef<DragState | null>(null);
  const [ghost, setGhost] = useState<{ x: number; y: number } | null>(null);
  const hidden = !category.visible;
  const hint = addCueHint(position, currentPlatform().isMacOS);
  const { tip, onPress, onPointerLeave } = usePressClosedTip();

  const onDown = (event: ReactPointerEvent<HTMLButtonElement>) => {
    onPress();
    if (hidden || event.button !== 0) return;
    event.currentTarget.setPointerCapture(event.pointerId);
    drag.current = { categoryId: category.id, pointerId: event.pointerId, x: event.clientX, y: event.clientY, moved: false };
  };
  const onMove = (event: ReactPointerEvent<HTMLButtonElement>) => {
    const d = drag.current;
    if (!d || event.pointerId !== d.pointerId) return;
    if (!d.moved && Math.hypot(event.clientX - d.x, event.clientY - d.y) < DRAG_START_PX) return;
    if (!d.moved) store.dispatch(uiActions.setDraggingAddCue(d.categoryId));
    d.moved = true;
    setGhost({ x: event.clientX, y: event.clientY });
    if (table) {
      // The insertion bar follows the pointer over the table.
      store.dispatch(uiActions.setTableDropInsertion(tableDropTargetUnder(event.clientX, event.clientY)));
      return;
    }
    const at = framePoint(event.clientX, event.clientY);
    const hovered = at ? cueIdUnder(at.doc, at.x, at.y) : null;
    if (store.getState().window.cueArrowHoveredCueId !== hovered) store.dispatch(uiActions.setCueArrowHoveredCueId(hovered));
  };
  const onUp = (event: ReactPointerEvent<HTMLButtonElement>) => {
    const d = drag.current;
    drag.current = null;
    if (!d || event.pointerId !== d.pointerId) return;
    setGhost(null);
    if (!d.moved) {
      if (table) table.click(d.categoryId);
      else scriptAddCommands.addCueInView(d.categoryId);
      return;
    }
    store.dispatch(uiActions.setDraggingAddCue(null));
    if (table) {
      store.dispatch(uiActions.setTableDropInsertion(null));
      const target = tableDropTargetUnder(event.clientX, event.clientY);
      if (target) table.drop(d.categoryId, target);
      return;
    }
    const at = framePoint(event.clientX, event.clientY);
    if (at) scriptAddCommands.addCueAtFramePoint(d.categoryId, at.x, at.y);
  };
  const onCancel = () => {
    drag.current = null;
    setGhost(null);
    store.dispatch(uiActions.setDraggingAddCue(null));
    store.dispatch(uiActions.setTableDropInsertion(null));
  };

  const label = hidden ? `${category.fullName} is hidden` : `Add ${category.fullName} Cue`;
  const face = (
    <Box sx={{ display: "flex", flexDirection: "column", alignItems: "center", lineHeight: 1.1 }}>
      <Typography component="span" sx={{ fontWeight: 700, fontSize: 14 }}>
        {category.shortHand}
      </Typography>
      {hint && (
        <Typography component="span" sx={{ fontSize: 8, opacity: 0.8 }}>
          {hint}
        </Typography>
      )}
    </Box>
  );
  return (
    <>
      <Tooltip title={label} placement="left" {...tip}>
        <ButtonBase
          className="add-cue-button-drag-handle"
          aria-label={label}
          aria-disabled={hidden}
          disableRipple={hidden}
          onPointerDown={onDown}
          onPointerMove={onMove}
          onPointerUp={onUp}
          onPointerCancel={onCancel}
          onPointerLeave={onPointerLeave}
          sx={{
            width: 64,
            minHeight: 40,
            borderRadius: 2,
            bgcolor: category.color,
            color: readableOn(category.color),
            opacity: hidden ? 0.5 : 1,
            cursor: hidden ? "default" : "grab",
            touchAction: "none",
          }}
        >
          {face}
        </ButtonBase>
      </Tooltip>
      {ghost && (
        <Box
          aria-hidden
          sx={{ position: "fixed", left: ghost.x - 32, top: ghost.y - 20, width: 64, height: 40, borderRadius: 2, bgcolor: category.color, color: readableOn(category.color), opacity: 0.85, pointerEvents: "none", zIndex: 11000, display: "flex", alignItems: "center", justifyContent: "center", boxShadow: 4 }}
        >
          {face}
        </Box>
      )}
    </>
  );
});

// Memoised: it reads the show and the mode, which a Go leaves alone.
export const AddCueColumn = memo(function AddCueColumn({ model, tableShown }: { model: DocumentModel; tableShown: boolean }) {
  const store = useStore() as UiStore;
  const wide = useMediaQuery("(min-width: 800px)");
  const open = useAppSelector((s) => s.window.addCueColumnOpen);
  const swipe = useRef<{ x: number; y: number } | null>(null);
  const tableAdd = useTableAdd(useCallback((message: string) => void appEmitTo(currentWindowLabel(), "Message", message), []));
  const table = useMemo<TableAdding>(
    () => ({
      click: (categoryId) => {
        const row = firstVisibleRowId();
        tableAdd(categoryId, row ? { position: "after", cueId: row } : { position: "end", cueId: null });
      },
      drop: tableAdd,
    }),
    [tableAdd],
  );
  if (model.mode !== "editMode" || (!wide && !open)) return null;
  const categories = [...model.categories.values()];
  return (
    <Box
      id="AddCueColumn"
      onPointerDown={(e) => (swipe.current = { x: e.clientX, y: e.clientY })}
      onPointerUp={(e) => {
        const from = swipe.current;
        swipe.current = null;
        // A mostly horizontal swipe to the right closes the floating column.
        if (!wide && from && e.clientX - from.x > SWIPE_CLOSE_PX && Math.abs(e.clientX - from.x) > Math.abs(e.clientY - from.y)) store.dispatch(uiActions.setAddCueColumnOpen(false));
      }}
      sx={{
        width: ADD_CUE_COLUMN_WIDTH,
        minWidth: ADD_CUE_COLUMN_WIDTH,
        borderLeft: 1,
        borderColor: "divider",
        bgcolor: "background.paper",
        display: "flex",
        flexDirection: "column",
        alignItems: "center",
        ...(wide ? {} : { position: "absolute", right: 0, top: 0, bottom: 0, zIndex: 20, boxShadow: "-4px 0 12px rgba(0, 0, 0, 0.2)" }),
      }}
    >
      {!tableShown && <Box sx={{ height: 32, flexShrink: 0 }} />}
      <Typography sx={{ fontSize: 13, fontWeight: 600, py: 1 }}>Add Cue</Typography>
      <Box sx={{ flex: 1, display: "flex", flexDirection: "column", alignItems: "center", justifyContent: "space-evenly", width: "100%", py: 1 }}>
        {categories.map((category, i) => (
          <AddCueButton key={category.id} category={category} position={i + 1} table={tableShown ? table : null} />
        ))}
      </Box>
      {wide && (
        <Tooltip title="Show File Settings" placement="left">
          <IconButton aria-label="Show File Settings" id="AddCueColumnSettingsButton" onClick={() => openSettingsDialog()} sx={{ mb: 1 }}>
            <SettingsIcon />
          </IconButton>
        </Tooltip>
      )}
    </Box>
  );
});
