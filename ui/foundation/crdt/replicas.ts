// The page's replica set: one engine document per shared document of the window's show, and
// the generation that tells the core which replica set a message came from. Readers look the
// replicas up each time; a reset replaces them.
//
// A departure, for the time a window takes to show a large show: a replica is not made while the
// page's shared module is evaluated, and not from the snapshot at once. Until something needs the
// replica itself, the stores read the core's tree of the same state (a pending replica), and the
// snapshot is imported, with the engine loaded and the undo managers made, in idle steps.
//
// A second, to repair a reload that would never be heard: the generation starts at the time the
// page loaded, not at 0. The core drops every message of a generation below the highest it has
// seen from the window's label and keeps that record while the window lives, so a page loaded
// again in the same window and counting from 0 would fall below its predecessor's record.
import { startGate } from "../pageStartGates";
import type { DocKind, Engine, EngineDoc, EngineUndoManager, IdTreeNode, UndoManagerOptions } from "./engine";

// What the show undo manager tells the undo coordinator (pageUndoCoordinator.ts).
export interface ShowUndoHooks {
  pushed(onUndoStack: boolean): number;
  popped(fromUndoStack: boolean): void;
}

// A replica whose snapshot is fetched but not imported yet. Until something needs the replica
// itself, the stores read the core's tree of the same state, so that a window can show a large
// show before it has compiled the engine and imported the snapshot; `load` imports it.
export interface PendingReplica {
  tree: Record<string, IdTreeNode>;
  load(): EngineDoc;
}

interface ReplicaSet {
  engine: Engine | null;
  engineLoader: (() => Engine) | null;
  enginePreload: (() => Promise<Engine>) | null;
  show: EngineDoc | null;
  session: EngineDoc | null;
  pending: Partial<Record<DocKind, PendingReplica>>;
  // Told when the replica of a kind comes to exist (the stores' subscriptions wait for it).
  madeListeners: Set<(kind: DocKind, doc: EngineDoc) => void>;
  showUndo: EngineUndoManager | null;
  sessionUndo: EngineUndoManager | null;
  showUndoHooks: ShowUndoHooks | null;
  generation: number;
  performanceUndoCueIds: string[];
  resetListeners: Set<() => void>;
}

// Later than any generation an earlier page of the window reached (see the header), as a page
// resets its replicas far less often than once a millisecond.
function firstGeneration(): number {
  return Date.now();
}

const replicas: ReplicaSet = {
  engine: null,
  engineLoader: null,
  enginePreload: null,
  show: null,
  session: null,
  pending: {},
  madeListeners: new Set(),
  showUndo: null,
  sessionUndo: null,
  showUndoHooks: null,
  generation: firstGeneration(),
  performanceUndoCueIds: [],
  resetListeners: new Set(),
};

export function installEngine(engine: Engine): void {
  replicas.engine = engine;
}

// The engine is loaded (synchronously) the first time a replica needs it: a window that shows a
// pending replica's tree first loads it in the background (`preload`) once it is idle, or at
// once when something edits before. The loader replaces an engine installed before.
export function installEngineLoader(load: () => Engine, preload?: () => Promise<Engine>): void {
  replicas.engineLoader = load;
  replicas.enginePreload = preload ?? null;
  replicas.engine = null;
}

function engine(): Engine {
  if (!replicas.engine && replicas.engineLoader) replicas.engine = replicas.engineLoader();
  if (!replicas.engine) throw new Error("The engine module is not loaded");
  return replicas.engine;
}

export const showDoc = (): EngineDoc => replicaOf("show");
export const sessionDoc = (): EngineDoc => replicaOf("session");
// The replica of `kind`: a pending one is imported here, a missing one made empty.
export function replicaOf(kind: DocKind): EngineDoc {
  const held = replicas[kind];
  if (held) return held;
  const pending = replicas.pending[kind];
  delete replicas.pending[kind];
  const doc = pending ? pending.load() : newReplica();
  replicas[kind] = doc;
  for (const listener of [...replicas.madeListeners]) listener(kind, doc);
  if (nothingPending()) runLoadedCallbacks();
  return doc;
}

const nothingPending = (): boolean => !replicas.pending.show && !replicas.pending.session;

// Whether a replica of `kind` waits to be imported.
export const isReplicaPending = (kind: DocKind): boolean => replicas.pending[kind] !== undefined;

// Runs `work` once no replica waits to be imported (at once when none does); the answer takes it
// back while it waits.
let loadedCallbacks: (() => void)[] = [];
export function whenReplicasLoaded(work: () => void): () => void {
  loadedCallbacks.push(work);
  if (nothingPending()) runLoadedCallbacks();
  return () => void (loadedCallbacks = loadedCallbacks.filter((waiting) => waiting !== work));
}
function runLoadedCallbacks(): void {
  for (const work of loadedCallbacks.splice(0)) work();
}

// What the state stores read and write through: the replica of `kind` as it is when each call is
// made. A whole read of a replica not made yet is the tree of its pending snapshot, or empty;
// nothing is imported or made for it. Any other call imports or makes it first, and
// subscriptions start once it exists.
export interface ReplicaView {
  getMap: EngineDoc["getMap"];
  getList: EngineDoc["getList"];
  getDeepValueWithIds: EngineDoc["getDeepValueWithIds"];
  editContainer: EngineDoc["editContainer"];
  commit: EngineDoc["commit"];
  subscribe: EngineDoc["subscribe"];
}
export function replicaView(kind: DocKind): ReplicaView {
  return {
    getMap: (name) => replicaOf(kind).getMap(name),
    getList: (name) => replicaOf(kind).getList(name),
    getDeepValueWithIds: () => replicas[kind]?.getDeepValueWithIds() ?? replicas.pending[kind]?.tree ?? {},
    editContainer: (id) => replicaOf(kind).editContainer(id),
    commit: (options) => replicaOf(kind).commit(options),
    subscribe(callback) {
      const held = replicas[kind];
      if (held) return held.subscribe(callback);
      let unsubscribe: (() => void) | null = null;
      const attach = (made: DocKind, doc: EngineDoc) => {
        if (made !== kind) return;
        replicas.madeListeners.delete(attach);
        unsubscribe = doc.subscribe(callback);
      };
      replicas.madeListeners.add(attach);
      return () => {
        replicas.madeListeners.delete(attach);
        unsubscribe?.();
      };
    },
  };
}

// The undo managers of the current replicas; none while the engine offers no undo.
export function showUndoManager(): EngineUndoManager | null {
  makePendingUndoManagers();
  return replicas.showUndo;
}
// The show's undo manager if it is made: one not made yet holds no steps (an undoable edit makes
// it first), so whether there is anything to undo is answered without its first read.
export function showUndoManagerIfMade(): EngineUndoManager | null {
  return undoManagersPending ? null : replicas.showUndo;
}
export function sessionUndoManager(): EngineUndoManager | null {
  makePendingUndoManagers();
  return replicas.sessionUndo;
}
export function setShowUndoHooks(hooks: ShowUndoHooks | null): void {
  replicas.showUndoHooks = hooks;
}

// Commits with these origins are never undone.
const UNDO_EXCLUDED: Record<DocKind, readonly string[]> = {
  show: ["initial-load:", "exclude-undo:"],
  session: ["initial-load:", "exclude-performance-undo:"],
};

// An undo manager starts by reading its whole document, which for a loaded show takes longer
// than the import did: the managers of loaded replicas are made once the window is idle, or
// before anything asks for them or makes an undoable edit, whichever comes first. What was
// committed before is their starting state, as it would be after their excluded commits.
let undoManagersPending = false;
function makePendingUndoManagers(): void {
  if (!undoManagersPending) return;
  undoManagersPending = false;
  makeUndoManagers();
}
const whenIdle = (work: () => void) =>
  void startGate("backgroundWork").then(() =>
    typeof globalThis.requestIdleCallback === "function" ? globalThis.requestIdleCallback(work, { timeout: 2000 }) : setTimeout(work, 0),
  );

// A loaded set's remaining work, a step per idle period so that none holds the window for long:
// the engine (when a pending replica still needs it; in the background where it can be), each
// pending import, the undo managers.
function loadInIdleSteps(): void {
  const set = replicas.pending;
  const steps: (() => unknown)[] = [
    ...(nothingPending() ? [] : [preloadEngine]),
    ...(["show", "session"] as const).filter((kind) => set[kind]).map((kind) => () => void replicaOf(kind)),
    makePendingUndoManagers,
  ];
  // A step of a set that was replaced meanwhile is left out (the new set has steps of its own).
  const next = async () => {
    const step = steps.shift();
    if (!step || replicas.pending !== set) return;
    await step();
    if (steps.length > 0) whenIdle(next);
    // For the benchmarks: when the window's start-up work was done (a user timing mark).
    else performance.mark("replicas-imported");
  };
  whenIdle(next);
}

// The engine loaded in the background; one that fails to load so is loaded synchronously when
// first needed, which then reports its failure where it is needed.
async function preloadEngine(): Promise<void> {
  if (replicas.engine || !replicas.enginePreload) return void engine();
  try {
    const loaded = await replicas.enginePreload();
    replicas.engine ??= loaded;
  } catch (error) {
    console.warn("The engine did not load in the background:", error);
  }
}

// Called before a local commit of `kind` with `origin`: one that is undone needs the undo
// manager to follow it.
export function prepareUndoFor(kind: DocKind, origin: string | undefined): void {
  if (origin === undefined || !UNDO_EXCLUDED[kind].some((prefix) => origin.startsWith(prefix))) makePendingUndoManagers();
}

function makeUndoManagers(): void {
  const { UndoManager } = engine();
  if (!UndoManager) {
    replicas.showUndo = replicas.sessionUndo = null;
    return;
  }
  replicas.showUndo = new UndoManager(replicaOf("show"), {
    maxUndoSteps: 100,
    mergeInterval: 1000,
    excludeOriginPrefixes: [...UNDO_EXCLUDED.show],
    onPush: (isUndo) => ({ value: replicas.showUndoHooks?.pushed(isUndo) ?? 0 }),
    onPop: (isUndo) => replicas.showUndoHooks?.popped(isUndo),
  });
  replicas.sessionUndo = new UndoManager(replicaOf("session"), sessionUndoOptions());
}

function sessionUndoOptions(): UndoManagerOptions {
  return {
    maxUndoSteps: 100,
    mergeInterval: 0,
    excludeOriginPrefixes: [...UNDO_EXCLUDED.session],
    onPush: () => ({ value: [...replicas.performanceUndoCueIds] }),
  };
}

// A copy of the session replica with an undo manager made as the session's is, which nothing
// hears and nothing sends anywhere: what runs on it changes no replica of the show.
export function sessionCopy(): { doc: EngineDoc; undo: EngineUndoManager | null } {
  const doc = newReplica();
  doc.import(replicaOf("session").export({ mode: "update" }));
  const { UndoManager } = engine();
  return { doc, undo: UndoManager ? new UndoManager(doc, sessionUndoOptions()) : null };
}

export function getSyncGeneration(): number {
  return replicas.generation;
}

export function getPerformanceUndoCueIds(): string[] {
  return [...replicas.performanceUndoCueIds];
}
export function setPerformanceUndoCueIds(ids: readonly string[]): void {
  replicas.performanceUndoCueIds = [...ids];
}

// Told after each reset (the undo managers and the coordinator's app lists start anew there).
export function onReplicasReset(listener: () => void): () => void {
  replicas.resetListeners.add(listener);
  return () => replicas.resetListeners.delete(listener);
}

// Empty replicas (made when first used) in a new generation.
export function resetCrdtReplicas(): void {
  replicas.generation += 1;
  installReplicas({}, false);
}

// A document of the page's engine that nothing hears yet. A first load imports its snapshot
// into one of these: an import into a heard document builds an event for every container of
// the show (for the undo manager and the stores), many times the load itself, while both read
// the loaded state whole anyway when they start on it.
export function newReplica(): EngineDoc {
  return new (engine().KelmDoc)();
}

// Puts loaded documents (or pending ones, imported once the window is idle) in the place of the
// replicas, in the same generation (the core heard nothing from the empty ones they replace);
// the undo managers and the reset listeners (the state stores) start anew on them.
export function installLoadedReplicas(loaded: Record<DocKind, EngineDoc | PendingReplica>): void {
  installReplicas(loaded, true);
}

const isPending = (replica: EngineDoc | PendingReplica): replica is PendingReplica => "tree" in replica && "load" in replica;

function installReplicas(set: Partial<Record<DocKind, EngineDoc | PendingReplica>>, loaded: boolean): void {
  replicas.pending = {};
  replicas.show = replicas.session = null;
  for (const kind of ["show", "session"] as const) {
    const replica = set[kind];
    if (replica && isPending(replica)) replicas.pending[kind] = replica;
    else if (replica) replicas[kind] = replica;
  }
  replicas.showUndo = replicas.sessionUndo = null;
  undoManagersPending = true;
  // Managers of empty replicas are made when asked for (their documents with them).
  if (loaded) loadInIdleSteps();
  replicas.performanceUndoCueIds = [];
  for (const listener of replicas.resetListeners) listener();
}

export function decodeVersionVector(bytes: Uint8Array) {
  return engine().VersionVector.decode(bytes);
}
