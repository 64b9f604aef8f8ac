// The engine's document interface as the window replicas use it. Loading this file loads the
// module synchronously (kelm_wasm_bg.js beside it: one file, compiled at once).
'use strict';
const raw = require('./kelm_wasm_bg.js');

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

class KelmMap {
  constructor(doc, name) {
    this.doc = doc;
    this.name = name;
  }
  set(key, value) {
    unwrap(this.doc.raw.mapSet(this.name, key, JSON.stringify(value)));
  }
}

class KelmList {
  constructor(doc, name) {
    this.doc = doc;
    this.name = name;
  }
  insert(index, value) {
    unwrap(this.doc.raw.listInsert(this.name, index, JSON.stringify(value)));
  }
  delete(index, length) {
    unwrap(this.doc.raw.listDelete(this.name, index, length));
  }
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
    return new KelmMap(this, name);
  }
  getList(name) {
    return new KelmList(this, name);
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
  topUndoValue() {
    const key = this.raw.topUndoKey();
    return key === null ? undefined : this.values.get(key);
  }
  free() {
    this.raw.delete();
  }
}

module.exports = { KelmDoc, KelmList, KelmMap, UndoManager, VersionVector };
