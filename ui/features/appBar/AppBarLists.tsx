// The app bar's lists of cues: the flagged cues, the cues with warnings, and the categories the
// user sees (visible, hidden or skipped).
import { Badge, Box, Button, IconButton, MenuItem, Popover, Select, Stack, Tooltip, Typography } from "@mui/material";
import FlagIcon from "@mui/icons-material/Flag";
import WarningAmberIcon from "@mui/icons-material/WarningAmber";
import VisibilityIcon from "@mui/icons-material/Visibility";
import VisibilityOffIcon from "@mui/icons-material/VisibilityOff";
import DoNotDisturbIcon from "@mui/icons-material/DoNotDisturb";
import RestoreIcon from "@mui/icons-material/Restore";
import { memo, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { startGate } from "../../foundation/pageStartGates";
import type { CueExtension, CueState } from "../cues/cueTypes";
import type { DocumentModel } from "../documentWindow/documentModel";
import { warningText } from "../cueEditing/warningTexts";
import { sameWarningInputs } from "../warnings/warningInputs";
import { warningActions } from "../show/definitionActions";
import { useShowSelector } from "../show/hooks";
import { useStableValue } from "../show/useStableValue";
import { shallowListEqual } from "../show/selectors";
import { showActions } from "../show/showActions";
import { getShowState } from "../show/stores";
import { currentWarningsCheck, uiActions, useAppDispatch, useAppSelector } from "../uiStore/uiStore";
import type { CueNavigation } from "./useCueNavigation";
import { useBarListsModel } from "./barListsModel";
import { useRowMoves } from "./useRowMoves";
import { activeWarningCount, warningRows, type WarningRow } from "./warningRows";

const badgeSx = { "& .MuiBadge-badge": { fontSize: 8, minWidth: 16, height: 16, padding: "0 4px" } };
const label = (model: Pick<DocumentModel, "categories">, cue: { cueCategory: string; cueNumber: string }) => `${model.categories.get(cue.cueCategory)?.shortHand ?? ""}${cue.cueNumber}`;
const colorOf = (model: Pick<DocumentModel, "categories">, cue: { cueCategory: string }) => model.categories.get(cue.cueCategory)?.color ?? "#888888";

function useShiftHeld(): boolean {
  const [held, setHeld] = useState(false);
  useEffect(() => {
    const on = (e: KeyboardEvent) => setHeld(e.shiftKey);
    window.addEventListener("keydown", on);
    window.addEventListener("keyup", on);
    return () => {
      window.removeEventListener("keydown", on);
      window.removeEventListener("keyup", on);
    };
  }, []);
  return held;
}

const flagOf = (cue: CueState) => cue.cueExtensions.findIndex((e) => e.flag);

export function FlaggedCuesButton({ navigation }: { navigation: CueNavigation }) {
  const model = useBarListsModel();
  const [anchor, setAnchor] = useState<HTMLElement | null>(null);
  const dispatch = useAppDispatch();
  const shift = useShiftHeld();
  const flagged = useStableValue(
    useMemo(
      () => (model.cues as CueState[]).filter((cue) => model.categories.get(cue.cueCategory)?.visible !== false && cue.cueExtensions.some((e) => e.flag?.flagged)),
      [model.cues, model.categories],
    ),
    shallowListEqual,
  );
  useEffect(() => {
    if (flagged.length === 0) setAnchor(null);
  }, [flagged.length]);
  const categories = model.categories;
  const choose = (cue: CueState, shiftKey: boolean) => {
    if (shiftKey) {
      // A cue holds one flag at most: the first of its kind, wherever it stands among the others.
      showActions.setCueExtensionData(cue.id, { flag: { flagged: false, note: null } } as CueExtension, 0);
      return;
    }
    navigation.goToCue(cue.id);
    setAnchor(null);
    if (cue.cueExtensions[flagOf(cue)]?.flag?.note) dispatch(uiActions.setFlagPopoverTrigger(cue.id));
  };
  // The same elements while the flagged cues stay the same objects (an edit of another cue).
  return useMemo(() => (
    <>
      <Tooltip title="Flagged Cues">
        <span>
          <IconButton id="FlaggedCuesButton" aria-label="Flagged Cues" disabled={flagged.length === 0} onClick={(e) => setAnchor(e.currentTarget)}>
            <Badge badgeContent={flagged.length} color="warning" sx={badgeSx}>
              <FlagIcon />
            </Badge>
          </IconButton>
        </span>
      </Tooltip>
      <Popover open={anchor !== null} anchorEl={anchor} onClose={() => setAnchor(null)} anchorOrigin={{ vertical: "bottom", horizontal: "right" }} transformOrigin={{ vertical: "top", horizontal: "right" }} slotProps={{ paper: { id: "FlaggedCuesPopover" } }}>
        <Stack direction="row" flexWrap="wrap" gap={1} sx={{ p: 1.5, maxWidth: 320 }}>
          {flagged.map((cue) => (
            <Tooltip key={cue.id} title={shift ? "Hold shift and click to clear flag" : (cue.cueExtensions[flagOf(cue)]?.flag?.note ?? "")}>
              <Button size="small" variant="contained" data-cue-id={cue.id} onClick={(e) => choose(cue, e.shiftKey)} sx={{ bgcolor: colorOf({ categories }, cue), minWidth: 48, textTransform: "none" }}>
                {label({ categories }, cue)}
              </Button>
            </Tooltip>
          ))}
        </Stack>
      </Popover>
    </>
    // `choose` reads only what is listed.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  ), [anchor, flagged, shift, categories, navigation, dispatch]);
}

// The warnings are found again whenever what they depend on changes.
export function useWarningsCheck(pageWidths: () => number[] | undefined) {
  const dispatch = useAppDispatch();
  // A change the detectors do not read (a cue's notes) keeps the last list: no new check.
  const cues = useShowSelector(useCallback((s) => s.cues, []), sameWarningInputs);
  const categories = useShowSelector(useCallback((s) => s.cueCategories, []));
  const settings = useShowSelector(useCallback((s) => s.settings, []));
  const refresh = useCallback(() => dispatch(uiActions.checkWarnings({ ...currentWarningsCheck(), pageWidths: pageWidths() })), [dispatch, pageWidths]);
  useEffect(() => {
    // Nobody waits for the window's first check: it comes after what the window shows first.
    let timer: ReturnType<typeof setTimeout> | undefined;
    let dropped = false;
    void startGate("backgroundWork").then(() => {
      if (!dropped) timer = setTimeout(refresh, 50);
    });
    return () => {
      dropped = true;
      clearTimeout(timer);
    };
  }, [cues, categories, settings, refresh]);
  return refresh;
}

// The warnings popover's list, mounted only while the popover is open (or closing): the rows'
// cues are looked up by id, and their tooltip texts (which search the cue list) are built here.
function WarningsList({ rows, model, navigation, refresh, close }: { rows: WarningRow[]; model: DocumentModel; navigation: CueNavigation; refresh(): void; close(): void }) {
  const dispatch = useAppDispatch();
  const list = useRef<HTMLDivElement | null>(null);
  useRowMoves(list);
  const byId = useMemo(() => new Map((model.cues as CueState[]).map((cue) => [cue.id, cue])), [model.cues]);
  const titles = useMemo(() => {
    const state = getShowState();
    const context = { cues: model.cues as CueState[], cueCategories: state.cueCategories, independentNumbers: state.settings.independantNumbersForCueCategories, timers: state.settings.timers, cueScale: state.settings.cueScale || 1 };
    return new Map(rows.map((row) => [row.cueId, byId.has(row.cueId) ? row.types.map((t) => warningText(t, byId.get(row.cueId)!, context)).join("\n") : ""]));
  }, [rows, byId, model.cues]);
  const setIgnored = (row: WarningRow, ignored: boolean) => {
    for (const type of row.types) {
      if (ignored) warningActions.ignore(row.cueId, type);
      else warningActions.unignore(row.cueId, type);
      dispatch(uiActions.setWarningIgnored({ cueId: row.cueId, warningType: type, ignored }));
    }
  };
  const open = (row: WarningRow) => {
    if (row.active.length === 0) return setIgnored(row, false);
    navigation.goToCue(row.cueId);
    close();
    dispatch(uiActions.setWarningPopoverTrigger(row.cueId));
  };
  return (
    <Stack ref={list} gap={0.5} sx={{ p: 1.5, minWidth: 220, maxHeight: 420, overflowY: "auto", position: "relative" }}>
      {rows.length === 0 && <Typography variant="body2">No warnings</Typography>}
      {rows.map((row) => {
        const cue = byId.get(row.cueId);
        if (!cue) return null;
        const ignoredAll = row.active.length === 0;
        const plural = row.types.length === 1 ? "Warning" : "Warnings";
        const action = `${ignoredAll ? "Restore" : "Ignore"} ${plural}`;
        return (
          <Box key={row.cueId} sx={{ display: "flex", alignItems: "center", gap: 1 }} data-warning-cue={row.cueId} data-row-key={row.cueId}>
            <Tooltip title={titles.get(row.cueId)} slotProps={{ tooltip: { sx: { whiteSpace: "pre-line" } } }}>
              <Button size="small" variant="contained" onClick={() => open(row)} sx={{ bgcolor: colorOf(model, cue), opacity: ignoredAll ? 0.5 : 1, flex: 1, textTransform: "none" }}>
                {label(model, cue)}
              </Button>
            </Tooltip>
            <Tooltip title={action}>
              <IconButton size="small" aria-label={action} onClick={() => setIgnored(row, !ignoredAll)}>
                {ignoredAll ? <RestoreIcon fontSize="small" /> : <DoNotDisturbIcon fontSize="small" />}
              </IconButton>
            </Tooltip>
          </Box>
        );
      })}
      <Button size="small" onClick={refresh} sx={{ mt: 1 }}>
        Refresh Warnings
      </Button>
    </Stack>
  );
}

// The ids of the cues in cue order, the same list while they stay the same (a notes edit).
function useCueOrder(cues: readonly { id: string }[]): ReadonlyMap<string, number> {
  const ids = useStableValue(useMemo(() => cues.map((cue) => cue.id), [cues]), shallowListEqual);
  return useMemo(() => new Map(ids.map((id, i) => [id, i])), [ids]);
}

export function WarningsButton({ navigation, refresh }: { navigation: CueNavigation; refresh(): void }) {
  const model = useBarListsModel();
  const [anchor, setAnchor] = useState<HTMLElement | null>(null);
  // The list stays mounted until the popover's closing transition has ended.
  const [listShown, setListShown] = useState(false);
  const warnings = useAppSelector((s) => s.file.warnings);
  const order = useCueOrder(model.cues);
  const rows = useMemo(() => warningRows(warnings, order), [warnings, order]);
  const count = activeWarningCount(rows);
  const close = useCallback(() => setAnchor(null), []);
  const listModel = listShown || anchor !== null ? model : null;
  // While the list is not shown, the same elements as before: a change of the show that leaves
  // the rows alone renders nothing below this button.
  return useMemo(
    () => (
      <>
        <Tooltip title="Warnings">
          <IconButton
            id="WarningsButton"
            aria-label="Warnings"
            onClick={(e) => {
              setAnchor(e.currentTarget);
              setListShown(true);
            }}
          >
            <Badge badgeContent={count} color="error" sx={badgeSx}>
              <WarningAmberIcon />
            </Badge>
          </IconButton>
        </Tooltip>
        <Popover
          open={anchor !== null}
          anchorEl={anchor}
          onClose={close}
          anchorOrigin={{ vertical: "bottom", horizontal: "right" }}
          transformOrigin={{ vertical: "top", horizontal: "right" }}
          slotProps={{ paper: { id: "WarningsPopover" }, transition: { onExited: () => setListShown(false) } }}
        >
          {listModel && <WarningsList rows={rows} model={listModel} navigation={navigation} refresh={refresh} close={close} />}
        </Popover>
      </>
    ),
    [anchor, count, close, listModel, rows, navigation, refresh],
  );
}

const NEXT_VISIBILITY = { visible: "hidden", hidden: "skipped", skipped: "visible" } as const;
const VISIBILITY_LABEL = { visible: "Visible", hidden: "Hidden", skipped: "Skipped" } as const;

export const VisibleCuesSelect = memo(function VisibleCuesSelect({ categories: byId }: { categories: DocumentModel["categories"] }) {
  const categories = [...byId.values()];
  const shown = categories.filter((c) => c.visibility !== "hidden");
  return (
    <Select
      id="VisibleCuesSelect"
      size="small"
      multiple
      displayEmpty
      value={[] as string[]}
      inputProps={{ "aria-label": "Visible Cues" }}
      sx={{ minWidth: 140, maxWidth: 260, height: 34, fontSize: 13 }}
      renderValue={() =>
        shown.length === 0 ? (
          "No visible categories"
        ) : (
          <span>
            {shown.map((c, i) => (
              <span key={c.id} style={{ opacity: c.visibility === "skipped" ? 0.5 : 1 }}>
                {i > 0 ? ", " : ""}
                {c.shortHand}
              </span>
            ))}
          </span>
        )
      }
    >
      {categories.map((c) => (
        <MenuItem key={c.id} value={c.id} data-category-id={c.id} onClick={() => showActions.setCueCategoryVisibility(c.id, NEXT_VISIBILITY[c.visibility])}>
          <Tooltip title={`${VISIBILITY_LABEL[c.visibility]} — click to change`} placement="left">
            <Box sx={{ display: "flex", alignItems: "center", gap: 1, width: "100%" }}>
              <Box sx={{ width: 14, height: 14, borderRadius: "50%", bgcolor: c.color, flex: "none" }} />
              <Typography sx={{ flex: 1, fontSize: 14 }}>{c.fullName}</Typography>
              <Box sx={{ opacity: c.visibility === "hidden" ? 0.4 : 1, display: "flex" }}>
                {c.visibility === "hidden" ? <VisibilityOffIcon fontSize="small" /> : c.visibility === "skipped" ? <DoNotDisturbIcon fontSize="small" /> : <VisibilityIcon fontSize="small" />}
              </Box>
            </Box>
          </Tooltip>
        </MenuItem>
      ))}
    </Select>
  );
});
