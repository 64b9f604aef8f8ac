// The read-only extension badges outside edit mode, in cue bodies and the table: the flag (the
// same control as in edit mode), each timer with its command, its running state and its colour
// bar, each OSC message with its text as tooltip, and the clock. A stored time shows a green dot,
// and a click on such a badge opens a dark popover with the time.
import { Popover } from "@mui/material";
import { useCallback, useState, type ReactNode } from "react";
import type { CueExtension, CueState } from "../../cues/cueTypes";
import { useSessionSelector } from "../../show/hooks";
import { usePopupContainer } from "../expandedEditor/FrameStyles";
import { HoverTip } from "../plainControls/HoverTip";
import { PlainIcon } from "../plainControls/plainIcons";
import { clockFiredText, hasStoredTime, timerBadgePopoverText, timerBadgeTooltip } from "./badgeTexts";
import { ClockIcon, FlagControl, indexedExtensions, Pill, TimerWithCommand } from "./ExtensionControls";
import { timerIdOf } from "./extensionRules";
import { useTimerDefinitions } from "./extensionPopups";

const STORED_TIME_DOT = "#4ade80";
const WARNING = "var(--wf-warning, #ed6c02)";

function StoredTimeDot() {
  return <span aria-hidden style={{ position: "absolute", top: 2, right: 2, width: 8, height: 8, borderRadius: "50%", background: STORED_TIME_DOT }} />;
}

// A badge: a plain button when it has a popover text (opened by a click), else a plain box.
function Badge({ label, kind, tip, popover, children }: { label: string; kind: string; tip: string; popover: string | null; children: ReactNode }) {
  const container = usePopupContainer();
  const [anchor, setAnchor] = useState<HTMLElement | null>(null);
  const body = popover ? (
    <button type="button" className="wf-icon-button" aria-label={label} data-extension={kind} onClick={(e) => (e.stopPropagation(), setAnchor(e.currentTarget))}>
      {children}
      <StoredTimeDot />
    </button>
  ) : (
    <span role="img" aria-label={label} data-extension={kind} style={{ display: "inline-flex", alignItems: "center", position: "relative", padding: 5, color: "var(--wf-action, rgba(0,0,0,.54))" }}>
      {children}
    </span>
  );
  return (
    <>
      <HoverTip title={tip}>{body}</HoverTip>
      {anchor && popover && (
        <Popover
          open
          anchorEl={anchor}
          container={container}
          onClose={() => setAnchor(null)}
          anchorOrigin={{ vertical: "bottom", horizontal: "center" }}
          transformOrigin={{ vertical: "top", horizontal: "center" }}
          slotProps={{ paper: { sx: { bgcolor: "rgba(15, 23, 42, 0.95)", color: "#fff", px: 1.5, py: 1, fontSize: 12, backdropFilter: "blur(8px)" } } }}
        >
          {popover}
        </Popover>
      )}
    </>
  );
}

function TimerBadge({ extension }: { extension: CueExtension }) {
  const timer = extension.timer!;
  const timerId = timerIdOf(extension);
  const definition = useTimerDefinitions().find((t) => t.id === timerId);
  const running = useSessionSelector(useCallback((state) => state.root?.timers?.[timerId]?.running === true, [timerId]));
  const time = hasStoredTime(timer.displayTime) ? timer.displayTime : null;
  return (
    <Badge label={`Timer ${timer.command}`} kind="timer" tip={timerBadgeTooltip(timer.command, definition?.name, time)} popover={time === null ? null : timerBadgePopoverText(timer.command, time)}>
      <span style={{ display: "inline-flex", flexDirection: "column", alignItems: "center", color: running ? WARNING : undefined }} data-timer-running={running}>
        <span style={{ display: "inline-flex" }}>
          <TimerWithCommand command={timer.command} />
        </span>
        <span style={{ width: 25, height: 5, boxSizing: "border-box", border: "1px solid #000", background: definition?.color ?? "#9e9e9e", marginTop: 1 }} />
      </span>
    </Badge>
  );
}

function ClockBadge({ extension }: { extension: CueExtension }) {
  const fired = clockFiredText(extension.clock?.displayTime);
  return (
    <Badge label="Clock" kind="clock" tip={fired ?? ""} popover={fired}>
      <ClockIcon />
    </Badge>
  );
}

export interface ExtensionBadgesProps {
  cue: CueState;
  compact?: boolean;
  dimmed?: boolean;
}

export function ExtensionBadges({ cue, compact, dimmed }: ExtensionBadgesProps) {
  const badges = indexedExtensions(cue);
  if (badges.length === 0) return null;
  return (
    <span
      className="CueExtensionBadges"
      // In the table's strip the pills start at its left and run as wide as they are, so that the
      // strip scrolls to every one of them (pushed to the right, those beyond its left edge were
      // cut off out of its reach). A stacking context of its own (isolated), so that dimming it
      // after a Go changes its opacity alone: a box that became one then would have the frame laid
      // out again.
      style={{ display: "flex", alignItems: "center", justifyContent: compact ? "flex-start" : "flex-end", width: compact ? "max-content" : undefined, gap: compact ? 4 : 0, opacity: dimmed ? 0.5 : 1, minWidth: 0, isolation: "isolate" }}
    >
      {badges.map(({ extension, kind, index, key }) => (
        <Pill key={key} compact={compact}>
          {kind === "flag" ? (
            <FlagControl cue={cue} extension={extension} index={index} />
          ) : kind === "timer" ? (
            <TimerBadge extension={extension} />
          ) : kind === "osc" ? (
            <Badge label="OSC" kind="osc" tip={extension.osc?.sendString ?? ""} popover={null}>
              <PlainIcon name="osc" />
            </Badge>
          ) : (
            <ClockBadge extension={extension} />
          )}
        </Pill>
      ))}
    </span>
  );
}
