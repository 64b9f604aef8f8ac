// The sixteen widget kinds: label, whether the frame may be resized, the smallest size it is
// drawn at, and where the add-widget menu offers it.
import type { WidgetSize } from "../show/stateTypes";

export const DEFAULT_TIMER_ID = "00000000-0000-4000-8000-000000000001";

export type PlainWidgetKind =
  | "goButton"
  | "backButton"
  | "goButtonPair"
  | "digitalClock"
  | "nextPageButton"
  | "previousPageButton"
  | "pageButtonPair"
  | "lastCompleteCue"
  | "lastCompleteCuesList"
  | "nextUpcomingCue"
  | "nextUpcomingCuesList"
  | "flaggedCuesList"
  | "collaborationUsers"
  | "timerList";

export type OscLogMode = "incoming" | "outgoing";
export type WidgetType = PlainWidgetKind | { stopwatch: { timerId: string } } | { oscLog: { mode: OscLogMode } };

/** The kind a stored widget type names; "unknown" for a record this build cannot draw. */
export type WidgetKind = PlainWidgetKind | "stopwatch" | "oscLog" | "unknown";

export interface WidgetDefinition {
  label: string;
  resizable: boolean;
  minimumSize: WidgetSize;
}

const size = (width: number, height: number): WidgetSize => ({ width, height });
const PLAIN: Record<PlainWidgetKind, WidgetDefinition> = {
  goButton: { label: "Go Button", resizable: true, minimumSize: size(150, 60) },
  backButton: { label: "Back Button", resizable: true, minimumSize: size(150, 60) },
  goButtonPair: { label: "Go Button Pair", resizable: true, minimumSize: size(150, 120) },
  digitalClock: { label: "Digital Clock", resizable: false, minimumSize: size(115, 60) },
  nextPageButton: { label: "Next Page", resizable: true, minimumSize: size(150, 60) },
  previousPageButton: { label: "Previous Page", resizable: true, minimumSize: size(150, 60) },
  pageButtonPair: { label: "Page Navigation", resizable: true, minimumSize: size(160, 120) },
  lastCompleteCue: { label: "Last Complete Cue", resizable: true, minimumSize: size(120, 80) },
  lastCompleteCuesList: { label: "Last Complete Cues List", resizable: true, minimumSize: size(120, 80) },
  nextUpcomingCue: { label: "Next Upcoming Cue", resizable: true, minimumSize: size(120, 80) },
  nextUpcomingCuesList: { label: "Next Upcoming Cues List", resizable: true, minimumSize: size(120, 80) },
  flaggedCuesList: { label: "Flagged Cues List", resizable: true, minimumSize: size(260, 200) },
  collaborationUsers: { label: "Collaboration Users", resizable: true, minimumSize: size(220, 160) },
  timerList: { label: "Timer List", resizable: true, minimumSize: size(260, 300) },
};
const UNKNOWN: WidgetDefinition = { label: "Unknown Widget", resizable: false, minimumSize: size(150, 60) };

const isRecord = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null && !Array.isArray(value);

export function widgetKind(type: unknown): WidgetKind {
  if (typeof type === "string") return Object.hasOwn(PLAIN, type) ? (type as PlainWidgetKind) : "unknown";
  if (!isRecord(type) || Object.keys(type).length !== 1) return "unknown";
  if (isRecord(type.stopwatch) && typeof type.stopwatch.timerId === "string") return "stopwatch";
  if (isRecord(type.oscLog) && (type.oscLog.mode === "incoming" || type.oscLog.mode === "outgoing")) return "oscLog";
  return "unknown";
}

export function widgetDefinition(type: unknown): WidgetDefinition {
  const kind = widgetKind(type);
  if (kind === "stopwatch") return { label: "Stopwatch", resizable: false, minimumSize: size(220, 100) };
  if (kind === "oscLog") {
    const outgoing = (type as { oscLog: { mode: OscLogMode } }).oscLog.mode === "outgoing";
    return { label: outgoing ? "Outgoing OSC Log" : "OSC Log", resizable: true, minimumSize: size(400, 300) };
  }
  return kind === "unknown" ? UNKNOWN : PLAIN[kind];
}

export interface MenuItem {
  label: string;
  widgetType: WidgetType;
}
export interface MenuEntry {
  label: string;
  /** The items of a group; an own entry has exactly one item of its own label. */
  items: MenuItem[];
  group: boolean;
}

const item = (widgetType: WidgetType): MenuItem => ({ label: widgetDefinition(widgetType).label, widgetType });
const group = (label: string, kinds: PlainWidgetKind[]): MenuEntry => ({ label, group: true, items: kinds.map(item) });
const own = (label: string, widgetType: WidgetType): MenuEntry => ({ label, group: false, items: [{ label, widgetType }] });

export const ADD_WIDGET_MENU: readonly MenuEntry[] = [
  group("Go Buttons", ["backButton", "goButton", "goButtonPair"]),
  group("Page Buttons", ["nextPageButton", "previousPageButton", "pageButtonPair"]),
  group("Last Complete", ["lastCompleteCue", "lastCompleteCuesList"]),
  group("Next Upcoming", ["nextUpcomingCue", "nextUpcomingCuesList"]),
  own("Stopwatch", { stopwatch: { timerId: DEFAULT_TIMER_ID } }),
  own("Timer List", "timerList"),
  own("Digital Clock", "digitalClock"),
  own("Flagged Cues List", "flaggedCuesList"),
  own("OSC Log", { oscLog: { mode: "incoming" } }),
];
