// The page's replica set: one engine document per shared document of the window's show, and
// the generation that tells the core which replica set a message came from. Readers look the
// replicas up each time; a reset replaces them.
import { startGate } from "../pageStartGates";
import type { DocKind, Engine, EngineDoc, EngineUndoManager, UndoManagerOptions } from "./engine";

// What the show undo manager tells the undo coordinator (pageUndoCoordinator.ts).
export interface ShowUndoHooks {
  pushed(onUndoStack: boolean): number;
  popped(fromUndoStack: boolean): void;
}

interface ReplicaSet {
  engine: Engine | null;
  show: EngineDoc | null;
  session: EngineDoc | null;
  showUndo: EngineUndoManager | null;
  sessionUndo: EngineUndoManager | null;
  showUndoHooks: ShowUndoHooks | null;
  generation: number;
  performanceUndoCueIds: string[];
  resetListeners: Set<() => void>;
}

const replicas: ReplicaSet = {
  engine: null,
  show: null,
  session: null,
  showUndo: null,
  sessionUndo: null,
  showUndoHooks: null,
  generation: 0,
  performanceUndoCueIds: [],
  resetListeners: new Set(),
};

export function installEngine(engine: Engine): void {
  replicas.engine = engine;
}

function engine(): Engine {
  if (!replicas.engine) throw new Error("The engine module is not loaded");
  return replicas.engine;
}

export function showDoc(): EngineDoc {
  if (!replicas.show) replicas.show = new (engine().KelmDoc)();
  return replicas.show;
}
export function sessionDoc(): EngineDoc {
  if (!replicas.session) replicas.session = new (engine().KelmDoc)();
  return replicas.session;
}
export function replicaOf(kind: DocKind): EngineDoc {
  return kind === "show" ? showDoc() : sessionDoc();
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

// Called before a local commit of `kind` with `origin`: one that is undone needs the undo
// manager to follow it.
export function prepareUndoFor(kind: DocKind, origin: string | undefined): void {
  if (origin === undefined || !UNDO_EXCLUDED[kind].some((prefix) => origin.startsWith(prefix))) makePendingUndoManagers();
}

function makeUndoManagers(): void {
  const { UndoManager } = engine();
  if (!UndoManager || !replicas.show || !replicas.session) {
    replicas.showUndo = replicas.sessionUndo = null;
    return;
  }
  replicas.showUndo = new UndoManager(replicas.show, {
    maxUndoSteps: 100,
    mergeInterval: 1000,
    excludeOriginPrefixes: [...UNDO_EXCLUDED.show],
    onPush: (isUndo) => ({ value: replicas.showUndoHooks?.pushed(isUndo) ?? 0 }),
    onPop: (isUndo) => replicas.showUndoHooks?.popped(isUndo),
  });
  replicas.sessionUndo = new UndoManager(replicas.session, sessionUndoOptions());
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
export function sessionCopy(): { doc: EngineDoc; undo: EngineUndoManager | null } | null {
  if (!replicas.session) return null;
  const doc = newReplica();
  doc.import(replicas.session.export({ mode: "update" }));
  const { UndoManager } = engine();
  return { doc, undo: UndoManager ? new UndoManager(doc, sessionUndoOptions()) : null };
}

export function getSyncGeneration(): number {
  return replicas.generation;
}
// A message of the current generation was refused: the core holds a higher one for this
// window (a predecessor's), so later messages must carry a higher one.
export function advanceSyncGeneration(): number {
  return ++replicas.generation;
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

export function resetCrdtReplicas(): void {
  replicas.generation += 1;
  installReplicas(newReplica(), newReplica(), false);
}

// A document of the page's engine that nothing hears yet. A first load imports its snapshot
// into one of these: an import into a heard document builds an event for every container of
// the show (for the undo manager and the stores), many times the load itself, while both read
// the loaded state whole anyway when they start on it.
export function newReplica(): EngineDoc {
  return new (engine().KelmDoc)();
}

// Puts loaded documents in the place of the replicas, in the same generation (the core heard
// nothing from the empty ones they replace); the undo managers and the reset listeners (the
// state stores) start anew on them.
export function installLoadedReplicas(show: EngineDoc, session: EngineDoc): void {
  installReplicas(show, session, true);
}

function installReplicas(show: EngineDoc, session: EngineDoc, loaded: boolean): void {
  replicas.show = show;
  replicas.session = session;
  replicas.showUndo = replicas.sessionUndo = null;
  undoManagersPending = true;
  if (loaded) whenIdle(makePendingUndoManagers);
  else makePendingUndoManagers();
  replicas.performanceUndoCueIds = [];
  for (const listener of replicas.resetListeners) listener();
}

export function decodeVersionVector(bytes: Uint8Array) {
  return engine().VersionVector.decode(bytes);
}
