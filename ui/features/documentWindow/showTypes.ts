// The document window's names for the parts of the show and session documents it draws and
// runs; the types themselves live with the show state and the cues.
export type {
  CueDestination,
  CueExtension,
  CuePosition as PagePoint,
  CueState as Cue,
  CueCategoryVisibility as CategoryVisibility,
  CueStandbyState as StandbyState,
  // A category with the current user's display state.
  VisibleCueCategory as DisplayCategory,
} from "../cues/cueTypes";
export type { FollowMode, NetworkDestination, TimerDefinition, TimerRuntime } from "../show/stateTypes";
export { SHOW_TIMER_ID as DEFAULT_TIMER_ID, placeholderCategory } from "../show/showDefaults";
export { isCueLink as isLinkDestination, isPageDestination } from "../cues/cueTypes";
