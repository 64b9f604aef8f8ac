// The module-wide budget of decoded container states: the live documents listed with their
// bytes, every state given back (and decoded again on use), and the budget reached from the
// largest document first.
// Usage: node --no-experimental-fetch memory_budget.cjs KELM_API_CJS
'use strict';
const assert = require('assert');
const path = require('path');

const api = require(path.resolve(process.argv[2]));
const { KelmDoc } = api;

try {
  const listed = api.globalMemoryStats().documents;
  const big = new KelmDoc();
  for (const name of ['a', 'b', 'c']) big.getText(name).insert(0, name.repeat(5000));
  big.commit();
  const small = new KelmDoc();
  small.getText('t').insert(0, 'cue');
  small.commit();
  const before = api.globalMemoryStats();
  assert.strictEqual(before.documents, listed + 2);
  assert.strictEqual(before.documentBytes.length, before.documents);
  assert.strictEqual(before.stateBytes, before.documentBytes.reduce((a, b) => a + b, 0));
  const [bigBytes, smallBytes] = before.documentBytes.slice(-2);
  assert.ok(bigBytes > smallBytes && smallBytes > 0);

  // No budget by default: nothing to reach.
  assert.strictEqual(api.getGlobalMemoryBudget(), 0);
  assert.strictEqual(api.tryReclaimGlobalToBudget(), true);
  assert.strictEqual(api.globalMemoryStats().stateBytes, before.stateBytes);

  // Over the budget by half the big document: the big one pays, the small one keeps its states.
  api.setGlobalMemoryBudget(before.stateBytes - bigBytes / 2);
  assert.strictEqual(api.getGlobalMemoryBudget(), before.stateBytes - bigBytes / 2);
  assert.strictEqual(api.tryReclaimGlobalToBudget(), true);
  const partly = api.globalMemoryStats();
  assert.ok(partly.stateBytes <= partly.budget);
  assert.strictEqual(partly.documentBytes.at(-1), smallBytes);
  assert.throws(() => api.setGlobalMemoryBudget(-1), /Invalid memory budget/);

  // Everything given back: the bytes freed, and the documents read and edit as before.
  const freed = api.reclaimGlobalMemory();
  assert.strictEqual(freed, partly.stateBytes - api.globalMemoryStats().stateBytes);
  assert.ok(api.globalMemoryStats().documentBytes.at(-1) < smallBytes);
  assert.strictEqual(big.getText('b').toString(), 'b'.repeat(5000));
  small.getText('t').insert(3, ' 1');
  small.commit();
  assert.strictEqual(small.getText('t').toString(), 'cue 1');

  // A freed document leaves the list.
  big.free();
  assert.strictEqual(api.globalMemoryStats().documents, listed + 1);
  api.setGlobalMemoryBudget(0);
  console.log('kelm wasm memory budget: ok');
} catch (e) {
  console.error(e && e.stack ? e.stack : e);
  process.exitCode = 1;
}
