// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { encodeBase64 } from "../base64";
import { createUsernameCache } from "../state/usernameCache";
import { FakeDoc, fakeEngine } from "../testing/fakeEngine";
import { bytesToJson, type DocKind } from "./engine";
import {
  getSyncGeneration,
  installEngine,
  installEngineLoader,
  isReplicaPending,
  onReplicasReset,
  prepareUndoFor,
  replicaOf,
  replicaView,
  resetCrdtReplicas,
  sessionDoc,
  showDoc,
  showUndoManager,
  showUndoManagerIfMade,
  whenReplicasLoaded,
} from "./replicas";
import { holdUntil, startGate } from "../pageStartGates";
import {
  askFirstSnapshotsEarly,
  LOAD_FAILURE_TEXT,
  MAX_REPAIR_BYTES,
  RESYNC_TEXT,
  startWindowCrdtSync,
  type SyncDeps,
  type UpdateEventPayload,
  type WindowCrdtSync,
} from "./windowCrdtSync";

type Call = { command: string; args: Record<string, unknown>; quiet?: boolean };

// The core as the sync module sees it: answers by command, every call kept.
function fakeCore() {
  const calls: Call[] = [];
  const failures: string[] = [];
  const warnings: string[] = [];
  const snapshots: Record<DocKind, FakeDoc> = { show: new FakeDoc(), session: new FakeDoc() };
  let handler: ((payload: unknown) => void) | null = null;
  const answers: { [command: string]: (args: Record<string, unknown>) => unknown } = {
    get_crdt_snapshot_command: (args) => {
      const bytes = snapshots[args.docKind as DocKind].export({ mode: "update" });
      return args.encoding === "base64" ? encodeBase64(bytes) : bytesToJson(bytes);
    },
  };
  const errors: { [command: string]: string } = {};
  const deps: SyncDeps = {
    async invoke(command, args, options) {
      const quiet = options?.suppressFailureMessage;
      const text = errors[command];
      calls.push({ command, args, quiet: typeof quiet === "function" ? text !== undefined && quiet(text) : quiet });
      await Promise.resolve(); // answers come after every send of the same turn
      if (text !== undefined) {
        options?.onError?.(text);
        return null;
      }
      return (answers[command]?.(args) ?? null) as never;
    },
    async listen(event, h) {
      expect(event).toBe("crdt_update_2");
      handler = h;
      return () => (handler = null);
    },
    showFailure: (text) => failures.push(text),
    log: { warn: (...v) => warnings.push(v.join(" ")), error: (...v) => warnings.push(v.join(" ")) },
  };
  return {
    deps,
    calls,
    failures,
    warnings,
    snapshots,
    answers,
    errors,
    emit: (payload: UpdateEventPayload) => handler?.(payload),
    sent: (command: string) => calls.filter((c) => c.command === command),
  };
}

let sync: WindowCrdtSync | null = null;
async function start(core: ReturnType<typeof fakeCore>) {
  const initialized: boolean[] = [];
  sync = startWindowCrdtSync(core.deps, "Document:2-Pdf", (v) => initialized.push(v));
  await vi.advanceTimersByTimeAsync(0);
  return initialized;
}
const edit = (kind: DocKind, key: string, value: unknown) => {
  const doc = replicaOf(kind) as FakeDoc;
  doc.set("cues", key, value);
  doc.commit();
};
const event = (kind: DocKind, update: Uint8Array, vv: Uint8Array, protocolVersion = 1): UpdateEventPayload => ({
  origin: "Backend",
  docKind: kind,
  update: bytesToJson(update),
  vv: bytesToJson(vv),
  protocolVersion,
});

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(1_000_000);
  installEngine(fakeEngine);
});
afterEach(() => {
  sync?.stop();
  sync = null;
  vi.useRealTimers();
});

describe("window replicas start", () => {
  it("load both snapshots, drop legacy roots, and report initialized after both", async () => {
    const core = fakeCore();
    core.snapshots.show.set("cues", "c1", { cueNumber: "1" });
    core.snapshots.show.set("userSettings", "__default__", {});
    core.snapshots.show.commit();
    const before = getSyncGeneration();
    const initialized = await start(core);
    expect(getSyncGeneration()).toBe(before + 1);
    expect(initialized).toEqual([false, true]);
    expect(core.sent("get_crdt_snapshot_command").map((c) => c.args.encoding)).toEqual(["base64", "base64"]);
    expect((showDoc() as FakeDoc).value()).toEqual({ cues: { c1: { cueNumber: "1" } } });
    expect((showDoc() as FakeDoc).commits).toContain("initial-load:show");
    // The removal is a local change: it reaches the core after the show batch delay.
    await vi.advanceTimersByTimeAsync(100);
    expect(core.sent("process_internal_crdt_event_command")).toHaveLength(1);
  });

  it("import each snapshot before anything hears the replica; what starts on the replicas starts on the loaded ones", async () => {
    // A document that counts its event subscribers at each import (the stores and the undo
    // manager subscribe when the replicas are reset).
    class HeardDoc extends FakeDoc {
      heard = 0;
      heardAtImport: number[] = [];
      override subscribe(callback: Parameters<FakeDoc["subscribe"]>[0]) {
        this.heard += 1;
        const off = super.subscribe(callback);
        return () => {
          this.heard -= 1;
          off();
        };
      }
      override import(bytes: Uint8Array) {
        this.heardAtImport.push(this.heard);
        return super.import(bytes);
      }
    }
    installEngine({ ...fakeEngine, KelmDoc: HeardDoc });
    const seen: unknown[] = [];
    const stop = onReplicasReset(() => {
      showDoc().subscribe(() => undefined);
      seen.push((showDoc() as FakeDoc).value());
    });
    try {
      const core = fakeCore();
      core.snapshots.show.set("cues", "c1", { cueNumber: "1" });
      core.snapshots.show.commit();
      expect(await start(core)).toEqual([false, true]);
      expect((showDoc() as HeardDoc).heardAtImport).toEqual([0]);
      expect(seen.at(-1)).toEqual({ cues: { c1: { cueNumber: "1" } } });
    } finally {
      stop();
    }
  });

  it("make the undo managers of the loaded replicas when idle, or at once for an undoable edit or a question", async () => {
    // An undo manager reads its whole document when it starts: the loaded show's costs more
    // than its import, and waits until the window is idle or needs it.
    const madeOn: unknown[] = [];
    class CountedUndoManager {
      constructor(doc: unknown) {
        madeOn.push(doc);
      }
      canUndo = () => false;
    }
    installEngine({ ...fakeEngine, UndoManager: CountedUndoManager } as never);
    const managersOfShow = () => madeOn.filter((doc) => doc === showDoc()).length;
    const cases: [string, () => void, number][] = [
      ["nothing asks", () => undefined, 0],
      ["an excluded show edit", () => prepareUndoFor("show", "exclude-undo:userSettings:x"), 0],
      ["an excluded session edit", () => prepareUndoFor("session", "exclude-performance-undo:session-state"), 0],
      ["an undoable show edit", () => prepareUndoFor("show", undefined), 1],
      ["a performance Go", () => prepareUndoFor("session", "performance-execute"), 1],
      ["a question to the undo manager", () => void showUndoManager()?.canUndo(), 1],
      ["the undo buttons' question, which a manager not made yet answers without its read", () => void showUndoManagerIfMade()?.canUndo(), 0],
    ];
    for (const [what, act, made] of cases) {
      sync?.stop();
      const core = fakeCore();
      core.snapshots.show.set("cues", "c1", { cueNumber: "1" });
      core.snapshots.show.commit();
      madeOn.length = 0;
      sync = startWindowCrdtSync(core.deps, "Document:2-Pdf", () => undefined);
      await sync.ready;
      act();
      expect([what, managersOfShow()]).toEqual([what, made]);
      await vi.advanceTimersByTimeAsync(2000);
      expect([what, managersOfShow()]).toEqual([what, 1]);
      prepareUndoFor("show", undefined);
      expect([what, managersOfShow()]).toEqual([what, 1]);
    }
  });

  it("hold the first imports and the idle undo managers while the page holds them, and never longer than it says", async () => {
    const made: unknown[] = [];
    installEngine({ ...fakeEngine, UndoManager: class { constructor(doc: unknown) { made.push(doc); } } } as never);
    for (const opens of [true, false]) {
      sync?.stop();
      const core = fakeCore();
      core.snapshots.show.set("cues", "c1", { cueNumber: "1" });
      core.snapshots.show.commit();
      let letLoad: () => void = () => undefined;
      let letWork: () => void = () => undefined;
      holdUntil("replicaLoads", new Promise<void>((resolve) => (letLoad = resolve)), 5000);
      holdUntil("backgroundWork", new Promise<void>((resolve) => (letWork = resolve)), 8000);
      core.deps.loadGate = () => startGate("replicaLoads");
      const initialized = await start(core);
      // The snapshots are asked for at once; only their import waits.
      expect(core.sent("get_crdt_snapshot_command")).toHaveLength(2);
      expect(initialized).toEqual([false]);
      if (opens) letLoad();
      await vi.advanceTimersByTimeAsync(opens ? 0 : 5000);
      expect(initialized).toEqual([false, true]);
      expect((showDoc() as FakeDoc).value()).toEqual({ cues: { c1: { cueNumber: "1" } } });
      // Idle as the window is, its undo managers wait for the background work's turn (or its 8 s).
      await vi.advanceTimersByTimeAsync(2500);
      const ofLoadedShow = () => made.filter((doc) => doc === showDoc()).length;
      expect(ofLoadedShow()).toBe(0);
      if (opens) letWork();
      await vi.advanceTimersByTimeAsync(2500);
      expect(ofLoadedShow()).toBe(1);
    }
  });

  it("apply the updates that come while the snapshots load once they are loaded", async () => {
    const core = fakeCore();
    core.snapshots.show.set("cues", "c1", { cueNumber: "1" });
    core.snapshots.show.commit();
    const other = new FakeDoc();
    other.set("cues", "c2", { cueNumber: "2" });
    other.commit();
    const snapshot = core.answers.get_crdt_snapshot_command;
    core.answers.get_crdt_snapshot_command = (args) => {
      if (args.docKind === "show") core.emit(event("show", other.export({ mode: "update" }), other.version().encode()));
      return snapshot(args);
    };
    expect(await start(core)).toEqual([false, true]);
    expect((showDoc() as FakeDoc).value()).toEqual({ cues: { c1: { cueNumber: "1" }, c2: { cueNumber: "2" } } });
  });

  it.each([
    ["runs", true],
    ["fails to load", false],
  ])("ask for the snapshots before the show-model module runs, and report initialized only once it %s", async (_, loads) => {
    const core = fakeCore();
    let settle: (ok: boolean) => void = () => undefined;
    core.deps.showModelReady = () => new Promise((resolve, reject) => (settle = (ok) => (ok ? resolve(undefined) : reject(new Error("no module")))));
    const initialized = await start(core);
    expect(core.sent("get_crdt_snapshot_command")).toHaveLength(2);
    expect(initialized).toEqual([false]);
    settle(loads);
    await vi.advanceTimersByTimeAsync(0);
    expect(initialized).toEqual(loads ? [false, true] : [false]);
    expect(core.warnings.some((w) => w.startsWith("Failed to load WASM:"))).toBe(!loads);
  });

  it("keep fetching a snapshot that failed and report initialized only once it came", async () => {
    const core = fakeCore();
    core.errors.get_crdt_snapshot_command = "Failed to get document actor: busy";
    const initialized = await start(core);
    await vi.advanceTimersByTimeAsync(2500);
    expect(initialized).toEqual([false]);
    delete core.errors.get_crdt_snapshot_command;
    await vi.advanceTimersByTimeAsync(1000);
    expect(initialized).toEqual([false, true]);
    expect(core.sent("get_crdt_snapshot_command").length).toBeGreaterThanOrEqual(6);
  });

  it("show only the first refusal of a snapshot while the core keeps refusing", async () => {
    const core = fakeCore();
    core.errors.get_crdt_snapshot_command = "Failed to get document actor: busy";
    await start(core);
    await vi.advanceTimersByTimeAsync(7500);
    const shows = core.sent("get_crdt_snapshot_command").filter((c) => c.args.docKind === "show");
    expect(shows.length).toBeGreaterThanOrEqual(4);
    expect(shows.map((c) => c.quiet ?? false)).toEqual([false, ...shows.slice(1).map(() => true)]);
  });

  it("ask again for an answer that does not come, and take whichever answer comes first", async () => {
    const core = fakeCore();
    core.snapshots.show.set("cues", "c1", { cueNumber: "1" });
    core.snapshots.show.commit();
    const good = core.answers.get_crdt_snapshot_command;
    let lost = 1;
    core.answers.get_crdt_snapshot_command = (args) => (args.docKind === "show" && lost-- > 0 ? new Promise(() => undefined) : good(args));
    const initialized = await start(core);
    await vi.advanceTimersByTimeAsync(9000);
    expect(initialized).toEqual([false]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(initialized).toEqual([false, true]);
    expect((showDoc() as FakeDoc).value()).toEqual({ cues: { c1: { cueNumber: "1" } } });
    expect(core.sent("get_crdt_snapshot_command").filter((c) => c.args.docKind === "show")).toHaveLength(2);
  });

  it("say so when every ask went without the show, ask at once on a retry, and take the show then", async () => {
    const core = fakeCore();
    const reports: (string | null)[] = [];
    let retry = () => undefined as void;
    core.deps.reportLoadFailure = (failure) => {
      reports.push(failure?.text ?? null);
      if (failure) retry = failure.retry;
    };
    core.errors.get_crdt_snapshot_command = "Failed to get document actor: busy";
    const initialized = await start(core);
    // Asked at 0, 1, 3 and 7 s, each pause twice the last.
    await vi.advanceTimersByTimeAsync(6900);
    expect(reports).toEqual([]);
    await vi.advanceTimersByTimeAsync(200);
    expect(reports.at(-1)).toBe(LOAD_FAILURE_TEXT);
    const asked = core.sent("get_crdt_snapshot_command").length;
    delete core.errors.get_crdt_snapshot_command;
    retry();
    await vi.advanceTimersByTimeAsync(0);
    // Both kinds are asked for again at once, and the window starts.
    expect(core.sent("get_crdt_snapshot_command").length).toBe(asked + 2);
    expect(initialized).toEqual([false, true]);
    expect(reports.at(-1)).toBeNull();
  });

  it("take a successful empty answer as an empty document, without asking again", async () => {
    const core = fakeCore();
    core.answers.get_crdt_snapshot_command = () => null;
    const initialized = await start(core);
    await vi.advanceTimersByTimeAsync(3000);
    expect(initialized).toEqual([false, true]);
    expect(core.sent("get_crdt_snapshot_command")).toHaveLength(2);
  });

  it.each([
    ["bytes that do not import", [123, 1, 2]],
    ["a text that is not base64", "not base64!"],
  ])("log a snapshot of %s, say so, and fetch it again", async (_, bad) => {
    const core = fakeCore();
    let answers = 0;
    const good = core.answers.get_crdt_snapshot_command;
    core.answers.get_crdt_snapshot_command = (args) => (args.docKind === "show" && answers++ === 0 ? bad : good(args));
    core.snapshots.show.set("cues", "c1", { cueNumber: "1" });
    core.snapshots.show.commit();
    const initialized = await start(core);
    expect(initialized).toEqual([false]);
    expect(core.warnings.some((w) => w.startsWith("Failed to import initial show CRDT snapshot:"))).toBe(true);
    expect(core.failures).toEqual([RESYNC_TEXT]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(initialized).toEqual([false, true]);
    expect((showDoc() as FakeDoc).value()).toEqual({ cues: { c1: { cueNumber: "1" } } });
  });
});

describe("a first snapshot with the core's tree", () => {
  // The core's answer with the tree of the same state; the engine counted as it is loaded.
  function treeCore() {
    const core = fakeCore();
    core.snapshots.show.set("cues", "c1", { cueNumber: "1" });
    core.snapshots.show.commit();
    const tree = {
      cues: ["m", "cid:root-cues:Map", { c1: ["m", "cid:7@1:Map", { cueNumber: "1" }] }],
      userSettings: ["m", "cid:root-userSettings:Map", {}],
    };
    const bytesOf = core.answers.get_crdt_snapshot_command;
    core.answers.get_crdt_snapshot_command = (args) =>
      args.withTree ? { snapshot: bytesOf({ ...args, encoding: "base64" }), tree: args.docKind === "show" ? tree : {} } : bytesOf(args);
    let loads = 0;
    installEngineLoader(() => {
      loads += 1;
      return fakeEngine;
    });
    let letWork: () => void = () => undefined;
    holdUntil("backgroundWork", new Promise<void>((resolve) => (letWork = resolve)), 20_000);
    return { core, tree, loads: () => loads, letWork };
  }

  it("is shown at once; the engine and the imports wait until the window is idle, then the replicas hear the core", async () => {
    const { core, tree, loads, letWork } = treeCore();
    const heard: string[] = [];
    expect(await start(core)).toEqual([false, true]);
    expect(core.sent("get_crdt_snapshot_command").map((c) => c.args.withTree)).toEqual([true, true]);
    // The legacy root is left out, as the import deletes it.
    expect(replicaView("show").getDeepValueWithIds()).toEqual({ cues: tree.cues });
    replicaView("show").subscribe((e) => heard.push(e.origin));
    await vi.advanceTimersByTimeAsync(5000);
    expect([loads(), isReplicaPending("show")]).toEqual([0, true]);
    letWork();
    await vi.advanceTimersByTimeAsync(100);
    expect([loads(), isReplicaPending("show"), isReplicaPending("session")]).toEqual([1, false, false]);
    expect((showDoc() as FakeDoc).value()).toEqual({ cues: { c1: { cueNumber: "1" } } });
    const other = new FakeDoc();
    other.set("cues", "c2", { cueNumber: "2" });
    other.commit();
    core.emit(event("show", other.export({ mode: "update" }), other.version().encode()));
    expect((showDoc() as FakeDoc).value().cues).toEqual({ c1: { cueNumber: "1" }, c2: { cueNumber: "2" } });
    replicaView("show").getMap("cues").set("c3", "three");
    replicaView("show").commit({ origin: "an edit" });
    expect(heard).toEqual(["an edit"]);
  });

  it("runs what waits for the imports once they are done, except what was taken back; a stopped sync writes no user", async () => {
    const { core, letWork } = treeCore();
    let ensured = 0;
    core.deps.user = { loadEffectiveUsername: async () => "ann", subscribeUsername: () => () => undefined, ensureActiveUser: () => (ensured += 1) };
    await start(core);
    sync?.stop();
    const ran: string[] = [];
    const takeBack = whenReplicasLoaded(() => ran.push("taken back"));
    whenReplicasLoaded(() => ran.push("kept"));
    takeBack();
    letWork();
    await vi.advanceTimersByTimeAsync(100);
    expect([ran, isReplicaPending("show"), ensured]).toEqual([["kept"], false, 0]);
  });

  it("an edit before then imports first and lands on the snapshot; the active user is written after the imports", async () => {
    const { core, loads } = treeCore();
    let ensured = 0;
    core.deps.user = { loadEffectiveUsername: async () => "ann", subscribeUsername: () => () => undefined, ensureActiveUser: () => (ensured += 1) };
    await start(core);
    expect([loads(), ensured]).toEqual([0, 0]);
    // What a store's write does first.
    replicaView("show").editContainer("cid:root-cues:Map");
    edit("show", "c2", { cueNumber: "2" });
    // The session is still pending; the user's settings wait for it.
    expect([loads(), ensured, isReplicaPending("session")]).toEqual([1, 0, true]);
    void replicaOf("session");
    expect(ensured).toBe(1);
    await vi.advanceTimersByTimeAsync(100);
    const [sent] = core.sent("process_internal_crdt_event_command");
    core.snapshots.show.import(Uint8Array.from(sent.args.update as number[]));
    expect(core.snapshots.show.value()).toEqual((showDoc() as FakeDoc).value());
  });

  it("a core that cannot make the tree is asked again for the snapshot alone", async () => {
    const { core } = treeCore();
    core.errors.get_crdt_snapshot_command = "Failed to read the document tree: too deep";
    const invoke = core.deps.invoke;
    core.deps.invoke = (command, args, options) => {
      if (!args.withTree) delete core.errors.get_crdt_snapshot_command;
      return invoke(command, args, options);
    };
    const initialized = await start(core);
    await vi.advanceTimersByTimeAsync(1000);
    expect(initialized).toEqual([false, true]);
    expect(core.sent("get_crdt_snapshot_command").map((c) => [c.args.docKind, c.args.withTree ?? false])).toEqual([
      ["show", true],
      ["session", true],
      ["show", false],
      ["session", false],
    ]);
    expect((showDoc() as FakeDoc).value()).toEqual({ cues: { c1: { cueNumber: "1" } } });
  });

  it("a snapshot that does not import then leaves an empty replica that takes the core's state again", async () => {
    const { core, letWork } = treeCore();
    const bytesOf = core.answers.get_crdt_snapshot_command;
    core.answers.get_crdt_snapshot_command = (args) => (args.withTree ? { snapshot: encodeBase64(new Uint8Array([0xff])), tree: {} } : bytesOf(args));
    await start(core);
    letWork();
    await vi.advanceTimersByTimeAsync(100);
    expect(core.warnings.some((w) => w.startsWith("Failed to import initial show CRDT snapshot"))).toBe(true);
    expect(core.warnings).toContain("CRDT snapshot re-sync for show: import-error");
    expect((showDoc() as FakeDoc).value()).toEqual({ cues: { c1: { cueNumber: "1" } } });
  });
});

describe("first snapshots asked for by the page's first steps", () => {
  it("are taken over by the sync with the updates heard since, and asked for again only for another window", async () => {
    const core = fakeCore();
    core.snapshots.show.set("cues", "c1", { cueNumber: "1" });
    core.snapshots.show.commit();
    askFirstSnapshotsEarly(core.deps, "Document:2-Pdf");
    expect(core.sent("get_crdt_snapshot_command").map((c) => [c.args.docKind, c.args.withTree])).toEqual([["show", true], ["session", true]]);
    // An edit of a collaborator's that reaches the window before its sync starts.
    const other = new FakeDoc();
    other.set("cues", "c2", { cueNumber: "2" });
    other.commit();
    core.emit(event("show", other.export({ mode: "update" }), other.version().encode()));
    expect(await start(core)).toEqual([false, true]);
    expect(core.sent("get_crdt_snapshot_command")).toHaveLength(2);
    expect((showDoc() as FakeDoc).value().cues).toEqual({ c1: { cueNumber: "1" }, c2: { cueNumber: "2" } });
    // Later events reach the sync through the same listener.
    const third = new FakeDoc();
    third.set("cues", "c3", { cueNumber: "3" });
    third.commit();
    core.emit(event("show", third.export({ mode: "update" }), third.version().encode()));
    expect(Object.keys((showDoc() as FakeDoc).value().cues)).toEqual(["c1", "c2", "c3"]);
    // A sync started again (another start of the window) asks anew.
    sync?.stop();
    await start(core);
    expect(core.sent("get_crdt_snapshot_command")).toHaveLength(4);
  });
});

describe("the active user", () => {
  it("is ensured once the name and both snapshots are in, before initialized, and after every name change", async () => {
    const core = fakeCore();
    core.answers.get_effective_username_command = () => "  Stage Manager ";
    core.snapshots.show.set("cues", "c1", { cueNumber: "1" });
    core.snapshots.show.commit();
    const order: string[] = [];
    const users = createUsernameCache((command, args) => core.deps.invoke(command, args ?? {}));
    core.deps.user = {
      ...users,
      ensureActiveUser: () => order.push(`ensure ${users.cachedUsername()} ${(showDoc() as FakeDoc).commits.length}`),
    };
    const initialized: boolean[] = [];
    sync = startWindowCrdtSync(core.deps, "Document:2-Pdf", (v) => {
      initialized.push(v);
      order.push(`initialized ${v}`);
    });
    await vi.advanceTimersByTimeAsync(0);
    expect(order).toEqual(["initialized false", "ensure Stage Manager 1", "initialized true"]);
    core.answers.set_username_command = (args) => args.username;
    await users.saveUsername("  ");
    expect(users.cachedUsername()).toBeNull();
    expect(core.sent("set_username_command").at(-1)?.args).toEqual({ username: null });
    expect(order.at(-1)).toBe("ensure null 1");
    sync.stop();
    await users.saveUsername("Deputy");
    expect(order.at(-1)).toBe("ensure null 1"); // no longer after the tear-down
  });

  it("a user name that fails to load does not keep the window from starting", async () => {
    const core = fakeCore();
    core.deps.user = { loadEffectiveUsername: () => Promise.reject(new Error("gone")), subscribeUsername: () => () => undefined };
    expect(await start(core)).toEqual([false, true]);
    expect(core.warnings).toContain("Failed to load the user name: Error: gone");
  });
});

describe("outside the shell", () => {
  const categories = [
    { id: "c-1", fullName: "Lighting", shortHand: "LX", color: "#f5b342", settings: { arrowsHidden: false }, defaultCueExtensions: ["flag"], extra: 1 },
    { id: "c-2", fullName: "Sound", shortHand: "SND", color: "#42f5b3", settings: {}, defaultCueExtensions: [] },
  ];

  beforeEach(() => resetCrdtReplicas()); // the page's replicas, as the shared module made them

  it("takes over the default cue categories, reports initialized and asks the core nothing", async () => {
    const core = fakeCore();
    core.deps.inShell = false;
    core.deps.defaultCueCategories = () => categories;
    const initialized = await start(core);
    expect(initialized).toEqual([false, true]);
    expect(core.calls).toEqual([]);
    const held = (showDoc() as FakeDoc).toJSON().cueCategories as Record<string, unknown>[];
    expect(held).toEqual(categories.map(({ extra: _extra, ...fields }) => fields));
    expect(held[0].settings).not.toBe(categories[0].settings);
    expect((showDoc() as FakeDoc).commits).toEqual(["initial-load:show"]);
  });

  it("keeps cue categories the show already has", async () => {
    const core = fakeCore();
    core.deps.inShell = false;
    core.deps.defaultCueCategories = () => categories;
    (showDoc() as FakeDoc).getList("cueCategories").insert(0, { id: "own" });
    await start(core);
    expect((showDoc() as FakeDoc).toJSON().cueCategories).toEqual([{ id: "own" }]);
  });
});

describe("local edits", () => {
  it("send the show edits 100 ms after the last as one update, with the version at sending time", async () => {
    const core = fakeCore();
    await start(core);
    edit("show", "a", 1);
    await vi.advanceTimersByTimeAsync(60);
    edit("show", "b", 2);
    await vi.advanceTimersByTimeAsync(60);
    edit("show", "c", 3);
    await vi.advanceTimersByTimeAsync(99);
    expect(core.sent("process_internal_crdt_event_command")).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    const sent = core.sent("process_internal_crdt_event_command");
    expect(sent).toHaveLength(1);
    const vv = bytesToJson(showDoc().version().encode());
    expect(sent[0].args).toMatchObject({ docKind: "show", vv, generation: getSyncGeneration() });
    const received = new FakeDoc();
    received.import(Uint8Array.from(sent[0].args.update as number[]));
    expect(received.value().cues).toEqual({ a: 1, b: 2, c: 3 });
  });

  it("send a sentence typed without a pause in one message, and only the edits since the last sent", async () => {
    const core = fakeCore();
    await start(core);
    edit("show", "first", 0);
    await vi.advanceTimersByTimeAsync(100);
    // An edit of another window, taken while none of this window's waits.
    const other = new FakeDoc();
    other.set("cues", "theirs", 1);
    other.commit();
    core.emit(event("show", other.export({ mode: "update" }), new Uint8Array()));
    // More keys than the core's mailbox holds, one edit each.
    for (let key = 0; key < 100; key += 1) {
      edit("show", "notes", "x".repeat(key + 1));
      await vi.advanceTimersByTimeAsync(10);
    }
    await vi.advanceTimersByTimeAsync(100);
    const sent = core.sent("process_internal_crdt_event_command");
    expect(sent).toHaveLength(2);
    const received = new FakeDoc();
    received.import(Uint8Array.from(sent[1].args.update as number[]));
    expect(received.value().cues).toEqual({ notes: "x".repeat(100) });
  });

  it("send session edits at once with the version after each", async () => {
    const core = fakeCore();
    await start(core);
    edit("session", "x", 1);
    const first = bytesToJson(sessionDoc().version().encode());
    edit("session", "y", 2);
    const sent = core.sent("process_internal_crdt_event_command");
    expect(sent.map((c) => c.args.vv)).toEqual([first, bytesToJson(sessionDoc().version().encode())]);
  });

  it("report both versions every 10 s, whatever the event limit", async () => {
    const core = fakeCore();
    await start(core);
    core.emit(event("show", new Uint8Array(), new Uint8Array()));
    await vi.advanceTimersByTimeAsync(10_000);
    const reports = core.sent("sync_crdt_vv_command").map((c) => c.args.docKind);
    expect(reports).toEqual(["show", "show", "session"]);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(core.sent("sync_crdt_vv_command")).toHaveLength(5);
  });
});

describe("update events", () => {
  it("a protocol version other than 1 warns and re-syncs once per kind", async () => {
    const core = fakeCore();
    await start(core);
    const snapshotsBefore = core.sent("get_crdt_snapshot_command").length;
    for (const kind of ["show", "show", "session"] as DocKind[]) core.emit(event(kind, new Uint8Array([1]), new Uint8Array(), 2));
    await vi.advanceTimersByTimeAsync(0);
    expect(core.warnings.filter((w) => w.startsWith("Unsupported CRDT sync protocol version 2"))).toEqual([
      "Unsupported CRDT sync protocol version 2 for show",
      "Unsupported CRDT sync protocol version 2 for session",
    ]);
    expect(core.sent("get_crdt_snapshot_command").length - snapshotsBefore).toBe(2);
    expect(core.failures).toEqual([RESYNC_TEXT, RESYNC_TEXT]);
  });

  it("an empty update and version makes the window report its own, at most once per 250 ms", async () => {
    const core = fakeCore();
    await start(core);
    const bare = event("show", new Uint8Array(), new Uint8Array());
    core.emit(bare);
    await vi.advanceTimersByTimeAsync(200);
    core.emit(bare);
    await vi.advanceTimersByTimeAsync(50);
    core.emit(bare);
    expect(core.sent("sync_crdt_vv_command")).toHaveLength(2);
  });

  it("imports the core's update and answers a core that lacks the window's edits with exactly those", async () => {
    const core = fakeCore();
    await start(core);
    await vi.advanceTimersByTimeAsync(300);
    const coreDoc = new FakeDoc();
    coreDoc.set("cues", "fromCore", 1);
    coreDoc.commit();
    edit("show", "mine", 2);
    core.calls.length = 0;
    core.emit(event("show", coreDoc.export({ mode: "update" }), coreDoc.version().encode()));
    const repairs = core.sent("process_internal_crdt_event_command");
    expect(repairs).toHaveLength(1);
    coreDoc.import(Uint8Array.from(repairs[0].args.update as number[]));
    expect(coreDoc.value()).toEqual((showDoc() as FakeDoc).value());
    expect(coreDoc.value().cues).toEqual({ fromCore: 1, mine: 2 });
  });

  it("the window's own edit relayed back is not imported again; an update relayed with a version the window lacks part of is", async () => {
    const core = fakeCore();
    await start(core);
    await vi.advanceTimersByTimeAsync(300);
    edit("session", "mine", 1);
    const [sent] = core.sent("process_internal_crdt_event_command");
    const doc = sessionDoc() as FakeDoc;
    const imports = vi.spyOn(doc, "import");
    const relay = (update: Uint8Array, vv: Uint8Array) => core.emit(event("session", update, vv));
    relay(Uint8Array.from(sent.args.update as number[]), Uint8Array.from(sent.args.vv as number[]));
    expect(imports).not.toHaveBeenCalled();
    // The core took another window's edit with it: the relay brings both, the window takes them.
    const other = new FakeDoc();
    other.import(Uint8Array.from(sent.args.update as number[]));
    other.set("cues", "theirs", 2);
    other.commit();
    core.calls.length = 0;
    relay(other.export({ mode: "update" }), other.version().encode());
    expect(imports).toHaveBeenCalledTimes(1);
    expect(doc.value().cues).toEqual({ mine: 1, theirs: 2 });
    expect(core.calls).toEqual([]);
  });

  it("a repair beyond 8 MiB is not sent: the window re-syncs instead", async () => {
    const core = fakeCore();
    await start(core);
    await vi.advanceTimersByTimeAsync(300);
    edit("show", "big", "x".repeat(MAX_REPAIR_BYTES));
    core.calls.length = 0;
    core.emit(event("show", new Uint8Array(), new FakeDoc().version().encode()));
    await vi.advanceTimersByTimeAsync(0);
    expect(core.sent("process_internal_crdt_event_command")).toHaveLength(0);
    expect(core.sent("get_crdt_snapshot_command")).toHaveLength(1);
    expect(core.warnings).toContain("CRDT snapshot re-sync for show: repair-too-large");
  });

  it("an update that does not import re-syncs the kind", async () => {
    const core = fakeCore();
    await start(core);
    core.emit(event("session", new Uint8Array([0xff]), new Uint8Array()));
    await vi.advanceTimersByTimeAsync(0);
    expect(core.warnings).toContain("CRDT snapshot re-sync for session: import-error");
    expect(core.sent("get_crdt_snapshot_command").at(-1)?.args).toEqual({ docKind: "session", encoding: "base64" });
  });
});

describe("generations", () => {
  // The core ignores, without an answer, a message whose generation is below the highest it has
  // seen from the window: a page loaded again into the same window must count above it.
  it("a page counts from the time it loaded, so a page loaded later counts above an earlier one's resets", async () => {
    vi.resetModules();
    vi.setSystemTime(5_000_000);
    const earlier = await import("./replicas");
    for (let i = 0; i < 5; i++) earlier.resetCrdtReplicas();
    vi.resetModules();
    vi.setSystemTime(5_000_040);
    const later = await import("./replicas");
    later.resetCrdtReplicas();
    expect(later.getSyncGeneration()).toBeGreaterThan(earlier.getSyncGeneration());
  });
});

describe("tear-down", () => {
  it("stops the heartbeat, the batch and the listener", async () => {
    const core = fakeCore();
    await start(core);
    edit("show", "a", 1);
    sync?.stop();
    await vi.advanceTimersByTimeAsync(20_000);
    expect(core.sent("process_internal_crdt_event_command")).toHaveLength(0);
    expect(core.sent("sync_crdt_vv_command")).toHaveLength(0);
  });
});
