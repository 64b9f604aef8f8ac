// The contents of the widget kinds.
// Each icon from its own module: the package's index pulls in every icon.
import ArrowDropDown from "@mui/icons-material/ArrowDropDown";
import ArrowDropUp from "@mui/icons-material/ArrowDropUp";
import Edit from "@mui/icons-material/Edit";
import Flag from "@mui/icons-material/Flag";
import PlayArrow from "@mui/icons-material/PlayArrow";
import RadioButtonChecked from "@mui/icons-material/RadioButtonChecked";
import RadioButtonUnchecked from "@mui/icons-material/RadioButtonUnchecked";
import RestartAlt from "@mui/icons-material/RestartAlt";
import Settings from "@mui/icons-material/Settings";
import { Box, Button, IconButton, Menu, MenuItem, Tooltip, Typography } from "@mui/material";
import { useEffect, useMemo, useState, type ReactNode } from "react";
import { appInvoke, appListen } from "../../foundation/appInvoke";
import { sortCuesByPosition } from "../cues/cueOrder";
import type { CueState, VisibleCueCategory } from "../cues/cueTypes";
import { useSessionSelector, useShowSelector, useShowViewMode } from "../show/hooks";
import { showSelectors } from "../show/selectors";
import { showActions } from "../show/showActions";
import { timerRuntimeActions } from "../show/sessionActions";
import type { LayoutTarget } from "../show/userSettingsActions";
import { userSettingsActions } from "../show/userSettingsActions";
import { lastCompleteCue, nextUpcomingCue } from "./cueProgress";
import { useWidgetCommands } from "./WidgetCommands";
import { widgetKind, type OscLogMode } from "./widgetKinds";
import { OscLogView } from "../oscLog/OscLogView";
import { cutName, formatTimerTime, timeOfDay } from "./timeText";
import { useShownTimers, type ShownTimer } from "./useTimerClock";

// Stable stand-ins, so that a selector gives the same value while nothing changed.
const NO_USERS = {};
const NO_STATES: Record<string, string> = {};
const NO_TIMERS: never[] = [];

export interface ContentProps {
  id: string;
  widgetType: unknown;
  target: LayoutTarget;
  editable: boolean;
  width: number;
  height: number;
}

const panel = { height: "100%", boxSizing: "border-box", bgcolor: "background.paper", border: 1, borderColor: "divider", borderRadius: 1, overflow: "hidden", display: "flex", flexDirection: "column" } as const;
const caption = (text: string) => (
  <Typography variant="caption" sx={{ px: 1, pt: 0.5, fontWeight: 600, color: "text.secondary" }}>
    {text}
  </Typography>
);

// The buttons fill their share of the frame and may be lower than their text's usual height:
// a go button at its minimum, editable, has 36 px.
const GoButton = () => (
  <Button variant="contained" fullWidth onClick={useWidgetCommands().go} sx={{ flex: "1 1 0", minHeight: 0, py: 0, fontSize: 20, lineHeight: 1.2 }}>
    Go
  </Button>
);
const BackButton = () => (
  <Button variant="outlined" color="error" fullWidth onClick={useWidgetCommands().back} sx={{ flex: "1 1 0", minHeight: 0, bgcolor: "background.default", "&:hover": { bgcolor: "background.default" } }}>
    Back
  </Button>
);
const NextPage = () => (
  <Button variant="contained" fullWidth onClick={useWidgetCommands().nextPage} sx={{ flex: "1 1 0", minHeight: 0 }}>
    Next Page
  </Button>
);
const PreviousPage = () => (
  <Button variant="outlined" color="error" fullWidth onClick={useWidgetCommands().previousPage} sx={{ flex: "1 1 0", minHeight: 0 }}>
    Previous Page
  </Button>
);
const Column = ({ children }: { children: ReactNode }) => <Box sx={{ height: "100%", minHeight: 0, display: "flex", flexDirection: "column", gap: "12px" }}>{children}</Box>;

function DigitalClock() {
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    let timer = setTimeout(function tick() {
      setNow(new Date());
      timer = setTimeout(tick, 1000 - (Date.now() % 1000));
    }, 1000 - (Date.now() % 1000));
    return () => clearTimeout(timer);
  }, []);
  return (
    // The clock cannot be resized and is 115 px wide at its minimum: the heading shrinks with
    // the panel's width (eight characters come to about 4.4 em) rather than being cut.
    <Box sx={{ ...panel, alignItems: "center", justifyContent: "center", userSelect: "none", containerType: "inline-size" }}>
      <Typography variant="h4" data-testid="digital-clock" sx={{ fontVariantNumeric: "tabular-nums", fontSize: "min(2.125rem, 20cqw)", whiteSpace: "nowrap" }}>
        {timeOfDay(now)}
      </Typography>
    </Box>
  );
}

function useCueProgress() {
  const cues = useShowSelector((state) => state.cues);
  const ordered = useMemo(() => sortCuesByPosition([...cues]), [cues]);
  const categories = useShowSelector((state) => showSelectors.cueCategories(state));
  const states = useSessionSelector((state) => state.cueStandbyStates ?? NO_STATES);
  return { ordered, categories, states };
}

function CueBlock({ cue, category, fallback }: { cue?: CueState; category?: VisibleCueCategory; fallback: string }) {
  const text = cue ? `${category?.shortHand ?? ""}-${cue.cueNumber}` : fallback;
  return (
    <Box
      data-testid="cue-block"
      sx={{ flex: "1 0 auto", minWidth: 100, p: 1, borderRadius: 1, bgcolor: category?.color ?? "grey.500", opacity: cue ? 1 : 0.5, color: "#000", fontWeight: 700, display: "flex", alignItems: "center", justifyContent: "center" }}
    >
      {text}
    </Box>
  );
}

function CueProgress({ kind }: { kind: "last" | "next" }) {
  const { ordered, categories, states } = useCueProgress();
  const find = (given: VisibleCueCategory[]) => (kind === "last" ? lastCompleteCue(ordered, states) : nextUpcomingCue(ordered, states, given));
  const cue = find(categories);
  const category = categories.find((c) => c.id === cue?.cueCategory);
  return (
    <Box sx={panel}>
      {caption(kind === "last" ? "Last Complete:" : "Next Upcoming:")}
      <Box sx={{ flex: 1, p: 1, display: "flex" }}>
        <CueBlock cue={cue} category={cue ? category : undefined} fallback="None" />
      </Box>
    </Box>
  );
}

function CueProgressList({ kind, width, height }: { kind: "last" | "next"; width: number; height: number }) {
  const { ordered, categories, states } = useCueProgress();
  const row = width > height;
  return (
    <Box sx={panel}>
      {caption(kind === "last" ? "Last Complete:" : "Next Upcoming:")}
      <Box sx={{ flex: 1, p: 1, display: "flex", flexDirection: row ? "row" : "column", gap: 1, overflow: "auto", alignItems: row ? "stretch" : "center" }}>
        {categories
          .filter((c) => c.visible)
          .map((category) => {
            const cue = kind === "last" ? lastCompleteCue(ordered, states, category.id) : nextUpcomingCue(ordered, states, [category]);
            return (
              <Box key={category.id} sx={{ display: "flex", width: row ? "auto" : "90%" }}>
                <CueBlock cue={cue} category={category} fallback={`${category.shortHand}-`} />
              </Box>
            );
          })}
      </Box>
    </Box>
  );
}

function FlaggedCuesList() {
  const { ordered, categories } = useCueProgress();
  const mode = useShowViewMode();
  const commands = useWidgetCommands();
  const byId = new Map(categories.map((c) => [c.id, c]));
  const flagged = ordered.flatMap((cue) => {
    const category = byId.get(cue.cueCategory);
    const index = cue.cueExtensions.findIndex((e) => e.flag !== undefined);
    const flag = index >= 0 ? cue.cueExtensions[index].flag : undefined;
    return category?.visible && flag?.flagged ? [{ cue, category, flag }] : [];
  });
  return (
    <Box sx={panel}>
      {caption(`Flagged Cues: ${flagged.length}`)}
      <Box sx={{ flex: 1, overflow: "auto" }}>
        {flagged.map(({ cue, category, flag }, i) => (
          <Box key={cue.id} sx={{ minHeight: 32, display: "flex", alignItems: "center", gap: 1, px: 1, bgcolor: i % 2 ? "action.hover" : "transparent" }}>
            <IconButton
              size="small"
              color="warning"
              aria-label={`Unflag ${category.shortHand}${cue.cueNumber}`}
              onClick={() => {
                const extension = cue.cueExtensions.filter((e) => e.flag !== undefined)[0];
                showActions.setCueExtensionData(cue.id, { ...extension, flag: { flagged: false, note: null } }, 0);
              }}
            >
              <Flag fontSize="small" />
            </IconButton>
            <Button
              size="small"
              variant="contained"
              onClick={() => commands.goToCue(cue.id, mode === "editMode" && !!flag.note)}
              sx={{ minWidth: 75, bgcolor: category.color, color: "#000" }}
            >
              {`${category.shortHand}${cue.cueNumber}`}
            </Button>
            <Tooltip title={flag.note ?? ""}>
              <Typography noWrap variant="body2" sx={{ flex: 1, minWidth: 0 }}>
                {flag.note ?? ""}
              </Typography>
            </Tooltip>
          </Box>
        ))}
      </Box>
    </Box>
  );
}

function CollaborationUsers() {
  const modes = useShowSelector((state) => state.userSettingsByUsername ?? NO_USERS);
  const [active, setActive] = useState<string[]>([]);
  const [role, setRole] = useState("none");
  useEffect(() => {
    let live = true;
    void appInvoke<string[]>("get_active_collaboration_usernames_command").then((list) => live && Array.isArray(list) && setActive(list));
    void appInvoke<string>("get_collaboration_role_command").then((r) => live && typeof r === "string" && setRole(r));
    const stops = [
      appListen<string[]>("CollaborationPresenceChange", (e) => Array.isArray(e.payload) && setActive(e.payload)),
      appListen<string>("CollaborationRoleChange", (e) => typeof e.payload === "string" && setRole(e.payload)),
    ];
    return () => {
      live = false;
      for (const stop of stops) void stop.then((f) => f());
    };
  }, []);
  const shown = Object.keys(modes).filter((n) => n !== "__default__").sort((a, b) => a.localeCompare(b));
  return (
    <Box sx={panel}>
      {caption("Collaboration Users")}
      <Box sx={{ flex: 1, overflow: "auto" }}>
        {shown.map((name, i) => {
          const performing = modes[name]?.viewSettings?.showViewMode === "performanceMode";
          const online = active.includes(name);
          const [dot, status, icon] =
            role === "none" ? ["grey.500", "Collaboration disabled", "grey.500"] : !online ? ["error.main", "Offline", "error.main"] : performing ? ["success.main", "Online", "success.main"] : ["success.main", "Online, Editing", "warning.main"];
          return (
            <Box key={name} sx={{ minHeight: 36, display: "flex", alignItems: "center", gap: 1, px: 1, bgcolor: i % 2 ? "action.hover" : "transparent" }}>
              <Box sx={{ width: 10, height: 10, borderRadius: "50%", bgcolor: dot }} />
              <Box sx={{ flex: 1, minWidth: 0 }}>
                {/* Names come from the network: rendered as text, never as markup. */}
                <Typography noWrap variant="body2">{name}</Typography>
                <Typography noWrap variant="caption" color="text.secondary">{status}</Typography>
              </Box>
              {performing ? <PlayArrow titleAccess="Performance mode" sx={{ color: icon }} /> : <Edit titleAccess="Edit mode" sx={{ color: icon }} />}
            </Box>
          );
        })}
      </Box>
    </Box>
  );
}

function TimeText({ timer }: { timer: ShownTimer }) {
  return (
    <>
      {timer.running && (timer.direction === "countDown" ? <ArrowDropDown fontSize="small" /> : <ArrowDropUp fontSize="small" />)}
      <Typography data-testid="timer-time" sx={{ fontFamily: "monospace", color: timer.value < 0 ? "error.main" : "text.primary" }}>
        {formatTimerTime(timer.value)}
      </Typography>
    </>
  );
}

// `children`: further controls after Reset.
function TimerButtons({ timer, small, children }: { timer: ShownTimer; small?: boolean; children?: ReactNode }) {
  const button = (label: string, tooltip: string, disabled: boolean, run: () => void) => (
    <Tooltip title={tooltip}>
      <span style={small ? undefined : { flex: 1, minWidth: 0, display: "flex" }}>
        <Button size="small" variant="outlined" fullWidth={!small} disabled={disabled} onClick={run} sx={{ minWidth: 0, px: small ? 1 : 0.5 }}>
          {label}
        </Button>
      </span>
    </Tooltip>
  );
  return (
    <Box sx={{ display: "flex", gap: small ? 0.5 : 1, justifyContent: small ? "flex-start" : "space-between" }}>
      {button("Start", "Start timer", timer.running, () => timerRuntimeActions.StartTimer(timer.id))}
      {button("Pause", "Pause timer", !timer.running && small === true, () => timerRuntimeActions.StopTimer(timer.id))}
      {button("Reset", "Reset timer", false, () => timerRuntimeActions.ResetTimer(timer.id))}
      {children}
    </Box>
  );
}

function TimerList({ width }: { width: number }) {
  const timers = useShownTimers();
  return (
    <Box sx={panel}>
      {caption("TIMERS")}
      <Box sx={{ flex: 1, overflow: "auto" }}>
        {timers.map((timer) => (
          <Box key={timer.id} data-testid="timer-row" sx={{ minHeight: 36, display: "flex", alignItems: "center", gap: 1, px: 1, borderBottom: 1, borderColor: "divider" }}>
            <Box sx={{ width: 4, height: 24, bgcolor: timer.color }} />
            <Typography variant="body2" sx={{ flex: 1 }}>{cutName(timer.name, 15)}</Typography>
            <TimeText timer={timer} />
            <Box sx={{ overflow: "hidden", maxWidth: width > 300 ? 240 : 0, opacity: width > 300 ? 1 : 0, transition: "max-width 0.25s, opacity 0.2s" }}>
              <TimerButtons timer={timer} small />
            </Box>
          </Box>
        ))}
      </Box>
    </Box>
  );
}

// The stopwatch's timer stopped and reset, and every time a cue's timer recorded cleared.
function clearAll(timerId: string) {
  timerRuntimeActions.StopTimer(timerId);
  timerRuntimeActions.ResetTimer(timerId);
  showActions.clearRecordedTimerValues();
}

function Stopwatch({ id, timerId, target, editable }: { id: string; timerId: string; target: LayoutTarget; editable: boolean }) {
  const [timer] = useShownTimers([timerId]);
  const definitions = useShowSelector((state) => state.settings?.timers ?? NO_TIMERS);
  const [anchor, setAnchor] = useState<HTMLElement | null>(null);
  return (
    // At its fixed 220 × 100 the frame's drag strip leaves the panel 76 px while editable: the
    // header (30 px) and the buttons (31 px) fit with small gaps.
    <Box sx={{ ...panel, px: 1, py: 0.5, gap: 0.5, justifyContent: "space-evenly" }}>
      <Box sx={{ display: "flex", alignItems: "center", gap: 1 }}>
        <Box sx={{ width: 5, height: 30, bgcolor: timer.color }} />
        <Typography sx={{ flex: 1, fontWeight: 600 }} noWrap>{cutName(timer.known ? timer.name : "Timer", 10)}</Typography>
        {editable ? (
          <IconButton size="small" aria-label="Choose timer" onClick={(e) => setAnchor(e.currentTarget)}>
            <Settings fontSize="small" />
          </IconButton>
        ) : (
          <TimeText timer={timer} />
        )}
        <Menu open={!!anchor} anchorEl={anchor} onClose={() => setAnchor(null)}>
          {definitions.map((d) => (
            <MenuItem
              key={d.id}
              onClick={() => {
                setAnchor(null);
                if (d.id !== timerId) userSettingsActions.setWidgetType(id, { stopwatch: { timerId: d.id } }, target);
              }}
            >
              {d.id === timerId ? <RadioButtonChecked fontSize="small" sx={{ mr: 1 }} /> : <RadioButtonUnchecked fontSize="small" sx={{ mr: 1 }} />}
              {d.name}
            </MenuItem>
          ))}
        </Menu>
      </Box>
      <TimerButtons timer={timer}>
        <Tooltip title="Clear and reset ALL recorded timer values">
          <IconButton size="small" color="error" aria-label="Clear and reset ALL recorded timer values" onClick={() => clearAll(timerId)}>
            <RestartAlt fontSize="small" />
          </IconButton>
        </Tooltip>
      </TimerButtons>
    </Box>
  );
}

// The OSC log windows' view, switching between the two logs through the widget's type.
function OscLogWidget({ id, mode, target, editable }: { id: string; mode: OscLogMode; target: LayoutTarget; editable: boolean }) {
  return (
    <Box sx={{ ...panel, p: 0, overflow: "hidden" }}>
      <OscLogView
        title={mode === "outgoing" ? "OSC Log - Outgoing" : "OSC Log - Incoming"}
        mode={mode}
        widgetId={id}
        layoutTarget={target}
        editable={editable}
        onSetWidgetType={(widgetId, widgetType, layoutTarget) => userSettingsActions.setWidgetType(widgetId, widgetType, layoutTarget as LayoutTarget)}
      />
    </Box>
  );
}

export function WidgetContent(props: ContentProps) {
  const { widgetType, width, height } = props;
  switch (widgetKind(widgetType)) {
    case "goButton":
      return <Column><GoButton /></Column>;
    case "backButton":
      return <Column><BackButton /></Column>;
    case "goButtonPair":
      return <Column><BackButton /><GoButton /></Column>;
    case "nextPageButton":
      return <Column><NextPage /></Column>;
    case "previousPageButton":
      return <Column><PreviousPage /></Column>;
    case "pageButtonPair":
      return <Column><PreviousPage /><NextPage /></Column>;
    case "digitalClock":
      return <DigitalClock />;
    case "lastCompleteCue":
      return <CueProgress kind="last" />;
    case "nextUpcomingCue":
      return <CueProgress kind="next" />;
    case "lastCompleteCuesList":
      return <CueProgressList kind="last" width={width} height={height} />;
    case "nextUpcomingCuesList":
      return <CueProgressList kind="next" width={width} height={height} />;
    case "flaggedCuesList":
      return <FlaggedCuesList />;
    case "collaborationUsers":
      return <CollaborationUsers />;
    case "timerList":
      return <TimerList width={width} />;
    case "stopwatch":
      return <Stopwatch id={props.id} timerId={(widgetType as { stopwatch: { timerId: string } }).stopwatch.timerId} target={props.target} editable={props.editable} />;
    case "oscLog":
      return <OscLogWidget id={props.id} mode={(widgetType as { oscLog: { mode: OscLogMode } }).oscLog.mode} target={props.target} editable={props.editable} />;
    default:
      return <Box sx={{ ...panel, alignItems: "center", justifyContent: "center" }}>Unknown Widget Type</Box>;
  }
}
