// The menus and popovers of the extension controls. Each is mounted only while it is open, so a
// control costs a plain button until the user opens it.
import { Box, Button, IconButton, InputAdornment, ListItemIcon, ListItemText, Menu, MenuItem, Popover, TextField } from "@mui/material";
import AddCircleOutlineIcon from "@mui/icons-material/AddCircleOutline";
import HelpOutlineIcon from "@mui/icons-material/HelpOutline";
import RemoveCircleOutlineIcon from "@mui/icons-material/RemoveCircleOutline";
import { useCallback, useState, type KeyboardEvent as ReactKeyboardEvent } from "react";
import { appInvoke } from "../../../foundation/appInvoke";
import type { CueExtension, CueExtensionKind, CueState } from "../../cues/cueTypes";
import { useShowSelector } from "../../show/hooks";
import { editSelectionActions } from "../../show/sessionActions";
import { DEFAULT_OSC_SEND_STRING, showActions } from "../../show/showActions";
import type { NetworkDestination, TimerDefinition } from "../../show/stateTypes";
import { currentWarningsCheck, uiActions, useAppDispatch } from "../../uiStore/uiStore";
import { usePopupContainer } from "../expandedEditor/FrameStyles";
import { PlainIcon } from "../plainControls/plainIcons";
import { canAddExtension, canRemoveExtension, destinationName, EXTENSION_KINDS, EXTENSION_LABELS, extensionTargets, oscTestResultText, oscTestTarget, TIMER_COMMANDS, timerChoices } from "./extensionRules";

const EMPTY: readonly never[] = [];

export function useTimerDefinitions(): readonly TimerDefinition[] {
  return useShowSelector(useCallback((state) => (state.settings?.timers ?? EMPTY) as readonly TimerDefinition[], []));
}
export function useNetworkDestinations(): readonly NetworkDestination[] {
  return useShowSelector(useCallback((state) => (state.settings?.networkDestinations ?? EMPTY) as readonly NetworkDestination[], []));
}

export function useRecheckWarnings() {
  const dispatch = useAppDispatch();
  return () => dispatch(uiActions.checkWarnings(currentWarningsCheck()));
}

/** The cues an extension edit applies to: every selected cue when this one is selected. */
export const targetsOf = (cueId: string) => extensionTargets(cueId, editSelectionActions.getSelectedCues());

// Enter (not while composing) runs `action`; its default would click the control that gets the
// focus back when a popover closes, and so reopen it.
const onEnter = (action: () => void) => (event: ReactKeyboardEvent) => {
  if (event.key === "Enter" && !event.nativeEvent.isComposing) {
    event.preventDefault();
    action();
  }
};

interface PopupProps {
  anchor: HTMLElement;
  onClose(): void;
}

/** The flag's note field: Enter or a click away saves, Escape closes without saving. */
export function FlagNotePopover({ anchor, initial, onClose }: { anchor: HTMLElement; initial: string; onClose(save: boolean, note: string): void }) {
  const container = usePopupContainer();
  const [draft, setDraft] = useState(initial);
  return (
    <Popover open anchorEl={anchor} container={container} onClose={(_, reason) => onClose(reason === "backdropClick", draft)} anchorOrigin={{ vertical: "bottom", horizontal: "left" }}>
      <TextField
        autoFocus
        size="small"
        value={draft}
        onChange={(event) => setDraft(event.target.value)}
        onKeyDown={onEnter(() => onClose(true, draft))}
        slotProps={{ input: { startAdornment: <InputAdornment position="start">Note: </InputAdornment> }, htmlInput: { "aria-label": "Flag note" } }}
        sx={{ m: 1, minWidth: 240 }}
      />
    </Popover>
  );
}

export function TimerCommandMenu({ anchor, onClose, cue, extension, index }: PopupProps & { cue: CueState; extension: CueExtension; index: number }) {
  const container = usePopupContainer();
  const recheck = useRecheckWarnings();
  const timer = extension.timer!;
  return (
    <Menu open anchorEl={anchor} container={container} onClose={onClose}>
      {TIMER_COMMANDS.map((command) => (
        <MenuItem
          key={command}
          selected={command === timer.command}
          onClick={() => {
            showActions.setCueExtensionData(cue.id, { ...extension, timer: { ...timer, command, displayTime: null } }, index);
            onClose();
            recheck();
          }}
        >
          <ListItemIcon>
            <PlainIcon name={command} />
          </ListItemIcon>
          <ListItemText>{command}</ListItemText>
        </MenuItem>
      ))}
    </Menu>
  );
}

export function TimerChoiceMenu({ anchor, onClose, cue, index, timerId }: PopupProps & { cue: CueState; index: number; timerId: string }) {
  const container = usePopupContainer();
  const recheck = useRecheckWarnings();
  const timers = useTimerDefinitions();
  return (
    <Menu open anchorEl={anchor} container={container} onClose={onClose}>
      {timerChoices(cue, index, timers).map((choice) => (
        <MenuItem
          key={choice.id}
          disabled={choice.disabled}
          selected={choice.id === timerId}
          onClick={() => {
            showActions.setCueTimerId(targetsOf(cue.id), choice.id, index);
            onClose();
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
  );
}

export interface OscTest {
  ok: boolean;
  text: string;
}

/** The OSC text with its destination chooser, help and test run; Enter or a click away stores the text. */
export function OscPopover({ anchor, onClose, cue, extension, index, onTest }: PopupProps & { cue: CueState; extension: CueExtension; index: number; onTest(test: OscTest | null): void }) {
  const container = usePopupContainer();
  const recheck = useRecheckWarnings();
  const destinations = useNetworkDestinations();
  const osc = extension.osc!;
  // A new extension's example message is a hint, not text to type into.
  const shown = osc.sendString === DEFAULT_OSC_SEND_STRING ? "" : osc.sendString;
  const [draft, setDraft] = useState(shown);
  const [chooser, setChooser] = useState<HTMLElement | null>(null);
  const destination = destinations.find((d) => d.id === osc.networkDestinationId);
  const store = (next: Partial<NonNullable<CueExtension["osc"]>>) => showActions.setCueExtensionData(cue.id, { ...extension, osc: { ...osc, ...next } }, index);
  // Enter, a click away and Escape alike keep what was typed.
  const close = () => {
    if (draft !== shown) store({ sendString: draft });
    onClose();
  };
  const testRun = async () => {
    const target = oscTestTarget(destinations as never, osc.networkDestinationId);
    if (!target.ok) return onTest({ ok: false, text: target.reason });
    const result = await appInvoke("send_osc_command", { args: { oscString: draft !== shown ? draft : osc.sendString, ip: target.ip, port: target.port } });
    onTest(oscTestResultText(result));
  };
  return (
    <>
      <Popover open anchorEl={anchor} container={container} onClose={close} anchorOrigin={{ vertical: "bottom", horizontal: "left" }}>
        <Box sx={{ display: "flex", alignItems: "center", gap: 1, p: 1 }}>
          <TextField
            autoFocus
            size="small"
            value={draft}
            placeholder={DEFAULT_OSC_SEND_STRING}
            onChange={(event) => setDraft(event.target.value)}
            onKeyDown={onEnter(close)}
            sx={{ minWidth: 360 }}
            slotProps={{
              htmlInput: { "aria-label": "OSC message" },
              input: {
                startAdornment: (
                  <InputAdornment position="start">
                    <Button size="small" aria-label="OSC destination" onClick={(e) => setChooser(e.currentTarget)} sx={{ textTransform: "none" }}>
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
      {chooser && (
        <Menu open anchorEl={chooser} container={container} onClose={() => setChooser(null)}>
          {[{ id: null as string | null, label: "Unassigned" }, ...destinations.map((d) => ({ id: d.id as string | null, label: destinationName(d) }))].map((choice) => (
            <MenuItem
              key={choice.id ?? "unassigned"}
              selected={choice.id === (osc.networkDestinationId ?? null)}
              onClick={() => {
                store({ networkDestinationId: choice.id });
                setChooser(null);
                onTest(null);
                recheck();
              }}
            >
              {choice.label}
            </MenuItem>
          ))}
        </Menu>
      )}
    </>
  );
}

/** "Add Cue Extension": per kind a remove and an add button, within the limits of each kind. */
export function AddExtensionMenu({ anchor, onClose, cue }: PopupProps & { cue: CueState }) {
  const container = usePopupContainer();
  const recheck = useRecheckWarnings();
  const timerIds = useTimerDefinitions().map((t) => t.id);
  const changed = (kind: CueExtensionKind) => (kind === "timer" || kind === "osc") && recheck();
  return (
    <Menu open anchorEl={anchor} container={container} onClose={onClose}>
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
              showActions.addCueExtensionData(targetsOf(cue.id), kind);
              changed(kind);
            }}
          >
            <AddCircleOutlineIcon fontSize="small" />
          </IconButton>
        </MenuItem>
      ))}
    </Menu>
  );
}
