// What the document window's layers read of the show and session state, derived once per
// state: the cues in the show's order, each category with the user's visibility, the standby
// states and the selection of the current mode.
import {
  placeholderCategory,
  type CategoryVisibility,
  type Cue,
  type DisplayCategory,
  type FollowMode,
  type NetworkDestination,
  type StandbyState,
  type TimerDefinition,
  type TimerRuntime,
} from "./showTypes";

export type ShowViewMode = "editMode" | "performanceMode" | "customizeViewMode";

export interface DocumentModel {
  cues: Cue[];
  categories: Map<string, DisplayCategory>;
  cueScale: number;
  cueDestinationScale: number;
  networkDestinations: NetworkDestination[];
  timers: TimerDefinition[];
  timerRuntimes: Record<string, TimerRuntime>;
  standbyStates: Record<string, StandbyState>;
  selection: string[];
  mode: ShowViewMode;
  followMode: FollowMode;
  followPosition: number;
  zoomLevel: number;
  // Ids of categories the show names but does not hold.
  missingCategories: string[];
}

export function categoryOf(model: Pick<DocumentModel, "categories">, id: string): DisplayCategory {
  return model.categories.get(id) ?? placeholderCategory(id);
}
export function visibilityOf(model: Pick<DocumentModel, "categories">, id: string): CategoryVisibility {
  return categoryOf(model, id).visibility;
}
export function standbyOf(model: Pick<DocumentModel, "standbyStates">, id: string): StandbyState {
  const state = model.standbyStates[id];
  return state === "standby" || state === "complete" ? state : "ready";
}

type Json = Record<string, unknown>;
const obj = (v: unknown): Json => (v && typeof v === "object" && !Array.isArray(v) ? (v as Json) : {});
const arr = <T>(v: unknown): T[] => (Array.isArray(v) ? (v as T[]) : []);
const num = (v: unknown, fallback: number) => (typeof v === "number" && Number.isFinite(v) ? v : fallback);

export interface ModelInputs {
  show: Json;
  session: Json;
  user: string;
  // The session's user key (the show's default user plays no part there); `user` when absent.
  sessionUser?: string;
}

// The part of the model the session document holds: it changes with every Go, the show's part
// does not, so the two are derived apart.
export function sessionModel(session: Json, mode: string, user: string): Pick<DocumentModel, "timerRuntimes" | "standbyStates" | "selection"> {
  const selectionRoot = obj(mode === "editMode" ? session.selectedCuesEditByUsername : session.selectedCuesPerformanceByUsername);
  return {
    timerRuntimes: obj(obj(session.root).timers) as Record<string, TimerRuntime>,
    standbyStates: obj(session.cueStandbyStates) as Record<string, StandbyState>,
    selection: arr<string>(selectionRoot[user]),
  };
}

const userSettingsOf = (show: Json, user: string): Json => obj(obj(show.userSettingsByUsername)[user]);

/** The user's stored zoom of the script. */
export function zoomLevelOf(show: Json, user: string): number {
  return num(obj(userSettingsOf(show, user).viewSettings).zoomLevel, 1);
}

export function documentModelFromState({ show, session, user, sessionUser }: ModelInputs): DocumentModel {
  const settings = obj(show.settings);
  const userSettings = userSettingsOf(show, user);
  const viewSettings = obj(userSettings.viewSettings);
  const visibility = obj(viewSettings.cueCategoryVisibility);
  const categories = new Map<string, DisplayCategory>();
  for (const c of arr<Json>(show.cueCategories)) {
    const id = String(c.id);
    const v = visibility[id];
    const shown: CategoryVisibility = v === "hidden" || v === "skipped" ? v : "visible";
    categories.set(id, {
      id,
      fullName: String(c.fullName ?? ""),
      shortHand: String(c.shortHand ?? ""),
      color: String(c.color ?? "#888888"),
      settings: { arrowsHidden: false, hidePageLabel: false, notesHidden: false, pageLabelNumber: true, pageLabelCategory: true, ...(obj(c.settings) as object) },
      defaultCueExtensions: arr(c.defaultCueExtensions),
      visibility: shown,
      visible: shown !== "hidden",
    });
  }
  // The show's store reads its cues in cue order (and keeps that order across writes).
  const cues = arr<Cue>(show.cues);
  const missing = [...new Set(cues.map((c) => c.cueCategory).filter((id) => !categories.has(id)))];
  const mode = String(viewSettings.showViewMode ?? "editMode") as ShowViewMode;
  const follow = String(userSettings.performanceCueFollowMode ?? "alwaysFollow");
  return {
    cues,
    categories,
    cueScale: num(settings.cueScale, 1),
    cueDestinationScale: num(settings.cueDestinationScale, 1),
    networkDestinations: arr<NetworkDestination>(settings.networkDestinations),
    timers: arr<TimerDefinition>(settings.timers),
    ...sessionModel(session, mode, sessionUser ?? user),
    mode: mode === "performanceMode" || mode === "customizeViewMode" ? mode : "editMode",
    followMode: (["manualScrolling", "jumpWhenOffScreen", "pageByPage", "alwaysFollow"].includes(follow) ? follow : "alwaysFollow") as FollowMode,
    followPosition: num(userSettings.performanceCueJumpPosition, 0),
    zoomLevel: zoomLevelOf(show, user),
    missingCategories: missing,
  };
}
