// A cue's extension controls in edit mode (in its expanded editor and in the table): the flag
// with its note, each timer's command and timer, each OSC message with its destination and a test
// run, the clock, and "Add Cue Extension" with the limits of each kind.
import { Box, Button, IconButton, InputAdornment, ListItemIcon, ListItemText, Menu, MenuItem, Popover, TextField, Tooltip } from "@mui/material";
import AccessTimeIcon from "@mui/icons-material/AccessTime";
import AddCircleOutlineIcon from "@mui/icons-material/AddCircleOutline";
import EditIcon from "@mui/icons-material/Edit";
import ExtensionIcon from "@mui/icons-material/Extension";
import FlagIcon from "@mui/icons-material/Flag";
import FlagOutlinedIcon from "@mui/icons-material/FlagOutlined";
import HelpOutlineIcon from "@mui/icons-material/HelpOutline";
import PauseIcon from "@mui/icons-material/Pause";
import PlayArrowIcon from "@mui/icons-material/PlayArrow";
import RemoveCircleOutlineIcon from "@mui/icons-material/RemoveCircleOutline";
import SettingsInputAntennaIcon from "@mui/icons-material/SettingsInputAntenna";
import SkipPreviousIcon from "@mui/icons-material/SkipPrevious";
import TimerIcon from "@mui/icons-material/Timer";
import { useEffect, useState, type KeyboardEvent as ReactKeyboardEvent, type ReactNode } from "react";
import { appInvoke } from "../../../foundation/appInvoke";
import type { CueExtension, CueExtensionKind, CueState, TimerCommand } from "../../cues/cueTypes";
import type { NetworkDestination, TimerDefinition } from "../../show/stateTypes";
import { showActions } from "../../show/showActions";
import { currentWarningsCheck, uiActions, useAppDispatch } from "../../uiStore/uiStore";
import {
  canAddExtension,
  canRemoveExtension,
  destinationName,
  EXTENSION_KINDS,
  EXTENSION_LABELS,
  extensionTargets,
  flagNoteToStore,
  flagTooltip,
  oscTestResultText,
  oscTestTarget,
  TIMER_COMMANDS,
  timerChoices,
  timerCommandTooltip,
  timerIdOf,
  timerSelectedTooltip,
} from "./extensionRules";
import { usePopupContainer } from "./FrameStyles";
import { extensionKind } from "../../show/showActions";

export interface ExtensionControlsProps {
  cue: CueState;
  selection: readonly string[];
  timers: readonly TimerDefinition[];
  destinations: readonly NetworkDestination[];
  /** Compact pills for the table's extension column. */
  compact?: boolean;
  /** Told whenever an extension popover opens or closes (a press outside then only closes it). */
  onPopoverChange?(open: boolean): void;
}

export const COMMAND_ICONS: Record<TimerCommand, typeof PlayArrowIcon> = { start: PlayArrowIcon, pause: PauseIcon, reset: SkipPreviousIcon, record: EditIcon };

// Enter (not while composing) runs `action`; its default would click the control that gets the
// focus back when a popover closes, and so reopen it.
const onEnter = (action: () => void) => (event: ReactKeyboardEvent) => {
  if (event.key === "Enter" && !event.nativeEvent.isComposing) {
    event.preventDefault();
    action();
  }
};

function useRecheckWarnings() {
  const dispatch = useAppDispatch();
  return () => dispatch(uiActions.checkWarnings(currentWarningsCheck()));
}

function useShiftHeld(): boolean {
  const [held, setHeld] = useState(false);
  useEffect(() => {
    const update = (event: KeyboardEvent) => setHeld(event.shiftKey);
    window.addEventListener("keydown", update);
    window.addEventListener("keyup", update);
    return () => {
      window.removeEventListener("keydown", update);
      window.removeEventListener("keyup", update);
    };
  }, []);
  return held;
}

function Pill({ compact, children }: { compact?: boolean; children: ReactNode }) {
  if (!compact) return <>{children}</>;
  return (
    <Box sx={{ height: 40, display: "inline-flex", alignItems: "center", px: "4px", border: 1, borderColor: "divider", borderRadius: 20, flex: "none", "&:hover": { bgcolor: "action.hover" } }}>
      {children}
    </Box>
  );
}

function FlagControl({ cue, extension, index, onPopoverChange }: { cue: CueState; extension: CueExtension; index: number; onPopoverChange?(open: boolean): void }) {
  const container = usePopupContainer();
  const flag = extension.flag ?? { flagged: false, note: null };
  const [anchor, setAnchor] = useState<HTMLElement | null>(null);
  const [draft, setDraft] = useState("");
  const shift = useShiftHeld();
  const store = (value: CueExtension["flag"]) => showActions.setCueExtensionData(cue.id, { ...extension, flag: value }, index);
  const open = (element: HTMLElement, note: string | null) => {
    setDraft(note ?? "");
    setAnchor(element);
    onPopoverChange?.(true);
  };
  const close = (save: boolean) => {
    if (save) store({ flagged: true, note: flagNoteToStore(draft) });
    setAnchor(null);
    onPopoverChange?.(false);
  };
  return (
    <>
      <Tooltip title={flag.flagged ? flagTooltip(flag.note, shift) : ""} slotProps={{ popper: { container } }}>
        <IconButton
          size="small"
          aria-label={flag.flagged ? "Flagged" : "Flag cue"}
          data-extension="flag"
          onClick={(event) => {
            if (event.shiftKey || anchor) {
              store({ flagged: false, note: null });
              return close(false);
            }
            if (!flag.flagged) store({ flagged: true, note: null });
            open(event.currentTarget, flag.flagged ? flag.note : null);
          }}
        >
          {flag.flagged ? <FlagIcon fontSize="small" color="warning" /> : <FlagOutlinedIcon fontSize="small" sx={{ color: "grey.500" }} />}
        </IconButton>
      </Tooltip>
      <Popover open={!!anchor} anchorEl={anchor} container={container} onClose={(_, reason) => close(reason === "backdropClick")} anchorOrigin={{ vertical: "bottom", horizontal: "left" }}>
        <TextField
          autoFocus
          size="small"
          value={draft}
          onChange={(event) => setDraft(event.target.value)}
          onKeyDown={onEnter(() => close(true))}
          slotProps={{ input: { startAdornment: <InputAdornment position="start">Note: </InputAdornment> }, htmlInput: { "aria-label": "Flag note" } }}
          sx={{ m: 1, minWidth: 240 }}
        />
      </Popover>
    </>
  );
}

function TimerControl({ cue, extension, index, timers, selection }: { cue: CueState; extension: CueExtension; index: number; timers: readonly TimerDefinition[]; selection: readonly string[] }) {
  const container = usePopupContainer();
  const recheck = useRecheckWarnings();
  const timer = extension.timer!;
  const timerId = timerIdOf(extension);
  const definition = timers.find((t) => t.id === timerId);
  const [commandAnchor, setCommandAnchor] = useState<HTMLElement | null>(null);
  const [timerAnchor, setTimerAnchor] = useState<HTMLElement | null>(null);
  const Command = COMMAND_ICONS[timer.command] ?? PlayArrowIcon;
  return (
    <>
      <Tooltip title={timerCommandTooltip(timer.command, definition?.name)} slotProps={{ popper: { container } }}>
        <IconButton size="small" aria-label={`Timer command ${timer.command}`} data-extension="timer" onClick={(e) => setCommandAnchor(e.currentTarget)}>
          <TimerIcon fontSize="small" />
          <Command sx={{ fontSize: 12, ml: "-4px", mt: "10px" }} />
        </IconButton>
      </Tooltip>
      <Menu open={!!commandAnchor} anchorEl={commandAnchor} container={container} onClose={() => setCommandAnchor(null)}>
        {TIMER_COMMANDS.map((command) => {
          const Icon = COMMAND_ICONS[command];
          return (
            <MenuItem
              key={command}
              selected={command === timer.command}
              onClick={() => {
                showActions.setCueExtensionData(cue.id, { ...extension, timer: { ...timer, command, displayTime: null } }, index);
                setCommandAnchor(null);
                recheck();
              }}
            >
              <ListItemIcon>
                <Icon fontSize="small" />
              </ListItemIcon>
              <ListItemText>{command}</ListItemText>
            </MenuItem>
          );
        })}
      </Menu>
      <Tooltip title={timerSelectedTooltip(definition?.name)} slotProps={{ popper: { container } }}>
        <IconButton size="small" aria-label="Choose timer" onClick={(e) => setTimerAnchor(e.currentTarget)}>
          <Box sx={{ width: 18, height: 18, borderRadius: "50%", bgcolor: definition?.color ?? "grey.500" }} />
        </IconButton>
      </Tooltip>
      <Menu open={!!timerAnchor} anchorEl={timerAnchor} container={container} onClose={() => setTimerAnchor(null)}>
        {timerChoices(cue, index, timers).map((choice) => (
          <MenuItem
            key={choice.id}
            disabled={choice.disabled}
            selected={choice.id === timerId}
            onClick={() => {
              showActions.setCueTimerId(extensionTargets(cue.id, selection), choice.id, index);
              setTimerAnchor(null);
              recheck();
            }}
          >
            <ListItemIcon>
              <Box sx={{ width: 14, height: 14, borderRadius: "50%", bgcolor: choice.color }} />
            </ListItemIcon>
            <ListItemText>{choice.name}</ListItemText>
          </MenuItem>
        ))}
      </Menu>
    </>
  );
}

function OscControl({ cue, extension, index, destinations, onPopoverChange }: { cue: CueState; extension: CueExtension; index: number; destinations: readonly NetworkDestination[]; onPopoverChange?(open: boolean): void }) {
  const container = usePopupContainer();
  const recheck = useRecheckWarnings();
  const osc = extension.osc!;
  const [anchor, setAnchor] = useState<HTMLElement | null>(null);
  const [destinationAnchor, setDestinationAnchor] = useState<HTMLElement | null>(null);
  const [draft, setDraft] = useState(osc.sendString);
  const [test, setTest] = useState<{ ok: boolean; text: string } | null>(null);
  const destination = destinations.find((d) => d.id === osc.networkDestinationId);
  const store = (next: Partial<NonNullable<CueExtension["osc"]>>) => showActions.setCueExtensionData(cue.id, { ...extension, osc: { ...osc, ...next } }, index);
  const close = (save = true) => {
    if (save && draft !== osc.sendString) store({ sendString: draft });
    setAnchor(null);
    onPopoverChange?.(false);
  };
  const testRun = async () => {
    const target = oscTestTarget(destinations as never, osc.networkDestinationId);
    if (!target.ok) return setTest({ ok: false, text: target.reason });
    const result = await appInvoke("send_osc_command", { args: { oscString: draft, ip: target.ip, port: target.port } });
    setTest(oscTestResultText(result));
  };
  return (
    <>
      <Tooltip title={test?.text ?? "Edit OSC"} slotProps={{ popper: { container } }}>
        <IconButton
          size="small"
          aria-label="Edit OSC"
          data-extension="osc"
          color={test ? (test.ok ? "success" : "error") : "default"}
          onClick={(e) => {
            setDraft(osc.sendString);
            setAnchor(e.currentTarget);
            onPopoverChange?.(true);
          }}
        >
          <SettingsInputAntennaIcon fontSize="small" />
        </IconButton>
      </Tooltip>
      <Popover open={!!anchor} anchorEl={anchor} container={container} onClose={(_, reason) => close(reason === "backdropClick")} anchorOrigin={{ vertical: "bottom", horizontal: "left" }}>
        <Box sx={{ display: "flex", alignItems: "center", gap: 1, p: 1 }}>
          <TextField
            autoFocus
            size="small"
            value={draft}
            onChange={(event) => setDraft(event.target.value)}
            onKeyDown={onEnter(() => close())}
            sx={{ minWidth: 360 }}
            slotProps={{
              htmlInput: { "aria-label": "OSC message" },
              input: {
                startAdornment: (
                  <InputAdornment position="start">
                    <Button size="small" aria-label="OSC destination" onClick={(e) => setDestinationAnchor(e.currentTarget)} sx={{ textTransform: "none" }}>
                      {destination ? destinationName(destination) : "Unassigned"} ▾
                    </Button>
                  </InputAdornment>
                ),
                endAdornment: (
                  <InputAdornment position="end">
                    <IconButton size="small" aria-label="OSC help" onClick={() => void appInvoke("open_documentation_window_command", { documentationType: "Osc" })}>
                      <HelpOutlineIcon fontSize="small" />
                    </IconButton>
                  </InputAdornment>
                ),
              },
            }}
          />
          <Button size="small" variant="outlined" onClick={() => void testRun()}>
            Test run OSC
          </Button>
        </Box>
      </Popover>
      <Menu open={!!destinationAnchor} anchorEl={destinationAnchor} container={container} onClose={() => setDestinationAnchor(null)}>
        {[{ id: null as string | null, label: "Unassigned" }, ...destinations.map((d) => ({ id: d.id as string | null, label: destinationName(d) }))].map((choice) => (
          <MenuItem
            key={choice.id ?? "unassigned"}
            selected={choice.id === (osc.networkDestinationId ?? null)}
            onClick={() => {
              store({ networkDestinationId: choice.id });
              setDestinationAnchor(null);
              setTest(null);
              recheck();
            }}
          >
            {choice.label}
          </MenuItem>
        ))}
      </Menu>
    </>
  );
}

function ClockControl() {
  const container = usePopupContainer();
  return (
    <Tooltip title="Record the current time when this cue is triggered" slotProps={{ popper: { container } }}>
      <Box component="span" data-extension="clock" sx={{ display: "inline-flex", p: "5px" }}>
        <AccessTimeIcon fontSize="small" />
      </Box>
    </Tooltip>
  );
}

export function AddExtensionButton({ cue, selection, timers }: { cue: CueState; selection: readonly string[]; timers: readonly TimerDefinition[] }) {
  const container = usePopupContainer();
  const recheck = useRecheckWarnings();
  const [anchor, setAnchor] = useState<HTMLElement | null>(null);
  const timerIds = timers.map((t) => t.id);
  const changed = (kind: CueExtensionKind) => (kind === "timer" || kind === "osc") && recheck();
  return (
    <>
      <Tooltip title="Add Cue Extension" slotProps={{ popper: { container } }}>
        <IconButton size="small" aria-label="Add Cue Extension" onClick={(e) => setAnchor(e.currentTarget)}>
          <ExtensionIcon fontSize="small" />
        </IconButton>
      </Tooltip>
      <Menu open={!!anchor} anchorEl={anchor} container={container} onClose={() => setAnchor(null)}>
        {EXTENSION_KINDS.map((kind) => (
          <MenuItem key={kind} disableRipple sx={{ gap: 1 }} data-extension-kind={kind}>
            <IconButton
              size="small"
              aria-label={`Remove ${EXTENSION_LABELS[kind]}`}
              disabled={!canRemoveExtension(cue, kind)}
              onClick={() => {
                showActions.removeCueExtensionData(cue.id, kind);
                changed(kind);
              }}
            >
              <RemoveCircleOutlineIcon fontSize="small" />
            </IconButton>
            <ListItemText sx={{ minWidth: 100 }}>{EXTENSION_LABELS[kind]}</ListItemText>
            <IconButton
              size="small"
              aria-label={`Add ${EXTENSION_LABELS[kind]}`}
              disabled={!canAddExtension(cue, kind, timerIds)}
              onClick={() => {
                showActions.addCueExtensionData(extensionTargets(cue.id, selection), kind);
                changed(kind);
              }}
            >
              <AddCircleOutlineIcon fontSize="small" />
            </IconButton>
          </MenuItem>
        ))}
      </Menu>
    </>
  );
}

export function ExtensionControls({ cue, selection, timers, destinations, compact, onPopoverChange }: ExtensionControlsProps) {
  const counts = new Map<CueExtensionKind, number>();
  const controls = cue.cueExtensions.map((extension, position) => {
    const kind = extensionKind(extension);
    if (!kind) return null;
    const index = counts.get(kind) ?? 0;
    counts.set(kind, index + 1);
    const key = `${kind}-${index}`;
    const control =
      kind === "flag" ? (
        <FlagControl cue={cue} extension={extension} index={index} onPopoverChange={onPopoverChange} />
      ) : kind === "timer" ? (
        <TimerControl cue={cue} extension={extension} index={index} timers={timers} selection={selection} />
      ) : kind === "osc" ? (
        <OscControl cue={cue} extension={extension} index={index} destinations={destinations} onPopoverChange={onPopoverChange} />
      ) : (
        <ClockControl />
      );
    return (
      <Pill key={`${key}-${position}`} compact={compact}>
        {control}
      </Pill>
    );
  });
  return (
    <Box className="CueExtensionControls" sx={{ display: "flex", alignItems: "center", gap: compact ? "4px" : 0, minWidth: 0 }}>
      {controls}
    </Box>
  );
}
