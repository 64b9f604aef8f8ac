// A cue's extension controls in edit mode (in its expanded editor and in the table): the flag
// with its note, each timer's command and timer, each OSC message with its destination and a test
// run, the clock, and "Add Cue Extension" with the limits of each kind. The buttons are plain;
// their menus and popovers mount when opened (extensionPopups).
import { useEffect, useRef, useState, type ReactNode } from "react";
import { useStore } from "react-redux";
import { uiActions, useAppSelector, type UiStore } from "../../uiStore/uiStore";
import type { CueExtension, CueExtensionKind, CueState } from "../../cues/cueTypes";
import { extensionKind, showActions } from "../../show/showActions";
import { HoverTip } from "../plainControls/HoverTip";
import { PlainIcon } from "../plainControls/plainIcons";
import { flagNoteToStore, flagTooltip, timerCommandTooltip, timerIdOf, timerSelectedTooltip } from "./extensionRules";
import { AddExtensionMenu, FlagNotePopover, OscPopover, TimerChoiceMenu, TimerCommandMenu, useTimerDefinitions, type OscTest } from "./extensionPopups";

export interface ExtensionControlsProps {
  cue: CueState;
  /** Compact pills for the table's extension column. */
  compact?: boolean;
  /** Told whenever an extension popover opens or closes (a press outside then only closes it). */
  onPopoverChange?(open: boolean): void;
}

type Anchor = HTMLElement | null;

export function Pill({ compact, children }: { compact?: boolean; children: ReactNode }) {
  return compact ? <span className="wf-pill">{children}</span> : <>{children}</>;
}

/** Whether the element lies in the script's frame while the table hides it. */
export const inHiddenFrame = (element: HTMLElement) => {
  const frame = element.ownerDocument.defaultView?.frameElement as HTMLElement | null | undefined;
  return !!frame && frame.style.visibility === "hidden";
};

/** The flag: a click flags and opens the note, a Shift-click (or a click while open) clears it. */
export function FlagControl({ cue, extension, index, onPopoverChange }: { cue: CueState; extension: CueExtension; index: number; onPopoverChange?(open: boolean): void }) {
  const flag = extension.flag ?? { flagged: false, note: null };
  const [anchor, setAnchor] = useState<{ element: HTMLElement; note: string } | null>(null);
  const store = (value: CueExtension["flag"]) => showActions.setCueExtensionData(cue.id, { ...extension, flag: value }, index);
  const close = () => {
    setAnchor(null);
    onPopoverChange?.(false);
  };
  // Asked to open from elsewhere (the f key, a flagged cue gone to): the note opens on the shown
  // control of the cue (not on the one in the hidden script behind the table), once.
  const button = useRef<HTMLButtonElement>(null);
  const uiStore = useStore() as UiStore;
  const trigger = useAppSelector((s) => s.window.flagPopoverTrigger);
  useEffect(() => {
    const element = button.current;
    if (trigger !== cue.id || !flag.flagged || !element || inHiddenFrame(element)) return;
    if (uiStore.getState().window.flagPopoverTrigger !== cue.id) return;
    uiStore.dispatch(uiActions.setFlagPopoverTrigger(null));
    setAnchor({ element, note: flag.note ?? "" });
    onPopoverChange?.(true);
    // Only a new trigger opens it.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [trigger, flag.flagged]);
  return (
    <>
      <HoverTip title={flag.flagged ? flagTooltip(flag.note, false) : ""} shiftTitle={flag.flagged ? flagTooltip(flag.note, true) : undefined}>
        <button
          ref={button}
          type="button"
          className="wf-icon-button"
          aria-label={flag.flagged ? "Flagged" : "Flag cue"}
          data-extension="flag"
          onClick={(event) => {
            // The flag's click is its own, not the row's or the body's.
            event.stopPropagation();
            if (event.shiftKey || anchor) {
              store({ flagged: false, note: null });
              return close();
            }
            if (!flag.flagged) store({ flagged: true, note: null });
            setAnchor({ element: event.currentTarget, note: flag.flagged ? (flag.note ?? "") : "" });
            onPopoverChange?.(true);
          }}
        >
          <PlainIcon name={flag.flagged ? "flag" : "flagOutlined"} style={{ color: flag.flagged ? "var(--wf-warning, #ed6c02)" : "#9e9e9e" }} />
        </button>
      </HoverTip>
      {anchor && (
        <FlagNotePopover
          anchor={anchor.element}
          initial={anchor.note}
          onClose={(save, note) => {
            if (save) store({ flagged: true, note: flagNoteToStore(note) });
            close();
          }}
        />
      )}
    </>
  );
}

function TimerControl({ cue, extension, index }: { cue: CueState; extension: CueExtension; index: number }) {
  const timers = useTimerDefinitions();
  const timer = extension.timer!;
  const timerId = timerIdOf(extension);
  const definition = timers.find((t) => t.id === timerId);
  const [commandAnchor, setCommandAnchor] = useState<Anchor>(null);
  const [timerAnchor, setTimerAnchor] = useState<Anchor>(null);
  return (
    <>
      <HoverTip title={timerCommandTooltip(timer.command, definition?.name)}>
        <button type="button" className="wf-icon-button" aria-label={`Timer command ${timer.command}`} data-extension="timer" onClick={(e) => setCommandAnchor(e.currentTarget)}>
          <TimerWithCommand command={timer.command} />
        </button>
      </HoverTip>
      {commandAnchor && <TimerCommandMenu anchor={commandAnchor} onClose={() => setCommandAnchor(null)} cue={cue} extension={extension} index={index} />}
      <HoverTip title={timerSelectedTooltip(definition?.name)}>
        <button type="button" className="wf-icon-button" aria-label="Choose timer" onClick={(e) => setTimerAnchor(e.currentTarget)}>
          <span style={{ width: 18, height: 18, borderRadius: "50%", background: definition?.color ?? "#9e9e9e" }} />
        </button>
      </HoverTip>
      {timerAnchor && <TimerChoiceMenu anchor={timerAnchor} onClose={() => setTimerAnchor(null)} cue={cue} index={index} timerId={timerId} />}
    </>
  );
}

/** The timer icon with its command's icon at its lower right. */
export function TimerWithCommand({ command }: { command: NonNullable<CueExtension["timer"]>["command"] }) {
  return (
    <>
      <PlainIcon name="timer" />
      <PlainIcon name={command} size={12} style={{ marginLeft: -4, marginTop: 10 }} />
    </>
  );
}

function OscControl({ cue, extension, index, onPopoverChange }: { cue: CueState; extension: CueExtension; index: number; onPopoverChange?(open: boolean): void }) {
  const [anchor, setAnchor] = useState<Anchor>(null);
  const [test, setTest] = useState<OscTest | null>(null);
  return (
    <>
      <HoverTip title={test?.text ?? "Edit OSC"}>
        <button
          type="button"
          className={`wf-icon-button${test ? (test.ok ? " wf-success" : " wf-error") : ""}`}
          aria-label="Edit OSC"
          data-extension="osc"
          onClick={(e) => {
            setAnchor(e.currentTarget);
            onPopoverChange?.(true);
          }}
        >
          <PlainIcon name="osc" />
        </button>
      </HoverTip>
      {anchor && (
        <OscPopover
          anchor={anchor}
          cue={cue}
          extension={extension}
          index={index}
          onTest={setTest}
          onClose={() => {
            setAnchor(null);
            onPopoverChange?.(false);
          }}
        />
      )}
    </>
  );
}

export function ClockIcon() {
  return <PlainIcon name="clock" />;
}

// The clock records when the cue fires: in edit mode it is only its icon (the time it records is
// shown by its badge outside edit mode, and is not entered by hand).
function ClockControl() {
  return (
    <HoverTip title="Record the current time when this cue is triggered">
      <span className="wf-icon-button" data-extension="clock" role="img" aria-label="Clock">
        <ClockIcon />
      </span>
    </HoverTip>
  );
}

export function AddExtensionButton({ cue }: { cue: CueState }) {
  const [anchor, setAnchor] = useState<Anchor>(null);
  return (
    <>
      <HoverTip title="Add Cue Extension">
        <button type="button" className="wf-icon-button" aria-label="Add Cue Extension" onClick={(e) => setAnchor(e.currentTarget)}>
          <PlainIcon name="extension" />
        </button>
      </HoverTip>
      {anchor && <AddExtensionMenu anchor={anchor} onClose={() => setAnchor(null)} cue={cue} />}
    </>
  );
}

/** Each extension with its kind and its index among the cue's extensions of that kind. */
export function indexedExtensions(cue: Pick<CueState, "cueExtensions">): { extension: CueExtension; kind: CueExtensionKind; index: number; key: string }[] {
  const counts = new Map<CueExtensionKind, number>();
  const out: { extension: CueExtension; kind: CueExtensionKind; index: number; key: string }[] = [];
  cue.cueExtensions.forEach((extension, position) => {
    const kind = extensionKind(extension);
    if (!kind) return;
    const index = counts.get(kind) ?? 0;
    counts.set(kind, index + 1);
    out.push({ extension, kind, index, key: `${kind}-${index}-${position}` });
  });
  return out;
}

export function ExtensionControls({ cue, compact, onPopoverChange }: ExtensionControlsProps) {
  return (
    <span className="CueExtensionControls" style={{ display: "flex", alignItems: "center", gap: compact ? 4 : 0, minWidth: 0 }}>
      {indexedExtensions(cue).map(({ extension, kind, index, key }) => (
        <Pill key={key} compact={compact}>
          {kind === "flag" ? (
            <FlagControl cue={cue} extension={extension} index={index} onPopoverChange={onPopoverChange} />
          ) : kind === "timer" ? (
            <TimerControl cue={cue} extension={extension} index={index} />
          ) : kind === "osc" ? (
            <OscControl cue={cue} extension={extension} index={index} onPopoverChange={onPopoverChange} />
          ) : (
            <ClockControl />
          )}
        </Pill>
      ))}
    </span>
  );
}
