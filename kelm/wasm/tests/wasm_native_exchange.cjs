// The WebAssembly engine against the native one (kelmtool): snapshots and updates made by either
// import into the other with equal values; version vectors and the replica operations; text,
// counter, movable-list and tree containers edited here and read back by the native engine;
// frontiers to and from the engine's bytes; what a blob of either holds, read without importing it;
// cursors made by either, resolved alike by both after concurrent edits and deletions.
// Usage: node --no-experimental-fetch wasm_native_exchange.cjs KELM_API_CJS KELMTOOL
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');

const [apiPath, kelmtool] = process.argv.slice(2);
const { KelmDoc, VersionVector, Cursor, isValidContainerId, encodeFrontiers, decodeFrontiers, decodeImportBlobMeta, setDebug, KELM_VERSION } = require(path.resolve(apiPath));
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'kelm-wasm-'));
const file = (name) => path.join(tmp, name);
const native = (...args) => execFileSync(kelmtool, args, { encoding: 'utf8' });
const nativeValue = (...blobs) => JSON.parse(native('import', ...blobs));

try {
  // Native to WebAssembly: a snapshot and the same history as updates.
  const show = {
    cues: [{ label: 'LX 1', pre: 0.5, tags: ['a', 'b'] }, { label: 'SQ 2' }],
    notes: 'Act one, scene two',
    settings: { fps: 30, name: 'Hamlet' },
    standbys: 2,
  };
  fs.writeFileSync(file('show.json'), JSON.stringify(show));
  native('snapshot', file('show.json'), file('show.kelm'));
  native('export', '--mode', 'updates', file('show.kelm'), file('updates.kelm'));
  const expected = nativeValue(file('show.kelm'));
  for (const name of ['show.kelm', 'updates.kelm']) {
    const doc = new KelmDoc();
    doc.import(new Uint8Array(fs.readFileSync(file(name))));
    assert.deepStrictEqual(doc.toJSON(), expected, name);
  }

  // WebAssembly to native: edits on top of the native snapshot, as a snapshot and as updates.
  const doc = new KelmDoc();
  doc.import(new Uint8Array(fs.readFileSync(file('show.kelm'))));
  const before = doc.version();
  const local = [];
  const unsubscribe = doc.subscribeLocalUpdates((update) => local.push(update));
  doc.getMap('settings').set('fps', 25);
  doc.getMap('settings').set('venue', { name: 'Globe', seats: 1500 });
  doc.commit({ origin: 'exclude-undo:settings:fps' });
  unsubscribe();
  doc.getMap('settings').set('after', true);
  doc.commit();
  assert.strictEqual(local.length, 1, 'one local update per commit while subscribed');
  fs.writeFileSync(file('wasm-snapshot.kelm'), doc.export({ mode: 'snapshot' }));
  fs.writeFileSync(file('wasm-updates.kelm'), doc.export({ mode: 'update', from: before }));
  fs.writeFileSync(file('wasm-local.kelm'), local[0]);
  assert.deepStrictEqual(nativeValue(file('wasm-snapshot.kelm')), doc.toJSON());
  assert.deepStrictEqual(nativeValue(file('show.kelm'), file('wasm-updates.kelm')), doc.toJSON());
  const partly = nativeValue(file('show.kelm'), file('wasm-local.kelm'));
  assert.deepStrictEqual(partly.settings, { fps: 25, name: 'Hamlet', venue: { name: 'Globe', seats: 1500 } });
  // The native diff of the two versions is exactly what the window exported.
  native('diff-updates', file('show.kelm'), file('wasm-snapshot.kelm'), file('native-diff.kelm'));
  const fromNative = new KelmDoc();
  fromNative.import(new Uint8Array(fs.readFileSync(file('show.kelm'))));
  fromNative.import(new Uint8Array(fs.readFileSync(file('native-diff.kelm'))));
  assert.deepStrictEqual(fromNative.toJSON(), doc.toJSON());

  // Nothing new: an empty answer.
  assert.strictEqual(doc.export({ mode: 'update', from: doc.version() }).length, 0);

  // Version vectors: the engine's bytes, comparison, and refusal of malformed bytes.
  const vv = doc.version();
  assert.deepStrictEqual(VersionVector.decode(vv.encode()).encode(), vv.encode());
  assert.strictEqual(before.compare(vv) < 0, true);
  assert.strictEqual(vv.compare(before) > 0, true);
  assert.strictEqual(vv.compare(VersionVector.decode(vv.encode())), 0);
  const other = new KelmDoc();
  other.getMap('m').set('k', 1);
  other.commit();
  assert.strictEqual(other.version().compare(vv), undefined, 'concurrent versions');
  assert.throws(() => VersionVector.decode(new Uint8Array([5])));
  assert.throws(() => VersionVector.decode(new Uint8Array([...vv.encode(), 0])));
  assert.deepStrictEqual(VersionVector.decode(new Uint8Array([1, 7, 10])).encode(), new Uint8Array([1, 7, 10]));

  // Bad blobs throw with the engine's text and change nothing.
  const value = doc.toJSON();
  assert.throws(() => doc.import(new Uint8Array([1, 2, 3])), /Invalid import data/);
  const flipped = new Uint8Array(fs.readFileSync(file('wasm-snapshot.kelm')));
  flipped[flipped.length - 1] ^= 1;
  assert.throws(() => doc.import(flipped), /Checksum mismatch/);
  assert.deepStrictEqual(doc.toJSON(), value);

  // The shallow value names the root containers; a deleted root is cleared and hidden.
  const shallow = doc.getShallowValue();
  assert.strictEqual(shallow.cues, 'cid:root-cues:List');
  assert.strictEqual(shallow.settings, 'cid:root-settings:Map');
  doc.deleteRootContainer('cid:root-settings:Map');
  doc.commit();
  assert.strictEqual('settings' in doc.toJSON(), false);
  assert.strictEqual('settings' in doc.getShallowValue(), false);
  assert.deepStrictEqual(nativeValue(file('show.kelm'), file('wasm-updates.kelm')).settings.fps, 25);
  fs.writeFileSync(file('cleared.kelm'), doc.export({ mode: 'snapshot' }));
  assert.deepStrictEqual(nativeValue(file('cleared.kelm')).settings, {});
  assert.throws(() => doc.deleteRootContainer('not a container'));

  // Text, counter and movable list: edited here, merged with a concurrent peer, read natively.
  const a = new KelmDoc();
  const notes = a.getText('notes');
  notes.insert(0, 'Свет на сцене');
  notes.insert(4, ' 灯光');
  a.getCounter('gos').increment(3);
  const order = a.getMovableList('order');
  ['LX 1', 'SQ 2', 'LX 3'].forEach((cue, i) => order.insert(i, cue));
  a.commit();
  const b = new KelmDoc();
  b.import(a.export({ mode: 'snapshot' }));
  b.getText('notes').delete(0, 5);
  b.getCounter('gos').decrement(1);
  b.getMovableList('order').move(2, 0);
  b.commit();
  notes.insert(notes.length, '!');
  a.getCounter('gos').increment(2);
  order.set(1, 'SQ 2A');
  a.commit();
  a.import(b.export({ mode: 'update', from: a.version() }));
  b.import(a.export({ mode: 'update', from: b.version() }));
  const merged = { notes: '灯光 на сцене!', gos: 4, order: ['LX 3', 'LX 1', 'SQ 2A'] };
  for (const peer of [a, b]) {
    assert.deepStrictEqual(peer.toJSON(), merged);
    assert.strictEqual(peer.getText('notes').toString(), merged.notes);
    assert.strictEqual(peer.getText('notes').length, [...merged.notes].length);
    assert.strictEqual(peer.getCounter('gos').value, 4);
    assert.deepStrictEqual(peer.getMovableList('order').toArray(), merged.order);
  }
  fs.writeFileSync(file('kinds.kelm'), a.export({ mode: 'snapshot' }));
  assert.deepStrictEqual(nativeValue(file('kinds.kelm')), merged);
  // Each handle edits its own kind only; positions past the end are refused with the engine's text.
  assert.strictEqual(a.editContainer('cid:root-notes:Text').toString(), merged.notes);
  assert.strictEqual(a.raw.textInsert('cid:root-gos:Counter', 0, 'x').ok, false);
  assert.throws(() => notes.insert(100, 'x'), /Index out of bound|out of bound/i);
  assert.throws(() => order.move(0, 9));
  // A tree: nodes created, moved and deleted, with data; a peer sees the same structure.
  const t = new KelmDoc();
  const tree = t.getTree('acts');
  const act1 = tree.createNode();
  const act2 = tree.createNode();
  const scene = act1.createNode();
  scene.data.set('title', 'Сцена 1');
  act2.data.set('title', 'Act 2');
  scene.move(act2);
  const stray = tree.createNode(undefined, 0);
  tree.delete(stray);
  t.commit();
  assert.deepStrictEqual(tree.roots().map((n) => n.id), [act1.id, act2.id]);
  assert.deepStrictEqual(act2.children().map((n) => n.id), [scene.id]);
  assert.strictEqual(scene.parent().id, act2.id);
  assert.strictEqual(act1.parent(), undefined);
  assert.strictEqual(stray.parent(), null);
  const u = new KelmDoc();
  u.import(t.export({ mode: 'snapshot' }));
  assert.deepStrictEqual(u.toJSON(), t.toJSON());
  assert.strictEqual(u.getTree('acts').getNodeByID(scene.id).data.get('title'), 'Сцена 1');
  fs.writeFileSync(file('tree.kelm'), t.export({ mode: 'snapshot' }));
  assert.deepStrictEqual(nativeValue(file('tree.kelm')), t.toJSON());
  assert.throws(() => tree.move(act2, scene), /cycle|Cycle/);

  assert.match(KELM_VERSION(), /^\d+\.\d+\.\d+$/);
  assert.strictEqual(KELM_VERSION(), JSON.parse(fs.readFileSync(path.join(__dirname, '../../../ui/package.json'), 'utf8')).version);

  // Before a commit: the change's header, and a modifier whose timestamp the change takes (the
  // next change cannot stamp itself earlier than the one it follows).
  const c = new KelmDoc();
  const notices = [];
  const stop = c.subscribePreCommit(({ changeMeta, origin, modifier }) => {
    notices.push({ ...changeMeta, origin });
    if (notices.length === 1) {
      modifier.setTimestamp(4000000000);
      modifier.setMessage('checked');
    }
  });
  c.getText('t').insert(0, 'abc');
  c.commit({ origin: 'typing' });
  c.getText('t').insert(3, 'd');
  c.commit();
  stop();
  c.getText('t').insert(4, 'e');
  c.commit();
  assert.strictEqual(notices.length, 2);
  assert.deepStrictEqual([notices[0].counter, notices[0].length, notices[0].origin, notices[1].counter, notices[1].length], [0, 3, 'typing', 3, 1]);
  assert.ok(notices[1].timestamp >= 4000000000, `the next change follows the modified stamp (${notices[1].timestamp})`);

  // Frontiers: the engine's bytes back to the same heads, peers beyond 2^53 included.
  const heads = [{ peer: '18446744073709551615', counter: 4 }, { peer: '7', counter: 0 }];
  assert.deepStrictEqual(decodeFrontiers(encodeFrontiers(heads)), [...heads].reverse());
  assert.deepStrictEqual(decodeFrontiers(encodeFrontiers([])), []);
  assert.throws(() => decodeFrontiers(new Uint8Array([9, 9])), /Decode Frontiers error/);
  assert.throws(() => encodeFrontiers([{ peer: 'x', counter: 1 }]), /Invalid peer id/);

  // What a blob holds, read without importing it: the native snapshot, and updates made here
  // whose changes were stamped before their commit.
  const nativeSnapshot = new Uint8Array(fs.readFileSync(file('show.kelm')));
  const nativeMeta = decodeImportBlobMeta(nativeSnapshot);
  const fromSnapshot = new KelmDoc();
  fromSnapshot.import(nativeSnapshot);
  assert.strictEqual(nativeMeta.mode, 'snapshot');
  assert.strictEqual(nativeMeta.partialEndVersionVector.compare(fromSnapshot.version()), 0);
  assert.deepStrictEqual(nativeMeta.startFrontiers, []);
  assert.ok(nativeMeta.changeNum >= 1 && nativeMeta.startTimestamp <= nativeMeta.endTimestamp);
  const stamped = new KelmDoc();
  // Far apart: changes closer than the merge interval join the one before.
  const stamps = [100000, 200000, 300000];
  let stampedPeer;
  stamped.subscribePreCommit(({ changeMeta, modifier }) => {
    stampedPeer = changeMeta.peer;
    modifier.setTimestamp(stamps.shift());
  });
  stamped.getText('t').insert(0, 'abc');
  stamped.commit();
  const afterFirst = stamped.version();
  stamped.getText('t').insert(3, 'd');
  stamped.commit();
  stamped.getText('t').insert(4, 'ef');
  stamped.commit();
  const tail = decodeImportBlobMeta(stamped.export({ mode: 'update', from: afterFirst }));
  assert.deepStrictEqual([tail.mode, tail.changeNum, tail.startTimestamp, tail.endTimestamp], ['updates', 2, 200000, 300000]);
  assert.deepStrictEqual(tail.startFrontiers, [{ peer: stampedPeer, counter: 2 }]);
  assert.strictEqual(tail.partialStartVersionVector.compare(afterFirst), 0);
  assert.strictEqual(tail.partialEndVersionVector.compare(stamped.version()), 0);
  const whole = decodeImportBlobMeta(stamped.export({ mode: 'snapshot' }));
  assert.deepStrictEqual([whole.mode, whole.changeNum, whole.startTimestamp, whole.endTimestamp, whole.startFrontiers], ['snapshot', 3, 100000, 300000, []]);
  assert.throws(() => decodeImportBlobMeta(new Uint8Array([1, 2, 3])), /Invalid import data/);
  assert.throws(() => decodeImportBlobMeta(flipped), /Checksum mismatch/);

  // The engine's diagnostics reach the console only while debug output is on.
  const said = [];
  const consoleError = console.error;
  console.error = (text) => said.push(text);
  try {
    const d = new KelmDoc();
    d.getText('t').insert(0, 'abcd');
    assert.throws(() => d.getText('t').delete(3, 5));
    setDebug(true);
    assert.throws(() => d.getText('t').delete(3, 5));
    setDebug(false);
    assert.throws(() => d.getText('t').delete(2, 9));
  } finally {
    console.error = consoleError;
  }
  assert.deepStrictEqual(said, ['kelm_internal::handler: pos=3 len=5 len=4']);

  // Cursors: native-made ones resolve here as natively after edits made here, also once their
  // element is gone; one made here resolves natively.
  fs.writeFileSync(file('cursor.json'), JSON.stringify({ notes: 'abcdef', cues: [1, 2, 3, 4] }));
  native('snapshot', file('cursor.json'), file('cursor.kelm'));
  const hex = (bytes) => Buffer.from(bytes).toString('hex');
  const nativeCursor = (...args) => Cursor.decode(Buffer.from(native('cursor', file('cursor.kelm'), ...args).trim(), 'hex'));
  const onD = nativeCursor('cid:root-notes:Text', '3', 'before');
  const afterC = nativeCursor('cid:root-notes:Text', '3', 'after');
  const onThird = nativeCursor('cid:root-cues:List', '2', 'before');
  const atEnd = nativeCursor('cid:root-cues:List', '1', 'end');
  assert.deepStrictEqual([onD.containerId(), onD.side(), afterC.side(), onThird.containerId(), atEnd.side()],
    ['cid:root-notes:Text', 'before', 'after', 'cid:root-cues:List', 'end']);
  const edited = new KelmDoc();
  edited.import(new Uint8Array(fs.readFileSync(file('cursor.kelm'))));
  const start = edited.version();
  const rawOf = (cursor) => hex(cursor.encode());
  const nativePos = (cursor) => JSON.parse(native('cursor-pos', rawOf(cursor), file('cursor.kelm'), file('cursor-edits.kelm')));
  const both = (cursor) => {
    fs.writeFileSync(file('cursor-edits.kelm'), edited.export({ mode: 'update', from: start }));
    const here = edited.getCursorPos(cursor);
    assert.deepStrictEqual(nativePos(cursor), here);
    return here;
  };
  edited.getText('notes').insert(0, 'XY');
  edited.getList('cues').insert(0, 0);
  edited.commit();
  assert.deepStrictEqual([onD, afterC, onThird, atEnd].map(both), [
    { pos: 5, deleted: false }, { pos: 5, deleted: false }, { pos: 3, deleted: false }, { pos: 5, deleted: false }]);
  const made = edited.getText('notes').getCursor(6, 'after');  // after the "d"
  edited.getText('notes').delete(3, 3);  // "bcd" of "XYabcdef"
  edited.getList('cues').delete(2, 2);  // the elements 2 and 3
  assert.deepStrictEqual([onD, afterC, onThird, made].map(both), [
    { pos: 3, deleted: true }, { pos: 3, deleted: true }, { pos: 2, deleted: true }, { pos: 3, deleted: true }]);
  assert.strictEqual(edited.getText('notes').toString(), 'XYaef');
  // A movable list's cursor follows its element through a move; made here, resolved natively.
  const ordered = edited.getMovableList('order');
  ['LX 1', 'SQ 2', 'LX 3'].forEach((cue, i) => ordered.insert(i, cue));
  const onSq = ordered.getCursor(1);
  ordered.move(1, 2);
  fs.writeFileSync(file('cursor-edits.kelm'), edited.export({ mode: 'update', from: start }));
  assert.deepStrictEqual(nativePos(onSq), { pos: 2, deleted: false });
  assert.deepStrictEqual(edited.getCursorPos(Cursor.decode(onSq.encode())), { pos: 2, deleted: false });
  assert.throws(() => Cursor.decode(new Uint8Array([1, 7])), /Decode cursor failed/);
  assert.throws(() => edited.getMap('m').getCursor(0), /text, list or movable list/);
  assert.throws(() => edited.getText('notes').getCursor(9), /Out of bound|OutOfBound|out of bound/i);
  assert.throws(() => edited.getText('notes').getCursor(0, 'middle'), /Invalid cursor side/);

  assert.deepStrictEqual(['cid:root-notes:Text', 'cid:3@7:MovableList', 'cid:root-x:Nope', 'notes'].map(isValidContainerId), [true, true, false, false]);
  console.log('kelm wasm and native exchange: ok');
} catch (e) {
  // The module's own handler would print its whole one-line source with the error.
  console.error(e && e.stack ? e.stack : e);
  process.exitCode = 1;
} finally {
  fs.rmSync(tmp, { recursive: true, force: true });
}
