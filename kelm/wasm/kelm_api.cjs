// The engine's document interface as the window replicas use it, on the module's raw bindings:
// documents, maps, lists, texts, counters, movable lists and trees, version vectors, frontiers
// bytes, the undo manager, the check of a container identifier, cursors, the decoded-state memory
// budget over every live document, and the peers' ephemeral state
// (EphemeralStoreWasm, AwarenessWasm), which lives beside the documents, not in them.
// Under Node, loading this file loads the module synchronously (kelm_wasm_bg.js beside it: one
// file, compiled at once); a page builds the interface with createKelmApi on the module it
// instantiated itself (ui/foundation/engineModule.ts).
'use strict';

function createKelmApi(raw) {

function unwrap(result) {
  if (!result.ok) throw new Error(result.error);
  return result.value;
}

class VersionVector {
  constructor(bytes) {
    this.bytes = bytes;
  }
  // Throws on malformed bytes.
  static decode(bytes) {
    return new VersionVector(unwrap(raw.vvNormalise(bytes)));
  }
  encode() {
    return new Uint8Array(this.bytes);
  }
  // Negative, 0, positive, or undefined when the versions are concurrent.
  compare(other) {
    const order = unwrap(raw.vvCompare(this.bytes, other.bytes));
    return order === null ? undefined : order;
  }
}

// A map or list container of a document, by its identifier: a root one (doc.getMap(name),
// doc.getList(name)) or a child made by setContainer/insertContainer.
class KelmHandle {
  constructor(doc, id) {
    this.doc = doc;
    this.id = id;
  }
  // A cursor at pos of a text, list or movable list (other kinds throw): side "before" follows
  // the element at pos, "after" the one before pos, "end" the container's end.
  getCursor(pos, side = 'before') {
    if (!(side in CURSOR_SIDES)) throw new Error('Invalid cursor side: ' + side);
    return new Cursor(unwrap(this.doc.raw.cursorAt(this.id, pos, CURSOR_SIDES[side])));
  }
}

const CURSOR_SIDES = { before: 0, after: 1, end: 2 };

// A stable place in a text, list or movable list (kelm/doc/cursor.hpp): its bytes travel between
// replicas; doc.getCursorPos(cursor) says where it stands now.
class Cursor {
  constructor(bytes) {
    this.bytes = bytes;
  }
  // Throws on malformed bytes.
  static decode(bytes) {
    const cursor = new Cursor(new Uint8Array(bytes));
    cursor.containerId();
    return cursor;
  }
  encode() {
    return new Uint8Array(this.bytes);
  }
  containerId() {
    return unwrap(raw.cursorContainerId(this.bytes));
  }
  side() {
    return Object.keys(CURSOR_SIDES)[this.bytes[1]];
  }
}

class KelmContainer extends KelmHandle {
  // A plain value, or the child container's handle.
  get(key) {
    const found = JSON.parse(unwrap(this.doc.raw.containerGetJson(this.id, key)));
    if (found && typeof found === 'object' && !Array.isArray(found) && typeof found.container === 'string') {
      return childHandle(this.doc, found.container);
    }
    return found;
  }
}

function childHandle(doc, id) {
  if (id.endsWith(':List')) return new KelmList(doc, id);
  if (id.endsWith(':Text')) return new KelmText(doc, id);
  if (id.endsWith(':Counter')) return new KelmCounter(doc, id);
  if (id.endsWith(':MovableList')) return new KelmMovableList(doc, id);
  if (id.endsWith(':Tree')) return new KelmTree(doc, id);
  return new KelmMap(doc, id);
}

class KelmMap extends KelmContainer {
  set(key, value) {
    unwrap(this.doc.raw.containerSet(this.id, key, JSON.stringify(value)));
  }
  // A new empty child container ("map" or "list") under key.
  setContainer(key, kind) {
    return childHandle(this.doc, unwrap(this.doc.raw.containerSetContainer(this.id, key, kind)));
  }
  delete(key) {
    unwrap(this.doc.raw.containerDelete(this.id, key, 0));
  }
}

class KelmList extends KelmContainer {
  insert(index, value) {
    unwrap(this.doc.raw.containerSet(this.id, index, JSON.stringify(value)));
  }
  insertContainer(index, kind) {
    return childHandle(this.doc, unwrap(this.doc.raw.containerSetContainer(this.id, index, kind)));
  }
  delete(index, length) {
    unwrap(this.doc.raw.containerDelete(this.id, index, length));
  }
}

// Text, positions and lengths in Unicode code points.
class KelmText extends KelmHandle {
  insert(pos, text) {
    unwrap(this.doc.raw.textInsert(this.id, pos, text));
  }
  delete(pos, length) {
    unwrap(this.doc.raw.textDelete(this.id, pos, length));
  }
  toString() {
    return unwrap(this.doc.raw.textToString(this.id));
  }
  get length() {
    return unwrap(this.doc.raw.textLength(this.id));
  }
}

class KelmCounter extends KelmHandle {
  increment(delta) {
    unwrap(this.doc.raw.counterIncrement(this.id, delta));
  }
  decrement(delta) {
    unwrap(this.doc.raw.counterIncrement(this.id, -delta));
  }
  get value() {
    return unwrap(this.doc.raw.counterValue(this.id));
  }
}

// A list whose items can be moved and set in place; items are plain values.
class KelmMovableList extends KelmHandle {
  insert(index, value) {
    unwrap(this.doc.raw.movableListInsert(this.id, index, JSON.stringify(value)));
  }
  set(index, value) {
    unwrap(this.doc.raw.movableListSet(this.id, index, JSON.stringify(value)));
  }
  move(from, to) {
    unwrap(this.doc.raw.movableListMove(this.id, from, to));
  }
  delete(index, length) {
    unwrap(this.doc.raw.movableListDelete(this.id, index, length));
  }
  toArray() {
    return JSON.parse(unwrap(this.doc.raw.movableListJson(this.id)));
  }
  get(index) {
    return this.toArray()[index];
  }
  get length() {
    return this.toArray().length;
  }
}

// A movable tree of nodes, each with a data map; nodes are named by their id text ("3@12").
class KelmTree extends KelmHandle {
  // A new node under parent (a node, or the root when absent), at index among its children
  // (the end when absent).
  createNode(parent, index) {
    const parentId = parent ? parent.id : '';
    const at = index ?? unwrap(this.doc.raw.treeChildren(this.id, parentId)).length;
    return new KelmTreeNode(this, unwrap(this.doc.raw.treeCreate(this.id, parentId, at)));
  }
  move(node, parent, index) {
    const parentId = parent ? parent.id : '';
    const at = index ?? unwrap(this.doc.raw.treeChildren(this.id, parentId)).filter((id) => id !== node.id).length;
    unwrap(this.doc.raw.treeMove(this.id, node.id, parentId, at));
  }
  delete(node) {
    unwrap(this.doc.raw.treeDelete(this.id, node.id));
  }
  // The root's children.
  roots() {
    return unwrap(this.doc.raw.treeChildren(this.id, '')).map((id) => new KelmTreeNode(this, id));
  }
  getNodeByID(id) {
    return new KelmTreeNode(this, id);
  }
  toJSON() {
    return JSON.parse(unwrap(this.doc.raw.treeJson(this.id)));
  }
}

class KelmTreeNode {
  constructor(tree, id) {
    this.tree = tree;
    this.id = id;
  }
  get data() {
    return new KelmMap(this.tree.doc, unwrap(this.tree.doc.raw.treeMetaId(this.tree.id, this.id)));
  }
  createNode(index) {
    return this.tree.createNode(this, index);
  }
  move(parent, index) {
    this.tree.move(this, parent, index);
  }
  // The parent node, undefined under the root, null when deleted.
  parent() {
    const parent = unwrap(this.tree.doc.raw.treeParent(this.tree.id, this.id));
    return parent === null ? null : parent === '' ? undefined : new KelmTreeNode(this.tree, parent);
  }
  children() {
    return unwrap(this.tree.doc.raw.treeChildren(this.tree.id, this.id)).map((id) => new KelmTreeNode(this.tree, id));
  }
}

// Frontiers ([{peer, counter}], peers as decimal text) to and from the engine's bytes.
function encodeFrontiers(frontiers) {
  return unwrap(raw.encodeFrontiers(JSON.stringify(frontiers.map(({ peer, counter }) => ({ peer: String(peer), counter })))));
}
function decodeFrontiers(bytes) {
  return JSON.parse(unwrap(raw.decodeFrontiers(bytes)));
}

// The engine's diagnostics (a delete past a text's end, input it passes over) on the console
// while on; off (the start) drops them.
function setDebug(on = true) {
  raw.setDebug(on !== false);
}

// The decoded container states of every live document under one budget of bytes (0: none;
// kelm/wasm/memory_budget.hpp): states given back are decoded again on their next use.
const getGlobalMemoryBudget = () => raw.getGlobalMemoryBudget();
const setGlobalMemoryBudget = (bytes) => unwrap(raw.setGlobalMemoryBudget(bytes));
// {budget, documents, stateBytes, documentBytes}.
const globalMemoryStats = () => raw.globalMemoryStats();
// The bytes freed by giving back every document's decoded states.
const reclaimGlobalMemory = () => raw.reclaimGlobalMemory();
// Gives back states, the largest documents first, until the total is within the budget:
// whether it got there.
const tryReclaimGlobalToBudget = () => raw.tryReclaimGlobalToBudget();

// What a blob holds, read without importing it; throws the import's own error on a blob the
// import refuses.
function decodeImportBlobMeta(bytes) {
  const meta = unwrap(raw.decodeImportBlobMeta(bytes));
  return {
    mode: meta.mode,
    partialStartVersionVector: new VersionVector(meta.partialStartVersionVector),
    partialEndVersionVector: new VersionVector(meta.partialEndVersionVector),
    startFrontiers: JSON.parse(meta.startFrontiers),
    changeNum: meta.changeNum,
    startTimestamp: meta.startTimestamp,
    endTimestamp: meta.endTimestamp,
  };
}

// Ephemeral state shared between peers beside a document (a cursor, a user's presence): values
// by key, each stamped with the time it was set; the newer stamp wins, and a value not renewed
// within `timeout` milliseconds is dropped by removeOutdated(). Updates are the JSON text of
// [key, value, deleted, stamp] entries as UTF-8 bytes.
const utf8 = { encode: (text) => new TextEncoder().encode(text), decode: (bytes) => new TextDecoder('utf-8', { fatal: true }).decode(bytes) };
function listeners() {
  const set = new Set();
  return { add: (f) => (set.add(f), () => set.delete(f)), emit: (value) => [...set].forEach((f) => f(value)) };
}

class EphemeralStoreWasm {
  constructor(timeout = 30000, now = () => Date.now()) {
    this.timeout = timeout;
    this.now = now;
    this.states = new Map();
    this.events = listeners();
    this.localUpdates = listeners();
  }
  set(key, value) {
    this.setEntry(key, { value, deleted: false });
  }
  delete(key) {
    this.setEntry(key, { value: null, deleted: true });
  }
  get(key) {
    const entry = this.states.get(key);
    return entry && !entry.deleted ? entry.value : undefined;
  }
  getAllStates() {
    return Object.fromEntries([...this.states].filter(([, e]) => !e.deleted).map(([k, e]) => [k, e.value]));
  }
  keys() {
    return [...this.states].filter(([, e]) => !e.deleted).map(([k]) => k);
  }
  encode(key) {
    return this.encodeKeys([key]);
  }
  encodeAll() {
    return this.encodeKeys([...this.states.keys()]);
  }
  // Takes the entries newer than what is held; answers and reports {added, updated, removed}.
  apply(bytes) {
    let entries;
    try {
      entries = JSON.parse(utf8.decode(bytes));
      if (!Array.isArray(entries) || !entries.every((e) => Array.isArray(e) && e.length === 4 && typeof e[0] === 'string' && typeof e[2] === 'boolean' && typeof e[3] === 'number')) throw new Error();
    } catch {
      throw new Error('Invalid ephemeral store update');
    }
    const change = { by: 'import', added: [], updated: [], removed: [] };
    for (const [key, value, deleted, stamp] of entries) {
      const held = this.states.get(key);
      if (held && held.stamp >= stamp) continue;
      const kind = deleted ? (held && !held.deleted ? 'removed' : null) : held && !held.deleted ? 'updated' : 'added';
      this.states.set(key, { value, deleted, stamp });
      if (kind) change[kind].push(key);
    }
    if (change.added.length + change.updated.length + change.removed.length) this.events.emit(change);
    return change;
  }
  removeOutdated() {
    const limit = this.now() - this.timeout;
    const removed = [...this.states].filter(([, e]) => e.stamp < limit).map(([k]) => k);
    for (const key of removed) this.states.delete(key);
    if (removed.length) this.events.emit({ by: 'timeout', added: [], updated: [], removed });
    return removed;
  }
  // callback({by: "local" | "import" | "timeout", added, updated, removed}).
  subscribe(callback) {
    return this.events.add(callback);
  }
  // callback(bytes) after every local change, to send to the other peers.
  subscribeLocalUpdates(callback) {
    return this.localUpdates.add(callback);
  }
  setEntry(key, { value, deleted }) {
    const held = this.states.get(key);
    // A stamp after the held one even within one millisecond.
    const stamp = Math.max(this.now(), held ? held.stamp + 1 : 0);
    this.states.set(key, { value: value ?? null, deleted, stamp });
    const kind = deleted ? 'removed' : held && !held.deleted ? 'updated' : 'added';
    this.events.emit({ by: 'local', added: kind === 'added' ? [key] : [], updated: kind === 'updated' ? [key] : [], removed: kind === 'removed' ? [key] : [] });
    this.localUpdates.emit(this.encode(key));
  }
  encodeKeys(keys) {
    return utf8.encode(JSON.stringify(keys.filter((k) => this.states.has(k)).map((k) => {
      const e = this.states.get(k);
      return [k, e.value, e.deleted, e.stamp];
    })));
  }
}

// Every peer's own state (presence), by peer id: a peer's newer state (a higher clock) replaces
// its older one; a peer not heard from within `timeout` milliseconds is dropped by
// removeOutdated(). Updates are the JSON text of [peer, state, clock] entries as UTF-8 bytes.
class AwarenessWasm {
  constructor(peer, timeout = 30000, now = () => Date.now()) {
    this.self = String(peer);
    this.timeout = timeout;
    this.now = now;
    this.states = new Map();
  }
  peer() {
    return this.self;
  }
  setLocalState(state) {
    const held = this.states.get(this.self);
    this.states.set(this.self, { state, clock: held ? held.clock + 1 : 1, seen: this.now() });
  }
  getLocalState() {
    return this.states.get(this.self)?.state;
  }
  getAllStates() {
    return Object.fromEntries([...this.states].map(([peer, e]) => [peer, e.state]));
  }
  peers() {
    return [...this.states.keys()];
  }
  get length() {
    return this.states.size;
  }
  isEmpty() {
    return this.states.size === 0;
  }
  encode(peers) {
    return utf8.encode(JSON.stringify(peers.map(String).filter((p) => this.states.has(p)).map((p) => [p, this.states.get(p).state, this.states.get(p).clock])));
  }
  encodeAll() {
    return this.encode(this.peers());
  }
  // Answers {updated, added}: the peers whose state changed and the peers first heard of.
  apply(bytes) {
    let entries;
    try {
      entries = JSON.parse(utf8.decode(bytes));
      if (!Array.isArray(entries) || !entries.every((e) => Array.isArray(e) && e.length === 3 && typeof e[0] === 'string' && typeof e[2] === 'number')) throw new Error();
    } catch {
      throw new Error('Invalid awareness update');
    }
    const out = { updated: [], added: [] };
    for (const [peer, state, clock] of entries) {
      const held = this.states.get(peer);
      if (held && held.clock >= clock) continue;
      this.states.set(peer, { state, clock, seen: this.now() });
      out[held ? 'updated' : 'added'].push(peer);
    }
    return out;
  }
  // Drops the other peers not heard from within the timeout; answers them.
  removeOutdated() {
    const limit = this.now() - this.timeout;
    const removed = [...this.states].filter(([p, e]) => p !== this.self && e.seen < limit).map(([p]) => p);
    for (const peer of removed) this.states.delete(peer);
    return removed;
  }
}

// Whether the text names a container ("cid:root-name:Map", "cid:3@7:List", ...).
function isValidContainerId(text) {
  return typeof text === 'string' && raw.RawKelmDoc.isValidContainerId(text);
}

class KelmDoc {
  constructor() {
    this.raw = new raw.RawKelmDoc();
  }
  import(bytes) {
    return unwrap(this.raw.importBlob(bytes));
  }
  // {mode: "update", from: VersionVector} (or {mode: "snapshot"}).
  export(options) {
    if (options.mode === 'update') return unwrap(this.raw.exportUpdates(options.from ? options.from.bytes : null));
    if (options.mode === 'snapshot') return unwrap(this.raw.exportSnapshot());
    throw new Error('Unknown export mode: ' + options.mode);
  }
  commit(options) {
    this.raw.commit((options && options.origin) || '');
  }
  version() {
    return new VersionVector(this.raw.version());
  }
  getShallowValue() {
    return JSON.parse(unwrap(this.raw.shallowValueJson()));
  }
  toJSON() {
    return JSON.parse(unwrap(this.raw.deepValueJson()));
  }
  deleteRootContainer(id) {
    unwrap(this.raw.deleteRootContainer(id));
  }
  subscribeLocalUpdates(callback) {
    const key = this.raw.subscribeLocalUpdates(callback);
    return () => this.raw.unsubscribe(key);
  }
  getMap(name) {
    return new KelmMap(this, unwrap(raw.RawKelmDoc.rootId(name, 'map')));
  }
  getList(name) {
    return new KelmList(this, unwrap(raw.RawKelmDoc.rootId(name, 'list')));
  }
  getText(name) {
    return new KelmText(this, unwrap(raw.RawKelmDoc.rootId(name, 'text')));
  }
  getCounter(name) {
    return new KelmCounter(this, unwrap(raw.RawKelmDoc.rootId(name, 'counter')));
  }
  getMovableList(name) {
    return new KelmMovableList(this, unwrap(raw.RawKelmDoc.rootId(name, 'movableList')));
  }
  getTree(name) {
    return new KelmTree(this, unwrap(raw.RawKelmDoc.rootId(name, 'tree')));
  }
  // The root containers with their identifiers, maps by key (kelm/doc/deep_value_with_ids.hpp
  // describes the form).
  getDeepValueWithIds() {
    return JSON.parse(unwrap(this.raw.deepValueWithIdsJson()));
  }
  // callback({changeMeta: {peer, counter, timestamp, message, length, lamport}, origin,
  // modifier}) before each local change is committed; modifier.setMessage(text) and
  // modifier.setTimestamp(seconds) change it. A throw of the callback is reported after the
  // commit, never through the engine.
  subscribePreCommit(callback) {
    const key = this.raw.subscribePreCommit((notice) => {
      try {
        callback(notice);
      } catch (error) {
        setTimeout(() => {
          throw error;
        });
      } finally {
        notice.modifier.delete();
      }
    });
    return () => this.raw.unsubscribe(key);
  }
  // callback({by: "local" | "import" | "checkout", origin}) after every change of the state.
  subscribe(callback) {
    const key = this.raw.subscribeEvents(callback);
    return () => this.raw.unsubscribe(key);
  }
  // {pos, deleted}: where the cursor stands now; for an element deleted since, where it stood.
  // Commits pending edits first.
  getCursorPos(cursor) {
    return unwrap(this.raw.cursorPos(cursor.bytes));
  }
  // Edits of container handles go into one pending transaction until commit.
  editContainer(id) {
    return childHandle(this, id);
  }
  free() {
    this.raw.delete();
  }
}

// Takes back the document's own local commits whose origin begins with none of
// `excludeOriginPrefixes`. `onPush(isUndo)` may return {value}: the value kept with the step,
// handed to `onPop(isUndo, value)` when the step is taken and shown by topUndoValue().
class UndoManager {
  constructor(doc, options = {}) {
    const values = new Map();
    let nextKey = 1;
    this.values = values;
    this.raw = new raw.RawUndoManager(
      doc.raw,
      options.maxUndoSteps ?? 100,
      options.mergeInterval ?? 0,
      options.excludeOriginPrefixes ?? [],
      (isUndo) => {
        const key = nextKey++;
        values.set(key, options.onPush ? options.onPush(isUndo)?.value : undefined);
        return key;
      },
      (isUndo, key) => {
        const value = values.get(key);
        values.delete(key);
        if (options.onPop) options.onPop(isUndo, value);
      },
    );
  }
  undo() {
    return unwrap(this.raw.undo());
  }
  redo() {
    return unwrap(this.raw.redo());
  }
  canUndo() {
    return this.raw.canUndo();
  }
  canRedo() {
    return this.raw.canRedo();
  }
  // The next local commit begins a step of its own, however soon after the newest it comes.
  closeStep() {
    this.raw.closeStep();
  }
  topUndoValue() {
    const key = this.raw.topUndoKey();
    return key === null ? undefined : this.values.get(key);
  }
  free() {
    this.raw.delete();
  }
}

return {
  KelmDoc, KelmList, KelmMap, KelmText, KelmCounter, KelmMovableList, KelmTree, KelmTreeNode, UndoManager, VersionVector, Cursor,
  EphemeralStoreWasm, AwarenessWasm, isValidContainerId, encodeFrontiers, decodeFrontiers, decodeImportBlobMeta, setDebug, KELM_VERSION: () => raw.KELM_VERSION(),
  getGlobalMemoryBudget, setGlobalMemoryBudget, globalMemoryStats, reclaimGlobalMemory, tryReclaimGlobalToBudget,
};
}

module.exports = { createKelmApi };
if (typeof window === 'undefined') Object.assign(module.exports, createKelmApi(require('./kelm_wasm_bg.js')));
