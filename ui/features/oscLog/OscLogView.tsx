// One OSC log (received or sent messages) as a table that follows the core's log: the window
// pages and the OSC log widget show it.
import CheckCircleIcon from "@mui/icons-material/CheckCircle";
import ErrorIcon from "@mui/icons-material/Error";
import RadioButtonCheckedIcon from "@mui/icons-material/RadioButtonChecked";
import RadioButtonUncheckedIcon from "@mui/icons-material/RadioButtonUnchecked";
import SettingsIcon from "@mui/icons-material/Settings";
import {
  Box, Button, IconButton, Popover, Stack, Table, TableBody, TableCell, TableHead, TableRow, Tooltip, Typography,
} from "@mui/material";
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type MouseEvent } from "react";
import type { JsonValue } from "../../bridge/bridge";
import { appInvoke, currentWindowLabel } from "../../foundation/appInvoke";
import { useAppEvent } from "../../foundation/useAppEvent";
import { useShowViewMode } from "../show/hooks";
import { fittedColumnWidths } from "./columnWidths";
import { ColumnDivider } from "./ColumnDivider";
import { LOG_COMMANDS, entryError, entryKey, entrySource, entryTime, type OscLogEntry, type OscLogMode } from "./logEntries";

export interface OscLogViewProps {
  title?: string;
  mode?: OscLogMode;
  widgetId?: string;
  layoutTarget?: string;
  // Whether the widget's settings may be changed; when not given, whether the show is not in
  // performance mode.
  editable?: boolean;
  // The widget's `setWidgetType` action, called when the user switches the log it shows.
  onSetWidgetType?: (widgetId: string, widgetType: { oscLog: { mode: OscLogMode } }, layoutTarget: string) => void;
}

const COPIED_MS = 2000;
const STICK_DISTANCE = 10;
const mono = "ui-monospace, SFMono-Regular, Menlo, Consolas, monospace";

function asEntries(value: JsonValue | null): OscLogEntry[] | null {
  return Array.isArray(value) ? (value as unknown as OscLogEntry[]) : null;
}

type SettingsClick = (e: MouseEvent<HTMLElement>) => void;

function SettingsButton({ onClick }: { onClick: SettingsClick }) {
  return (
    <IconButton size="small" aria-label="OSC log settings" onClick={onClick}>
      <SettingsIcon fontSize="small" />
    </IconButton>
  );
}

// Untold, a widget's settings follow the show's view mode: shown except in performance mode.
function ViewModeSettingsButton({ onClick }: { onClick: SettingsClick }) {
  return useShowViewMode() === "performanceMode" ? null : <SettingsButton onClick={onClick} />;
}

// Only a widget has settings; the show is read only when the flag is not given (a widget's window
// holds the show; a log window never reads it).
function WidgetSettingsButton({ editable, onClick }: { editable?: boolean; onClick: SettingsClick }) {
  if (editable === undefined) return <ViewModeSettingsButton onClick={onClick} />;
  return editable ? <SettingsButton onClick={onClick} /> : null;
}

export function OscLogView({
  title, mode = "incoming", widgetId, layoutTarget = "performance", editable, onSetWidgetType,
}: OscLogViewProps) {
  const commands = LOG_COMMANDS[mode];
  const [entries, setEntries] = useState<OscLogEntry[]>([]);
  const [clearing, setClearing] = useState(false);
  const [containerWidth, setContainerWidth] = useState(0);
  const [manualWidths, setManualWidths] = useState<number[] | null>(null);
  // The entry whose error text was just copied, by what it says: a full log drops its oldest
  // entry with every new one, so a row's place names another entry a moment later.
  const [copiedEntry, setCopiedEntry] = useState<string | null>(null);
  const [menuAnchor, setMenuAnchor] = useState<HTMLElement | null>(null);
  const scroller = useRef<HTMLDivElement | null>(null);
  const stick = useRef(true);
  const copiedTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(() => {
    let current = true;
    appInvoke(commands.get).then((log) => {
      const list = asEntries(log);
      if (current && list) setEntries(list);
    });
    return () => {
      current = false;
    };
  }, [commands.get]);
  useAppEvent(commands.event, (e) => {
    const list = asEntries(e.payload);
    if (list) setEntries(list);
  }, { target: { kind: "Window", label: currentWindowLabel() } });

  useLayoutEffect(() => {
    const box = scroller.current;
    if (entries.length === 0) stick.current = true;
    else if (box && stick.current) box.scrollTop = box.scrollHeight;
  }, [entries]);

  // The table's box exists only while there are rows; it is measured whenever it appears.
  const measure = useCallback((box: HTMLDivElement | null) => {
    scroller.current = box;
    if (!box) return;
    setContainerWidth(box.clientWidth);
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => setContainerWidth(box.clientWidth));
    observer.observe(box);
    return () => observer.disconnect();
  }, []);

  useEffect(() => () => {
    if (copiedTimer.current) clearTimeout(copiedTimer.current);
  }, []);

  const widths = manualWidths ?? fittedColumnWidths(containerWidth);
  const headers = ["Status", "Time", mode === "incoming" ? "Source" : "Destination", "OSC Message"];

  const clear = async () => {
    setClearing(true);
    await appInvoke(commands.clear);
    setClearing(false);
  };

  const copyError = (entry: OscLogEntry, text: string) => {
    if (!navigator.clipboard) return;
    navigator.clipboard.writeText(text).then(() => {
      if (copiedTimer.current) clearTimeout(copiedTimer.current);
      setCopiedEntry(entryKey(entry));
      copiedTimer.current = setTimeout(() => setCopiedEntry(null), COPIED_MS);
    }, () => undefined);
  };

  const chooseMode = (chosen: OscLogMode) => {
    setMenuAnchor(null);
    if (chosen !== mode && widgetId !== undefined) onSetWidgetType?.(widgetId, { oscLog: { mode: chosen } }, layoutTarget);
  };

  return (
    <Box data-testid="osc-log-view" sx={{ display: "flex", flexDirection: "column", height: "100%", minHeight: 0 }}>
      <Stack direction="row" alignItems="center" spacing={1} sx={{ px: 1.5, py: 1 }}>
        {title && (
          <Typography variant="caption" sx={{ textTransform: "uppercase", fontWeight: 600, letterSpacing: 0.5, color: "text.secondary" }}>
            {title}
          </Typography>
        )}
        <Box sx={{ flexGrow: 1 }} />
        {widgetId !== undefined && (
          <WidgetSettingsButton editable={editable} onClick={(e) => setMenuAnchor(menuAnchor ? null : e.currentTarget)} />
        )}
        <Button variant="outlined" size="small" disabled={clearing || entries.length === 0} onClick={clear}>
          {clearing ? "Clearing..." : "Clear"}
        </Button>
      </Stack>
      <Popover open={menuAnchor !== null} anchorEl={menuAnchor} onClose={() => setMenuAnchor(null)}
        anchorOrigin={{ vertical: "bottom", horizontal: "right" }} transformOrigin={{ vertical: "top", horizontal: "right" }}>
        <Stack spacing={1} sx={{ p: 1 }}>
          {(["incoming", "outgoing"] as const).map((m) => (
            <Button key={m} size="small" variant={m === mode ? "contained" : "outlined"}
              startIcon={m === mode ? <RadioButtonCheckedIcon /> : <RadioButtonUncheckedIcon />} onClick={() => chooseMode(m)}>
              {m === "incoming" ? "Incoming" : "Outgoing"}
            </Button>
          ))}
        </Stack>
      </Popover>
      {entries.length === 0 ? (
        <Box sx={{ flexGrow: 1, display: "flex", alignItems: "center", justifyContent: "center", p: 2 }}>
          <Typography color="text.secondary" data-testid="osc-log-empty">
            {mode === "incoming" ? "No OSC messages received yet." : "No OSC messages sent yet."}
          </Typography>
        </Box>
      ) : (
        <Box ref={measure} data-testid="osc-log-scroller"
          onScroll={(e) => {
            const box = e.currentTarget;
            stick.current = box.scrollHeight - box.scrollTop - box.clientHeight < STICK_DISTANCE;
          }}
          sx={{ flexGrow: 1, minHeight: 0, overflow: "auto", userSelect: "text" }}>
          <Table size="small" stickyHeader sx={{ tableLayout: "fixed", width: widths.reduce((a, b) => a + b, 0), "& th, & td": { px: 1 } }}>
            <colgroup>
              {widths.map((w, i) => <col key={i} style={{ width: w }} />)}
            </colgroup>
            <TableHead>
              <TableRow>
                {headers.map((label, i) => (
                  // Each header paints over the next one, so that a divider's hit area reaches past its border.
                  <TableCell key={label} sx={{ whiteSpace: "nowrap", fontWeight: 600, zIndex: 2 + headers.length - i }}>
                    {label}
                    {i < headers.length - 1 && (
                      <ColumnDivider label={label} divider={i} widths={widths} manualWidths={manualWidths} onWidths={setManualWidths} />
                    )}
                  </TableCell>
                ))}
              </TableRow>
            </TableHead>
            <TableBody>
              {entries.map((entry, row) => {
                const error = entryError(entry);
                return (
                  <TableRow key={row} data-testid="osc-log-row">
                    <TableCell sx={{ whiteSpace: "nowrap" }}>
                      {error !== null ? (
                        <Tooltip title={copiedEntry === entryKey(entry) ? "Copied to clipboard" : error}>
                          <ErrorIcon data-testid="osc-log-error" color="error" fontSize="small" sx={{ cursor: "pointer", verticalAlign: "middle" }}
                            onClick={() => copyError(entry, error)} />
                        </Tooltip>
                      ) : entry.status === "ignored" ? (
                        <Typography component="span" color="text.secondary">—</Typography>
                      ) : (
                        <CheckCircleIcon data-testid="osc-log-success" color="success" fontSize="small" sx={{ verticalAlign: "middle" }} />
                      )}
                    </TableCell>
                    <TableCell sx={{ whiteSpace: "nowrap", fontFamily: mono, fontSize: "0.75rem", color: "text.secondary" }}>
                      {entryTime(entry.timestamp)}
                    </TableCell>
                    <TableCell sx={{ whiteSpace: "nowrap", overflow: "hidden", textOverflow: "ellipsis", fontFamily: mono, fontSize: "0.8rem" }}>
                      {entrySource(entry)}
                    </TableCell>
                    <TableCell data-testid="osc-log-message"
                      sx={{ fontFamily: mono, fontSize: "0.875rem", wordBreak: "break-all", overflowWrap: "anywhere" }}>
                      {entry.message}
                    </TableCell>
                  </TableRow>
                );
              })}
            </TableBody>
          </Table>
        </Box>
      )}
    </Box>
  );
}
