// The app bar's lists of cues: the flagged cues, the cues with warnings, and the categories the
// user sees (visible, hidden or skipped).
import { Badge, Box, Button, IconButton, MenuItem, Popover, Select, Stack, Tooltip, Typography } from "@mui/material";
import FlagIcon from "@mui/icons-material/Flag";
import WarningAmberIcon from "@mui/icons-material/WarningAmber";
import VisibilityIcon from "@mui/icons-material/Visibility";
import VisibilityOffIcon from "@mui/icons-material/VisibilityOff";
import DoNotDisturbIcon from "@mui/icons-material/DoNotDisturb";
import RestoreIcon from "@mui/icons-material/Restore";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { CueExtension, CueState, WarningType } from "../cues/cueTypes";
import type { DocumentModel } from "../documentWindow/documentModel";
import { warningText } from "../cueEditing/warningTexts";
import { warningActions } from "../show/definitionActions";
import { useShowSelector } from "../show/hooks";
import { showActions } from "../show/showActions";
import { getShowState } from "../show/stores";
import { currentWarningsCheck, uiActions, useAppDispatch, useAppSelector } from "../uiStore/uiStore";
import type { CueNavigation } from "./useCueNavigation";
import { useRowMoves } from "./useRowMoves";

const badgeSx = { "& .MuiBadge-badge": { fontSize: 8, minWidth: 16, height: 16, padding: "0 4px" } };
const label = (model: DocumentModel, cue: { cueCategory: string; cueNumber: string }) => `${model.categories.get(cue.cueCategory)?.shortHand ?? ""}${cue.cueNumber}`;
const colorOf = (model: DocumentModel, cue: { cueCategory: string }) => model.categories.get(cue.cueCategory)?.color ?? "#888888";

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

export function FlaggedCuesButton({ model, navigation }: { model: DocumentModel; navigation: CueNavigation }) {
  const [anchor, setAnchor] = useState<HTMLElement | null>(null);
  const dispatch = useAppDispatch();
  const shift = useShiftHeld();
  const flagged = useMemo(
    () => (model.cues as CueState[]).filter((cue) => model.categories.get(cue.cueCategory)?.visible !== false && cue.cueExtensions.some((e) => e.flag?.flagged)),
    [model.cues, model.categories],
  );
  useEffect(() => {
    if (flagged.length === 0) setAnchor(null);
  }, [flagged.length]);
  const choose = (cue: CueState, shiftKey: boolean) => {
    if (shiftKey) {
      showActions.setCueExtensionData(cue.id, { flag: { flagged: false, note: null } } as CueExtension, flagOf(cue));
      return;
    }
    navigation.goToCue(cue.id);
    setAnchor(null);
    if (cue.cueExtensions[flagOf(cue)]?.flag?.note) dispatch(uiActions.setFlagPopoverTrigger(cue.id));
  };
  return (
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
              <Button size="small" variant="contained" data-cue-id={cue.id} onClick={(e) => choose(cue, e.shiftKey)} sx={{ bgcolor: colorOf(model, cue), minWidth: 48, textTransform: "none" }}>
                {label(model, cue)}
              </Button>
            </Tooltip>
          ))}
        </Stack>
      </Popover>
    </>
  );
}

// The warnings are found again whenever what they depend on changes.
export function useWarningsCheck(pageWidths: () => number[] | undefined) {
  const dispatch = useAppDispatch();
  const cues = useShowSelector(useCallback((s) => s.cues, []));
  const categories = useShowSelector(useCallback((s) => s.cueCategories, []));
  const settings = useShowSelector(useCallback((s) => s.settings, []));
  const refresh = useCallback(() => dispatch(uiActions.checkWarnings({ ...currentWarningsCheck(), pageWidths: pageWidths() })), [dispatch, pageWidths]);
  useEffect(() => {
    const timer = setTimeout(refresh, 50);
    return () => clearTimeout(timer);
  }, [cues, categories, settings, refresh]);
  return refresh;
}

interface WarningRow {
  cue: CueState;
  types: WarningType[];
  active: WarningType[];
}

export function WarningsButton({ model, navigation, refresh }: { model: DocumentModel; navigation: CueNavigation; refresh(): void }) {
  const [anchor, setAnchor] = useState<HTMLElement | null>(null);
  const dispatch = useAppDispatch();
  const warnings = useAppSelector((s) => s.file.warnings);
  const list = useRef<HTMLDivElement | null>(null);
  useRowMoves(list);
  const rows = useMemo(() => {
    const byCue = new Map<string, WarningRow>();
    const order = new Map((model.cues as CueState[]).map((cue, i) => [cue.id, i]));
    for (const warning of Object.values(warnings)) {
      const cue = (model.cues as CueState[]).find((c) => c.id === warning.cueId);
      if (!cue) continue;
      const row = byCue.get(cue.id) ?? { cue, types: [], active: [] };
      row.types.push(warning.warningType);
      if (!warning.ignored) row.active.push(warning.warningType);
      byCue.set(cue.id, row);
    }
    const all = [...byCue.values()].sort((a, b) => (order.get(a.cue.id) ?? 0) - (order.get(b.cue.id) ?? 0));
    return [...all.filter((r) => r.active.length > 0), ...all.filter((r) => r.active.length === 0)];
  }, [warnings, model.cues]);
  const count = rows.reduce((n, r) => n + r.active.length, 0);
  const textContext = () => {
    const state = getShowState();
    return { cues: model.cues as CueState[], cueCategories: state.cueCategories, independentNumbers: state.settings.independantNumbersForCueCategories, timers: state.settings.timers, cueScale: state.settings.cueScale || 1 };
  };
  const setIgnored = (row: WarningRow, ignored: boolean) => {
    for (const type of row.types) {
      if (ignored) warningActions.ignore(row.cue.id, type);
      else warningActions.unignore(row.cue.id, type);
      dispatch(uiActions.setWarningIgnored({ cueId: row.cue.id, warningType: type, ignored }));
    }
  };
  const open = (row: WarningRow) => {
    if (row.active.length === 0) return setIgnored(row, false);
    navigation.goToCue(row.cue.id);
    setAnchor(null);
    dispatch(uiActions.setWarningPopoverTrigger(row.cue.id));
  };
  return (
    <>
      <Tooltip title="Warnings">
        <IconButton id="WarningsButton" aria-label="Warnings" onClick={(e) => setAnchor(e.currentTarget)}>
          <Badge badgeContent={count} color="error" sx={badgeSx}>
            <WarningAmberIcon />
          </Badge>
        </IconButton>
      </Tooltip>
      <Popover open={anchor !== null} anchorEl={anchor} onClose={() => setAnchor(null)} anchorOrigin={{ vertical: "bottom", horizontal: "right" }} transformOrigin={{ vertical: "top", horizontal: "right" }} slotProps={{ paper: { id: "WarningsPopover" } }}>
        <Stack ref={list} gap={0.5} sx={{ p: 1.5, minWidth: 220, maxHeight: 420, overflowY: "auto", position: "relative" }}>
          {rows.length === 0 && <Typography variant="body2">No warnings</Typography>}
          {rows.map((row) => {
            const ignoredAll = row.active.length === 0;
            const plural = row.types.length === 1 ? "Warning" : "Warnings";
            const action = `${ignoredAll ? "Restore" : "Ignore"} ${plural}`;
            return (
              <Box key={row.cue.id} sx={{ display: "flex", alignItems: "center", gap: 1 }} data-warning-cue={row.cue.id} data-row-key={row.cue.id}>
                <Tooltip title={row.types.map((t) => warningText(t, row.cue, textContext())).join("\n")} slotProps={{ tooltip: { sx: { whiteSpace: "pre-line" } } }}>
                  <Button size="small" variant="contained" onClick={() => open(row)} sx={{ bgcolor: colorOf(model, row.cue), opacity: ignoredAll ? 0.5 : 1, flex: 1, textTransform: "none" }}>
                    {label(model, row.cue)}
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
      </Popover>
    </>
  );
}

const NEXT_VISIBILITY = { visible: "hidden", hidden: "skipped", skipped: "visible" } as const;
const VISIBILITY_LABEL = { visible: "Visible", hidden: "Hidden", skipped: "Skipped" } as const;

export function VisibleCuesSelect({ model }: { model: DocumentModel }) {
  const categories = [...model.categories.values()];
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
}
