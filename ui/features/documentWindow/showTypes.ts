// The parts of the show and session documents the document window draws and runs, as the
// replicas hold them (JSON, camelCase).
export interface PagePoint {
  x: number;
  y: number;
  page: number;
}

export type CueDestination = null | { pagePosition: PagePoint; highlightPosition?: PagePoint | null } | { cueId: string };

export interface CueExtension {
  flag?: { flagged: boolean; note: string | null };
  timer?: { command: string; displayTime: number | null; timerId: string };
  osc?: { sendString: string; networkDestinationId: string | null };
  clock?: { displayTime: number | null };
}

export interface Cue {
  id: string;
  cueNumber: string;
  cueCategory: string;
  cueNotes: string | null;
  cueDescription: string;
  cuePosition: PagePoint;
  cueDestination: CueDestination;
  cueDestinationShape?: "none" | "circle";
  cueDestinationStrikethrough?: boolean;
  cueExtensions: CueExtension[];
}

export type CategoryVisibility = "visible" | "hidden" | "skipped";

export interface CueCategorySettings {
  arrowsHidden: boolean;
  hidePageLabel: boolean;
  notesHidden: boolean;
  pageLabelNumber?: boolean;
  pageLabelCategory?: boolean;
}

// A category with the current user's display state.
export interface DisplayCategory {
  id: string;
  fullName: string;
  shortHand: string;
  color: string;
  settings: CueCategorySettings;
  visibility: CategoryVisibility;
  visible: boolean;
}

export interface NetworkDestination {
  id: string;
  name: string;
  ipAddress: string | null;
  port: number | string | null;
}

export interface TimerDefinition {
  id: string;
  direction?: "countUp" | "countDown" | string;
  startingAt?: number;
  allowNegative?: boolean;
}

export interface TimerRuntime {
  running: boolean;
  startTime: number;
  stashedTime: number;
}

export type StandbyState = "ready" | "standby" | "complete";

export type FollowMode = "manualScrolling" | "jumpWhenOffScreen" | "pageByPage" | "alwaysFollow";

export const DEFAULT_TIMER_ID = "00000000-0000-4000-8000-000000000001";

export function isPageDestination(d: CueDestination): d is { pagePosition: PagePoint; highlightPosition?: PagePoint | null } {
  return d !== null && typeof d === "object" && "pagePosition" in d && d.pagePosition !== null && typeof d.pagePosition === "object";
}
export function isLinkDestination(d: CueDestination): d is { cueId: string } {
  return d !== null && typeof d === "object" && "cueId" in d && typeof d.cueId === "string";
}

// A category that is missing from the show: drawn with this placeholder until repaired.
export function placeholderCategory(id: string): DisplayCategory {
  return {
    id,
    fullName: `Cue category ${id}`,
    shortHand: "??",
    color: "#f44336",
    settings: { arrowsHidden: false, hidePageLabel: false, notesHidden: false, pageLabelNumber: false, pageLabelCategory: false },
    visibility: "visible",
    visible: true,
  };
}
