// The window side of synchronising the replicas with the core: initial snapshots, local edits
// sent as updates, the version report every 10 s, the update events of the document, the repairs
// they ask for and re-syncs from a snapshot.
//
// Where this departs from the plain exchange, and why:
// - Show edits gathered for 100 ms go as one update, not one per edit: the core's mailbox holds
//   64 messages, and a long note typed without a pause is an edit a key.
// - A first snapshot that fails (or does not import, or is not answered within 10 s) is asked for
//   again, with pauses that double up to 30 s, and the window is not reported ready meanwhile;
//   after four asks it says "The show could not be read from the program." and offers to ask
//   again at once. A window that reported itself ready on an empty replica would show, and write
//   back over the core's, a show it never read: a lost answer would lose the show.
// - Snapshots are asked for as one base64 text (a large show's crosses the bridge in a third of
//   the characters of an array of byte values), the first with the core's tree of the same state:
//   the window shows that tree and imports the bytes when idle, and its first snapshots are asked
//   for before its screens' modules have loaded, the document's update events kept from then on.
//   A large show's window otherwise waited seconds on the bridge and the import before it drew.
import { decodeBase64 } from "../base64";
import { insertValue } from "./containerValues";
import { bytesToJson, DOC_KINDS, jsonToBytes, type DocKind, type EngineDoc, type EngineVersionVector, type IdTreeNode } from "./engine";
import {
  decodeVersionVector,
  getSyncGeneration,
  installLoadedReplicas,
  newReplica,
  replicaOf,
  resetCrdtReplicas,
  showDoc,
  whenReplicasLoaded,
  type PendingReplica,
} from "./replicas";

export const SHOW_BATCH_MS = 100;
export const VERSION_REPORT_MS = 10_000;
export const EVENT_REACTION_LIMIT_MS = 250;
// A first snapshot is asked for again after a failed answer, first after SNAPSHOT_RETRY_MS, and
// when an answer has not come within FIRST_SNAPSHOT_WAIT_MS (a lost answer would hold the window
// on a script without its show for good); both pauses double at each ask, up to
// LONGEST_SNAPSHOT_PAUSE_MS. After FIRST_SNAPSHOT_ASKS asks without the show the window says so
// and offers to ask again at once; an answer that comes late is still taken.
export const SNAPSHOT_RETRY_MS = 1000;
export const FIRST_SNAPSHOT_WAIT_MS = 10_000;
export const FIRST_SNAPSHOT_ASKS = 4;
export const LONGEST_SNAPSHOT_PAUSE_MS = 30_000;
export const LOAD_FAILURE_TEXT = "The show could not be read from the program.";
export const MAX_REPAIR_BYTES = 8_388_608;
export const PROTOCOL_VERSION = 1;
export const RESYNC_TEXT = "Re-syncing document";

const LEGACY_ROOTS: Record<DocKind, readonly string[]> = {
  show: ["userSettings"],
  session: ["selectedCuesEdit", "selectedCuesPerformance"],
};

type Json = null | boolean | number | string | Json[] | { [key: string]: Json };

// Snapshots are asked for as one base64 text: a large show's crosses the bridge in a third of the
// characters of an array of byte values, and is decoded without an array of a number per byte.
// With the tree of the same state: the window shows that first and imports the bytes when idle.
const SNAPSHOT_ARGS = { encoding: "base64" } as const;
const FIRST_SNAPSHOT_ARGS = { ...SNAPSHOT_ARGS, withTree: true } as const;
// The bytes of a snapshot answer (an array of byte values from a core that ignores the
// encoding), or null for a text that does not decode, which fails as a snapshot that does not
// import.
const snapshotBytes = (answer: Json): Uint8Array | null => (typeof answer === "string" ? decodeBase64(answer) : jsonToBytes(answer));
const NOT_BASE64 = "The snapshot is not base64";

type Tree = Record<string, IdTreeNode>;
const isRecord = (value: unknown): value is Record<string, Json> => typeof value === "object" && value !== null && !Array.isArray(value);
// A first snapshot answer: the snapshot as snapshotBytes takes it, and the tree when the core
// sent one.
function firstSnapshot(answer: Json): { snapshot: Json; tree: Tree | null } {
  if (isRecord(answer) && typeof answer.snapshot === "string") {
    return { snapshot: answer.snapshot, tree: isRecord(answer.tree) ? (answer.tree as Tree) : null };
  }
  return { snapshot: answer, tree: null };
}

export interface SyncDeps {
  // Resolves null for a command that failed, after handing its text to onError.
  invoke(
    command: string,
    args: { [key: string]: Json },
    options?: { onError?: (text: string) => void; suppressFailureMessage?: boolean | ((text: string) => boolean) },
  ): Promise<Json>;
  listen(event: string, handler: (payload: unknown) => void): Promise<() => void>;
  showFailure(text: string): void;  // in this window only
  // The window could not get its show after every ask (the text says so), or got it after all
  // (null); `retry` asks again.
  reportLoadFailure?(failure: { text: string; retry: () => void } | null): void;
  log: { warn(...values: unknown[]): void; error(...values: unknown[]): void };
  // The user-name cache, and the show store's normalisation of the active user's settings
  // (commit origin "exclude-undo:userSettings:ensureActive"), run once the replicas hold the
  // document and again after every change of the name.
  // Whether the page runs inside the shell; outside it (a page opened in a browser) there is no
  // core to sync with, and the show gets the default cue categories of the show-model module.
  inShell?: boolean;
  defaultCueCategories?: () => unknown[];
  // Settles once the show-model module runs, which the stores made on the loaded replicas and
  // the active user's settings need: the snapshots load meanwhile.
  showModelReady?: () => Promise<unknown>;
  // Settles when the page lets a fetched first snapshot be imported (see pageStartGates).
  loadGate?: () => Promise<void>;
  // Settles in a later task: between the imports and the state stores' first read, so that work
  // queued meanwhile (the script viewer's) does not wait for both.
  nextTask?: () => Promise<void>;
  user?: {
    loadEffectiveUsername(): Promise<unknown>;
    subscribeUsername(listener: () => void): () => void;
    ensureActiveUser?(): void;
  };
}

export interface UpdateEventPayload {
  origin?: unknown;
  docKind: DocKind;
  update: number[];
  vv: number[];
  protocolVersion: number;
}

// The document a window's label belongs to: "Document:N-…" gives N, the mobile window 1.
export function documentNumberOfLabel(label: string): number | null {
  if (label === "MobileMain") return 1;
  const match = /^Document:(\d+)-(Pdf|Widgets|OscLog|OutgoingOscLog)$/.exec(label);
  return match ? Number(match[1]) : null;
}

type FirstAnswer = { answer: Json; failed: boolean };
// A first snapshot, with its tree; asked again after a failure, without it (a core that cannot
// make the tree of a document still hands out its snapshot).
function askFirstSnapshot(deps: Pick<SyncDeps, "invoke" | "log">, kind: DocKind, again: boolean): Promise<FirstAnswer> {
  let failed = false;
  const args = again ? SNAPSHOT_ARGS : FIRST_SNAPSHOT_ARGS;
  return deps
    .invoke("get_crdt_snapshot_command", { docKind: kind, ...args }, { onError: () => (failed = true), suppressFailureMessage: again })
    .then(
      (answer) => ({ answer, failed }),
      (error) => {
        deps.log.error(`Failed to fetch initial ${kind} CRDT snapshot:`, error);
        return { answer: null, failed: true };
      },
    );
}

// A window's first snapshots asked for by its first steps, before its screens' modules have
// loaded (a large show's answer takes a while to make and to cross the bridge). The document's
// update events are heard from then on and kept for the sync that takes the answers over.
interface EarlyStart {
  label: string;
  answers: Record<DocKind, Promise<FirstAnswer>>;
  events: UpdateEventPayload[];
  forward: ((payload: UpdateEventPayload) => void) | null;
  unlisten: Promise<() => void>;
}
let earlyStart: EarlyStart | null = null;

export function askFirstSnapshotsEarly(deps: Pick<SyncDeps, "invoke" | "listen" | "log">, label: string): void {
  const documentNumber = documentNumberOfLabel(label);
  if (documentNumber === null) return;
  const events: UpdateEventPayload[] = [];
  const start: EarlyStart = { label, events, forward: null, unlisten: Promise.resolve(() => undefined), answers: {} as EarlyStart["answers"] };
  // Heard before the snapshots are asked for, so that no update falls between them.
  start.unlisten = deps.listen(`crdt_update_${documentNumber}`, (payload) => {
    if (start.forward) start.forward(payload as UpdateEventPayload);
    else events.push(payload as UpdateEventPayload);
  });
  start.answers = { show: askFirstSnapshot(deps, "show", false), session: askFirstSnapshot(deps, "session", false) };
  earlyStart = start;
}

// The early start of `label`, once.
function takeEarlyStart(label: string): EarlyStart | null {
  const start = earlyStart?.label === label ? earlyStart : null;
  if (start) earlyStart = null;
  return start;
}

export interface WindowCrdtSync {
  stop(): void;
  // Settles once the initial loads are done (or the sync was stopped).
  ready: Promise<void>;
}

// The fields of a cue category a show takes over, as new objects.
const CATEGORY_FIELDS = ["id", "fullName", "shortHand", "color", "settings", "defaultCueExtensions"] as const;

// Gives a show without cue categories the default ones (never undoable: the window's first content).
export function ensureDefaultCueCategories(categories: unknown[]): void {
  const doc = showDoc();
  const held = doc.toJSON().cueCategories;
  if (Array.isArray(held) && held.length > 0) return;
  const list = doc.getList("cueCategories");
  categories.forEach((category, index) => {
    const from = category as Record<string, unknown>;
    const copy: Record<string, unknown> = {};
    for (const field of CATEGORY_FIELDS) if (from[field] !== undefined) copy[field] = structuredClone(from[field]);
    insertValue(list, index, copy);
  });
  doc.commit({ origin: "initial-load:show" });
}

export function startWindowCrdtSync(
  deps: SyncDeps,
  label: string,
  setCrdtInitialized: (initialized: boolean) => void,
): WindowCrdtSync {
  setCrdtInitialized(false);
  const documentNumber = documentNumberOfLabel(label);
  // The module's loss is logged once, and the window then never reports its replicas loaded.
  const showModelRuns = (): Promise<boolean> | boolean =>
    deps.showModelReady?.().then(
      () => true,
      (error) => {
        deps.log.error("Failed to load WASM:", error);
        return false;
      },
    ) ?? true;
  if (deps.inShell === false) {
    let stopped = false;
    const start = (runs: boolean) => {
      if (stopped || !runs) return;
      ensureDefaultCueCategories(deps.defaultCueCategories?.() ?? []);
      setCrdtInitialized(true);
    };
    const runs = showModelRuns();
    const ready = typeof runs === "boolean" ? Promise.resolve(start(runs)) : runs.then(start);
    return { ready, stop: () => void (stopped = true) };
  }
  let live = true;
  resetCrdtReplicas();
  const lastReaction: Record<DocKind, number> = { show: 0, session: 0 };
  const warnedProtocol = new Set<DocKind>();
  const cleanups: (() => void)[] = [];

  const reactionPasses = (kind: DocKind) => {
    const now = Date.now();
    if (now - lastReaction[kind] < EVENT_REACTION_LIMIT_MS) return false;
    lastReaction[kind] = now;
    return true;
  };

  const sendUpdate = (kind: DocKind, update: Uint8Array, vv: Uint8Array) => {
    const generation = getSyncGeneration();
    void deps.invoke(
      "process_internal_crdt_event_command",
      { docKind: kind, update: bytesToJson(update), vv: bytesToJson(vv), generation },
    );
  };
  const reportVersion = (kind: DocKind) => {
    const generation = getSyncGeneration();
    void deps.invoke(
      "sync_crdt_vv_command",
      { docKind: kind, vv: bytesToJson(replicaOf(kind).version().encode()), generation },
    );
  };

  async function resync(kind: DocKind, reason: string): Promise<void> {
    deps.log.warn(`CRDT snapshot re-sync for ${kind}: ${reason}`);
    deps.showFailure(RESYNC_TEXT);
    try {
      const snapshot = snapshotBytes(await deps.invoke("get_crdt_snapshot_command", { docKind: kind, ...SNAPSHOT_ARGS }));
      if (!snapshot) throw new Error(NOT_BASE64);
      if (!live) return;
      if (snapshot.length > 0) {
        const doc = replicaOf(kind);
        doc.import(snapshot);
        doc.commit({ origin: `resync:${kind}` });
        showImported(kind, doc);
      }
    } catch (error) {
      deps.log.error(`Failed to fetch ${kind} CRDT snapshot during re-sync:`, error);
    }
  }

  const repair = (kind: DocKind, coreVersion: EngineVersionVector) => {
    if (!reactionPasses(kind)) return;
    const doc = replicaOf(kind);
    let missing: Uint8Array;
    try {
      missing = doc.export({ mode: "update", from: coreVersion });
    } catch (error) {
      deps.log.warn("CRDT repair export failed:", error);
      return;
    }
    if (missing.length === 0) return;
    if (missing.length > MAX_REPAIR_BYTES) {
      void resync(kind, "repair-too-large");
      return;
    }
    sendUpdate(kind, missing, doc.version().encode());
  };

  // Updates that come while the first snapshots load wait for the loaded replicas.
  let early: UpdateEventPayload[] | null = [];
  const onUpdateEvent = (payload: UpdateEventPayload) => {
    if (!live) return;
    if (early) {
      early.push(payload);
      return;
    }
    const kind = payload.docKind;
    if (kind !== "show" && kind !== "session") return;
    if (payload.protocolVersion !== PROTOCOL_VERSION) {
      if (!warnedProtocol.has(kind)) {
        warnedProtocol.add(kind);
        deps.log.warn(`Unsupported CRDT sync protocol version ${payload.protocolVersion} for ${kind}`);
        void resync(kind, "protocol-version-mismatch");
      }
      return;
    }
    const doc = replicaOf(kind);
    const vvBytes = jsonToBytes(payload.vv);
    let coreVersion: EngineVersionVector | null = null;
    let decodeFailure: unknown = null;
    try {
      if (vvBytes.length > 0) coreVersion = decodeVersionVector(vvBytes);
    } catch (error) {
      decodeFailure = error;
    }
    // The core relays every window's update to every window, its sender too, with the version it
    // holds after taking it in: a replica that holds all of that version already holds all of
    // the update (most often its own edit, back), whose import would decode it to change nothing.
    const holdsAll = coreVersion !== null && (doc.version().compare(coreVersion) ?? -1) >= 0;
    const update = holdsAll ? new Uint8Array() : jsonToBytes(payload.update);
    if (update.length > 0) {
      try {
        doc.import(update);
        doc.commit();
        showImported(kind, doc);
      } catch (error) {
        deps.log.error(`Failed to import ${kind} CRDT update:`, error);
        void resync(kind, "import-error");
        return;
      }
    }
    if (vvBytes.length === 0) {
      if (reactionPasses(kind)) reportVersion(kind);
      return;
    }
    if (coreVersion === null) {
      deps.log.warn("Failed to decode CRDT version vector:", decodeFailure);
      return;
    }
    const order = doc.version().compare(coreVersion);
    if (order === 0) return;
    if (order !== undefined && order < 0) {
      if (reactionPasses(kind)) reportVersion(kind);
      return;
    }
    repair(kind, coreVersion);
  };

  // Outgoing local edits of a replica: show edits gathered for a while, session edits at once.
  // A gathering leaves as one update, all its edits since the show replica's version when the
  // last one left: sent one by one, the edits of a long sentence typed without a pause (one per
  // key) overflowed the document actor's mailbox of 64 messages ("mailbox full" shown in the
  // window) and came back as as many update events.
  let showOutbox: Uint8Array[] = [];
  let showFlush: ReturnType<typeof setTimeout> | undefined;
  let showSent: EngineVersionVector | null = null;
  const flushShow = (doc: EngineDoc) => {
    showFlush = undefined;
    const queued = showOutbox;
    showOutbox = [];
    if (!live || queued.length === 0) return;
    const update = queued.length === 1 || !showSent ? null : doc.export({ mode: "update", from: showSent });
    const vv = doc.version();
    showSent = vv;
    for (const each of update ? [update] : queued) sendUpdate("show", each, vv.encode());
  };
  // What the show replica took from the core while none of its own edits waits is the core's
  // already: a gathering sends nothing of it.
  const showImported = (kind: DocKind, doc: EngineDoc) => {
    if (kind === "show" && showOutbox.length === 0) showSent = doc.version();
  };
  const sendLocalUpdates = (kind: DocKind, doc: EngineDoc): (() => void) => {
    if (kind === "show") showSent = doc.version();
    return doc.subscribeLocalUpdates((update) => {
      if (kind === "session") return sendUpdate("session", update, doc.version().encode());
      showOutbox.push(update);
      if (showFlush !== undefined) clearTimeout(showFlush);
      showFlush = setTimeout(() => flushShow(doc), SHOW_BATCH_MS);
    });
  };
  cleanups.push(() => {
    if (showFlush !== undefined) clearTimeout(showFlush);
  });
  const heartbeat = setInterval(() => {
    for (const kind of DOC_KINDS) reportVersion(kind);
  }, VERSION_REPORT_MS);
  cleanups.push(() => clearInterval(heartbeat));

  // The replica of `kind` from the core's snapshot (none once stopped), sending its local edits;
  // it is imported before anything but that hears it. With the core's tree of the same state it
  // is pending: the stores read the tree, and the bytes are imported when the window is idle or
  // something needs the replica.
  // The kinds whose first snapshot the window could not get, each with its retry; one failure
  // is reported for them all, and one retry asks for each.
  const loadFailures = new Map<DocKind, () => void>();
  const reportLoadFailures = () => {
    const retries = [...loadFailures.values()];
    const retryAll = () => {
      loadFailures.clear();
      deps.reportLoadFailure?.(null);
      for (const retry of retries) retry();
    };
    deps.reportLoadFailure?.(retries.length > 0 ? { text: LOAD_FAILURE_TEXT, retry: retryAll } : null);
  };

  async function initialLoad(kind: DocKind): Promise<EngineDoc | PendingReplica | null> {
    // A failed fetch or import is tried again: a window that reported itself ready on an empty
    // replica would show (and write back) a document it never read. Only the first failure is
    // shown; while the core keeps refusing, the retries stay quiet. Every ask still unanswered
    // may answer: the first good answer is taken.
    const unanswered = new Set<Promise<FirstAnswer>>();
    let asks = 0;
    let failures = 0;
    let spent = 0; // asks failed or unanswered for too long since the last retry
    let wait = FIRST_SNAPSHOT_WAIT_MS;
    let pause = SNAPSHOT_RETRY_MS;
    let retried: Promise<"retry"> | null = null;
    const ask = () => {
      const asked = (asks === 0 ? taken?.answers[kind] : undefined) ?? askFirstSnapshot(deps, kind, asks > 0);
      asks += 1;
      unanswered.add(asked);
    };
    const settled = (ms: number) =>
      Promise.race<{ asked: Promise<FirstAnswer>; answer: FirstAnswer } | "retry" | null>([
        ...[...unanswered].map((asked) => asked.then((answer) => ({ asked, answer }))),
        new Promise<null>((resolve) => setTimeout(() => resolve(null), ms)),
        ...(retried ? [retried] : []),
      ]);
    ask();
    while (live) {
      if (spent >= FIRST_SNAPSHOT_ASKS && !retried) {
        // The person is told, and may ask again at once; the asks go on meanwhile.
        retried = new Promise<"retry">((resolve) => loadFailures.set(kind, () => resolve("retry")));
        reportLoadFailures();
      }
      const next = await settled(unanswered.size > 0 ? wait : pause);
      if (!live) return null;
      if (next === "retry") {
        retried = null;
        spent = 0;
        [wait, pause] = [FIRST_SNAPSHOT_WAIT_MS, SNAPSHOT_RETRY_MS];
        ask();
        continue;
      }
      if (next === null) {
        // Unanswered for too long, or the pause after a failure is over.
        if (unanswered.size > 0) {
          wait = Math.min(2 * wait, LONGEST_SNAPSHOT_PAUSE_MS);
          spent += 1;
        } else pause = Math.min(2 * pause, LONGEST_SNAPSHOT_PAUSE_MS);
        ask();
        continue;
      }
      unanswered.delete(next.asked);
      const loaded = await take(kind, next.answer, failures + 1);
      if (loaded !== undefined) {
        if (loadFailures.delete(kind)) reportLoadFailures();
        return loaded;
      }
      failures += 1;
      spent += 1;
    }
    return null;
  }

  // The replica of a first answer; undefined for a failed answer or one that does not import
  // (the `failures`-th), null once stopped.
  async function take(kind: DocKind, { answer, failed }: FirstAnswer, failure: number): Promise<EngineDoc | PendingReplica | null | undefined> {
    if (failed) return undefined;
    await deps.loadGate?.();
    if (!live) return null;
    const first = firstSnapshot(answer);
    if (first.tree) return pendingReplica(kind, first.snapshot, first.tree);
    try {
      return importFirstSnapshot(kind, snapshotBytes(first.snapshot));
    } catch (error) {
      deps.log.error(`Failed to import initial ${kind} CRDT snapshot:`, error);
      if (failure === 1) deps.showFailure(RESYNC_TEXT);
      return undefined;
    }
  }

  // A new replica of a first snapshot (an empty answer: the core's document is empty), without
  // the legacy roots and sending its local edits; a snapshot that does not import throws.
  function importFirstSnapshot(kind: DocKind, bytes: Uint8Array | null): EngineDoc {
    const doc = newReplica();
    if (bytes?.length === 0) {
      cleanups.push(sendLocalUpdates(kind, doc));
      return doc;
    }
    let unlisten: (() => void) | undefined;
    try {
      if (!bytes) throw new Error(NOT_BASE64);
      doc.import(bytes);
      unlisten = sendLocalUpdates(kind, doc);
      const roots = doc.getShallowValue();
      for (const name of LEGACY_ROOTS[kind]) {
        const id = roots[name];
        if (typeof id === "string") doc.deleteRootContainer(id);
      }
      doc.commit({ origin: `initial-load:${kind}` });
      cleanups.push(unlisten);
      return doc;
    } catch (error) {
      unlisten?.();
      throw error;
    }
  }

  // The tree stands for the replica until it is imported (the bytes are decoded only then). Its
  // legacy roots are left out, as the import deletes them. Bytes that do not import then (the
  // core made them, so only a damaged answer) leave an empty replica that takes the core's
  // state again.
  function pendingReplica(kind: DocKind, snapshot: Json, tree: Tree): PendingReplica {
    const shown = { ...tree };
    for (const name of LEGACY_ROOTS[kind]) delete shown[name];
    return {
      tree: shown,
      load() {
        try {
          return importFirstSnapshot(kind, snapshotBytes(snapshot));
        } catch (error) {
          deps.log.error(`Failed to import initial ${kind} CRDT snapshot:`, error);
          const doc = importFirstSnapshot(kind, new Uint8Array());
          if (live) setTimeout(() => void resync(kind, "import-error"), 0);
          return doc;
        }
      },
    };
  }

  const taken = takeEarlyStart(label);
  const ready = (async () => {
    if (taken) {
      taken.forward = onUpdateEvent;
      for (const payload of taken.events.splice(0)) onUpdateEvent(payload);
      cleanups.push(() => void taken.unlisten.then((unlisten) => unlisten()));
    } else if (documentNumber !== null) {
      const unlisten = await deps.listen(`crdt_update_${documentNumber}`, (p) => onUpdateEvent(p as UpdateEventPayload));
      if (!live) unlisten();
      else cleanups.push(unlisten);
    }
    const user = deps.user;
    const loadUsername = async () => {
      try {
        await user?.loadEffectiveUsername();
      } catch (error) {
        deps.log.error("Failed to load the user name:", error);
      }
    };
    const [, show, session, modelRuns] = await Promise.all([loadUsername(), initialLoad("show"), initialLoad("session"), showModelRuns()]);
    if (!live || !show || !session || !modelRuns) return;
    await deps.nextTask?.();
    if (!live) return;
    installLoadedReplicas({ show, session });
    const waiting = early ?? [];
    early = null;
    for (const payload of waiting) onUpdateEvent(payload);
    // The reads already show the active user's settings; writing them waits for the replicas.
    const ensureActiveUser = user?.ensureActiveUser;
    if (user && ensureActiveUser) {
      cleanups.push(
        whenReplicasLoaded(() => {
          cleanups.push(user.subscribeUsername(() => ensureActiveUser()));
          ensureActiveUser();
        }),
      );
    }
    // For the benchmarks: when the replicas came to hold the document (a user timing mark).
    performance.mark("replicas-loaded");
    setCrdtInitialized(true);
  })();

  return {
    ready,
    stop() {
      live = false;
      for (const cleanup of cleanups.splice(0)) cleanup();
    },
  };
}
