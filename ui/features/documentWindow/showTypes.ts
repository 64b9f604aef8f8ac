// The parts of the show and session documents the document window draws and runs, as the
// replicas hold them (JSON, camelCase).
import type { CueDestination, CuePosition, CueCategoryVisibility, CueState, VisibleCueCategory } from "../cues/cueTypes";
export type { CueDestination, CueExtension } from "../cues/cueTypes";
export type PagePoint = CuePosition;
export type Cue = CueState;
export type CategoryVisibility = CueCategoryVisibility;
// A category with the current user's display state.
export type DisplayCategory = VisibleCueCategory;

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

export { isCueLink as isLinkDestination, isPageDestination } from "../cues/cueTypes";

// A category that is missing from the show: drawn with this placeholder until repaired.
export function placeholderCategory(id: string): DisplayCategory {
  return {
    id,
    fullName: `Cue category ${id}`,
    shortHand: "??",
    color: "#f44336",
    settings: { arrowsHidden: false, hidePageLabel: false, notesHidden: false, pageLabelNumber: false, pageLabelCategory: false },
    defaultCueExtensions: [],
    visibility: "visible",
    visible: true,
  };
}
