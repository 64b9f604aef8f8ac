// The records of a show's cues and cue categories as the pages hold them (camelCase, as stored
// in the show replica). Records are open: further keys may be present and are kept.

export type WarningType =
  | "duplicateCueNumber"
  | "unassignedOscDestination"
  | "cueNumberOutOfOrder"
  | "incompatibleLinkedCueExtensions"
  | "obscuredCue";

/** A point on a page of the script: PDF points, x from the left edge, y up from the bottom, page from 1. */
export interface CuePosition {
  x: number;
  y: number;
  page: number;
}

export interface PageDestination {
  pagePosition: CuePosition;
  highlightPosition: CuePosition | null;
}

/** A destination that points at another cue's body. */
export interface CueLink {
  cueId: string;
}

export type CueDestination = PageDestination | CueLink;

export type TimerCommand = "start" | "pause" | "reset" | "record";

/** One row of a cue's extensions; its kind is the first of flag, timer, osc, clock it holds. */
export interface CueExtension {
  flag?: { flagged: boolean; note: string | null };
  timer?: { command: TimerCommand; displayTime: number | null; timerId: string };
  osc?: { sendString: string; networkDestinationId: string | null };
  clock?: { displayTime: number | null };
  [key: string]: unknown;
}

export type CueExtensionKind = "flag" | "timer" | "osc" | "clock";

export interface CueState {
  id: string;
  cueNumber: string;
  cueCategory: string;
  cueNotes: string | null;
  cueDescription: string;
  cuePosition: CuePosition;
  cueDestination: CueDestination | null;
  cueExtensions: CueExtension[];
  ignoredWarningTypes: WarningType[];
  cueDestinationShape: "none" | "circle";
  cueDestinationStrikethrough: boolean;
  [key: string]: unknown;
}

export interface CueCategorySettings {
  arrowsHidden: boolean;
  hidePageLabel: boolean;
  notesHidden: boolean;
  pageLabelNumber: boolean;
  pageLabelCategory: boolean;
}

export interface CueCategory {
  id: string;
  fullName: string;
  shortHand: string;
  color: string;
  settings: CueCategorySettings;
  defaultCueExtensions: CueExtensionKind[];
}

export type CueCategoryVisibility = "visible" | "hidden" | "skipped";

/** A category as the show selectors yield it: with the active user's visibility of it. */
export interface VisibleCueCategory extends CueCategory {
  visibility: CueCategoryVisibility;
  /** visibility is not "hidden" ("skipped" categories are shown). */
  visible: boolean;
}

export type CueStandbyState = "ready" | "standby" | "complete";

export function isCueLink(destination: CueDestination | null | undefined): destination is CueLink {
  return destination != null && typeof (destination as CueLink).cueId === "string";
}

export function isPageDestination(destination: CueDestination | null | undefined): destination is PageDestination {
  return destination != null && (destination as PageDestination).pagePosition != null && !isCueLink(destination);
}
