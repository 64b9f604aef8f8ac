// The peers' ephemeral state of the engine's web interface: two stores (and two awareness
// records) exchanging their updates, the newer stamp or clock winning, deletions, time-outs on
// a given clock, and refused malformed updates.
// Usage: node --no-experimental-fetch ephemeral_state.cjs KELM_API_CJS
'use strict';
const assert = require('assert');
const path = require('path');

const { EphemeralStoreWasm, AwarenessWasm } = require(path.resolve(process.argv[2]));

try {
  let time = 1000;
  const clock = () => time;
  const a = new EphemeralStoreWasm(5000, clock);
  const b = new EphemeralStoreWasm(5000, clock);
  const seen = [];
  b.subscribe((e) => seen.push(e));
  a.subscribeLocalUpdates((bytes) => b.apply(bytes));
  a.set('cursor:alice', { page: 3, y: 120 });
  a.set('name:alice', 'Алиса');
  assert.deepStrictEqual(b.getAllStates(), { 'cursor:alice': { page: 3, y: 120 }, 'name:alice': 'Алиса' });
  a.set('cursor:alice', { page: 4, y: 10 });
  assert.deepStrictEqual(b.get('cursor:alice'), { page: 4, y: 10 });
  assert.deepStrictEqual(seen.map((e) => [e.by, e.added, e.updated, e.removed]), [
    ['import', ['cursor:alice'], [], []], ['import', ['name:alice'], [], []], ['import', [], ['cursor:alice'], []],
  ]);
  // An older update changes nothing; a deletion travels.
  const old = a.encode('cursor:alice');
  a.set('cursor:alice', { page: 5, y: 0 });
  b.apply(a.encodeAll());
  assert.deepStrictEqual(b.apply(old), { by: 'import', added: [], updated: [], removed: [] });
  assert.deepStrictEqual(b.get('cursor:alice'), { page: 5, y: 0 });
  a.delete('name:alice');
  assert.strictEqual(b.get('name:alice'), undefined);
  assert.deepStrictEqual(b.keys(), ['cursor:alice']);
  // Not renewed within the time-out: dropped.
  time += 6000;
  b.set('cursor:bob', { page: 1, y: 0 });
  assert.deepStrictEqual(b.removeOutdated(), ['cursor:alice', 'name:alice']);
  assert.deepStrictEqual(b.getAllStates(), { 'cursor:bob': { page: 1, y: 0 } });
  // Malformed updates are refused and change nothing.
  for (const bad of [new Uint8Array([0xff]), new TextEncoder().encode('{"a":1}'), new TextEncoder().encode('[["k",1,"no",2]]')])
    assert.throws(() => b.apply(bad), /Invalid ephemeral store update/);
  assert.deepStrictEqual(b.getAllStates(), { 'cursor:bob': { page: 1, y: 0 } });

  // Awareness: each peer's newer state replaces its older one; quiet peers time out, never self.
  const alice = new AwarenessWasm('1', 5000, clock);
  const bob = new AwarenessWasm(2n, 5000, clock);
  alice.setLocalState({ user: 'Alice SM', mode: 'performanceMode' });
  assert.deepStrictEqual(bob.apply(alice.encodeAll()), { updated: [], added: ['1'] });
  const first = alice.encode(['1']);
  alice.setLocalState({ user: 'Alice SM', mode: 'editMode' });
  assert.deepStrictEqual(bob.apply(alice.encode(['1'])), { updated: ['1'], added: [] });
  assert.deepStrictEqual(bob.apply(first), { updated: [], added: [] });
  bob.setLocalState({ user: 'Bob' });
  assert.deepStrictEqual(bob.getAllStates(), { 1: { user: 'Alice SM', mode: 'editMode' }, 2: { user: 'Bob' } });
  assert.deepStrictEqual([bob.peer(), bob.length, bob.isEmpty(), bob.getLocalState()], ['2', 2, false, { user: 'Bob' }]);
  time += 6000;
  assert.deepStrictEqual(bob.removeOutdated(), ['1']);
  assert.deepStrictEqual(bob.peers(), ['2']);
  assert.throws(() => bob.apply(new Uint8Array([1, 2])), /Invalid awareness update/);
  console.log('kelm ephemeral state: ok');
} catch (e) {
  console.error(e && e.stack ? e.stack : e);
  process.exitCode = 1;
}
