// The page's show and session state stores: plain state objects kept in step with the page's
// two replicas by state mirrors, re-created whenever the replica set is reset. Every change of
// the show goes through writeShowState (one commit; no origin: undoable), every change of the
// session through writeSessionState.
import { current, isDraft } from "immer";
import type { SrcCommonModule } from "../../foundation/srcCommonModule";
import { sortCuesByPosition } from "../cues/cueOrder";
import type { CueState } from "../cues/cueTypes";
import { DEFAULT_USER_KEY, defaultUserSettings, defaultViewSettings, initialSessionRoots, initialShowRoots } from "./showDefaults";
import { sessionSchema, showSchema } from "./showSchema";
import { scopedState, scopeOfSteps, SESSION_KEYS, takeOverScoped, type TransformScope } from "./sessionTransformScope";
import { createStateMirror, type InitialRoots, type MirrorDoc, type StateMirror, type WriteOptions } from "./stateMirror";
import type { SessionState, ShowState, UserSettings } from "./stateTypes";

export const SESSION_ORIGIN = "exclude-performance-undo:session-state";
export const ENSURE_ACTIVE_ORIGIN = "exclude-undo:userSettings:ensureActive";

// What the stores need from the page: the replicas, the show-model module and the user name.
export interface StoreContext {
  showDoc(): MirrorDoc;
  sessionDoc(): MirrorDoc;
  showModel(): SrcCommonModule | null;
  cachedUsername(): string | null;
  // Told before each write with its commit origin (the page's undo managers start on demand).
  prepareUndo?(kind: "show" | "session", origin: string | undefined): void;
}

const noContext = (): never => {
  throw new Error("The state stores have no replicas yet");
};
let context: StoreContext = { showDoc: noContext, sessionDoc: noContext, showModel: () => null, cachedUsername: () => null };
let showMirror: StateMirror<ShowState> | null = null;
let sessionMirror: StateMirror<SessionState> | null = null;
const storeListeners = new Set<() => void>();

const sortCues = (cues: unknown[]) => sortCuesByPosition(cues as CueState[]) as unknown[];

// (Re)creates both stores on the given replicas (pageStores.ts gives the page's).
export function createStateStores(given: StoreContext): void {
  context = given;
  showMirror?.dispose();
  sessionMirror?.dispose();
  showMirror = createStateMirror<ShowState>({
    doc: context.showDoc(),
    schema: showSchema as never,
    initial: initialShowRoots(context.showModel()) as unknown as InitialRoots<ShowState>,
    unorderedLists: {
      cues: { sort: sortCues, keepsPlace: (a, b) => (a as CueState).cuePosition === (b as CueState).cuePosition },
    },
  });
  sessionMirror = createStateMirror<SessionState>({
    doc: context.sessionDoc(),
    schema: sessionSchema as never,
    initial: initialSessionRoots() as unknown as InitialRoots<SessionState>,
  });
  for (const mirror of [showMirror, sessionMirror] as StateMirror<never>[]) {
    mirror.subscribe(() => {
      for (const listener of [...storeListeners]) listener();
    });
  }
  for (const listener of [...storeListeners]) listener();
}

function show(): StateMirror<ShowState> {
  if (!showMirror) createStateStores(context);
  return showMirror!;
}
function session(): StateMirror<SessionState> {
  if (!sessionMirror) createStateStores(context);
  return sessionMirror!;
}

export const showModel = () => context.showModel();

// Told after every change of either store (and after the stores were re-created).
export function subscribeStores(listener: () => void): () => void {
  storeListeners.add(listener);
  return () => storeListeners.delete(listener);
}

// The user key of the show: the cached user name, else the show's default user, else the
// default key.
export function showUserKey(state: ShowState): string {
  return context.cachedUsername() ?? (state.root?.defaultUsername as string | null) ?? DEFAULT_USER_KEY;
}
// The user key of the session (the show's default user plays no part there).
export function sessionUserKey(): string {
  return context.cachedUsername() ?? DEFAULT_USER_KEY;
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

// Makes sure the active user has settings (a clone of the show's default user's, laid over the
// defaults) on a working state; returns them.
export function ensureActiveUserSettings(state: ShowState): UserSettings {
  if (!isObject(state.root)) state.root = { defaultUsername: null };
  if (state.root.defaultUsername === undefined) state.root.defaultUsername = null;
  if (!isObject(state.userSettingsByUsername)) state.userSettingsByUsername = {};
  if (isObject(state.settings) && !Array.isArray(state.settings.disabledWarningTypes)) state.settings.disabledWarningTypes = [];
  const key = showUserKey(state);
  const all = state.userSettingsByUsername;
  if (!all[key]) {
    const defaultName = state.root.defaultUsername as string | null;
    const source = (defaultName && all[defaultName]) || all[DEFAULT_USER_KEY] || Object.values(all)[0];
    const base = defaultUserSettings(context.showModel());
    const copy = source ? (JSON.parse(JSON.stringify(source)) as UserSettings) : ({} as UserSettings);
    all[key] = { ...base, ...copy, viewSettings: { ...defaultViewSettings(), ...(copy.viewSettings ?? {}) } } as UserSettings;
  }
  if (!all[key].viewSettings) all[key].viewSettings = defaultViewSettings() as UserSettings["viewSettings"];
  return all[key];
}

// The show state with the active user's settings in it (read only: nothing is written).
let ensuredFor: { state: ShowState; key: string; result: ShowState } | null = null;
export function getShowState(): ShowState {
  const state = show().getState();
  const key = showUserKey(state);
  if (ensuredFor && ensuredFor.state === state && ensuredFor.key === key) return ensuredFor.result;
  let result = state;
  if (!state.userSettingsByUsername?.[key]?.viewSettings || !state.root || state.root.defaultUsername === undefined) {
    result = structuredClone(state);
    ensureActiveUserSettings(result);
  }
  ensuredFor = { state, key, result };
  return result;
}

export function writeShowState(mutator: (draft: ShowState) => void, options: WriteOptions = {}): void {
  context.prepareUndo?.("show", options.origin);
  show().setState((draft) => {
    ensureActiveUserSettings(draft);
    mutator(draft);
  }, options);
}

const isListMap = (value: unknown) => value === undefined || (typeof value === "object" && value !== null && !Array.isArray(value));

// Whether the shared transform would only add the user's empty lists: no selections of the
// earlier layout to move, and both selection maps are maps (or absent).
function onlyListsMissing(state: SessionState): boolean {
  const raw = state as unknown as Record<string, unknown>;
  return raw.selectedCuesEdit === undefined && raw.selectedCuesPerformance === undefined && isListMap(raw.selectedCuesEditByUsername) && isListMap(raw.selectedCuesPerformanceByUsername);
}

// Both selection lists of the session user, through the shared transform when either is missing
// and the session holds more than the transform would leave alone.
function ensureSessionSelections(state: SessionState): SessionState {
  const user = sessionUserKey();
  if (Array.isArray(state.selectedCuesEditByUsername?.[user]) && Array.isArray(state.selectedCuesPerformanceByUsername?.[user])) {
    return state;
  }
  const next = { ...state };
  if (context.showModel() && !onlyListsMissing(state)) applySessionTransform(next, "ensureActiveSessionSelections", [user]);
  else {
    // A window renders while the show-model module still loads (its replicas are not loaded
    // yet either), or a user who has selected nothing in this session: the read adds the
    // user's empty lists, as the transform would (a window's first read of a large session
    // spared the module's round trip of the whole selection maps). The read writes nothing.
    const withList = (lists: Record<string, string[]> | undefined) => ({ ...lists, [user]: Array.isArray(lists?.[user]) ? lists[user] : [] });
    next.selectedCuesEditByUsername = withList(state.selectedCuesEditByUsername);
    next.selectedCuesPerformanceByUsername = withList(state.selectedCuesPerformanceByUsername);
  }
  return next;
}

let sessionRead: { state: SessionState; user: string; result: SessionState } | null = null;
export function getSessionState(): SessionState {
  const state = session().getState();
  const user = sessionUserKey();
  if (sessionRead && sessionRead.state === state && sessionRead.user === user) return sessionRead.result;
  const result = ensureSessionSelections(state);
  sessionRead = { state, user, result };
  return result;
}

export function writeSessionState(mutator: (draft: SessionState) => void, options: WriteOptions = { origin: SESSION_ORIGIN }): void {
  context.prepareUndo?.("session", options.origin);
  session().setState((draft) => {
    const user = sessionUserKey();
    if (!Array.isArray(draft.selectedCuesEditByUsername?.[user]) || !Array.isArray(draft.selectedCuesPerformanceByUsername?.[user])) {
      applySessionTransform(draft, "ensureActiveSessionSelections", [user]);
    }
    mutator(draft);
  }, options);
}

// A shared session transform by name, with its arguments.
export type SessionTransformStep = readonly [name: string, args: unknown[]];

// Runs a shared session transform on a working state and takes over the top-level keys whose
// content it changed (unchanged ones keep their identity).
export function applySessionTransform(working: SessionState, name: string, args: unknown[]): void {
  applySessionTransforms(working, [[name, args]]);
}

// Runs shared session transforms one after the other on one plain copy of what they touch of the
// working state (each reads what the one before it left), then takes over the changed parts once.
// Transforms whose part is known are given only that part (sessionTransformScope.ts); the others
// the whole session.
export function applySessionTransforms(working: SessionState, steps: readonly SessionTransformStep[]): void {
  const module = context.showModel();
  if (!module) throw new Error("the show-model module is not loaded");
  const target = working as unknown as Record<string, unknown>;
  const scope = scopeOfSteps(target, steps) ?? wholeScope(target);
  const given = scopedState(target, scope);
  // The module answers a fresh object, so `given` stays as it was for the comparison.
  const answer = steps.reduce((state, [name, args]) => module.apply_session_state_transform(name, state, args), given);
  takeOverScoped(target, scope, given, answer);
}

// The scope of a transform that may touch any part of the session: all of it.
function wholeScope(working: Record<string, unknown>): TransformScope {
  // A draft read through its proxies makes a draft of every object it reaches; its current value
  // is a plain copy of it.
  const plain = isDraft(working) ? current(working) : working;
  return { whole: new Set([...Object.keys(plain), ...SESSION_KEYS]), entries: new Map() };
}

// A show setting written directly into the settings map (not through the mirror), never undone.
export function setShowSetting(key: string, value: unknown): void {
  // Through the state, so that a settings map the replica lacks is written whole (with the show
  // timer of the defaults), not as this one key.
  writeShowState((draft) => void ((draft.settings as unknown as Record<string, unknown>)[key] = value), { origin: `exclude-undo:settings:${key}` });
}

// Writes the active user's normalised settings (and nothing else).
export function ensureActiveUser(): void {
  writeShowState(() => undefined, { origin: ENSURE_ACTIVE_ORIGIN });
}

// The show as the core saves it (its show-file record), from a show state.
export function showFileOfState(state: ShowState): Record<string, unknown> {
  return {
    cues: state.cues,
    cueCategories: state.cueCategories,
    defaultUsername: state.root.defaultUsername ?? null,
    userSettingsByUsername: state.userSettingsByUsername,
    settings: state.settings,
  };
}
