// The best of N snapshot loads and reads of one trace, for Kelm's WebAssembly text modules and
// ywasm, each in this process (run one module per process to keep their heaps apart):
//   node load_read_best.cjs TRACE per-patch|one-commit N ywasm|KELM_BENCH_WASM_JS...
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const [file, mode, reps, ...modules] = process.argv.slice(2);
let raw = fs.readFileSync(file);
if (raw[0] === 0x1f && raw[1] === 0x8b) raw = zlib.gunzipSync(raw);
const patches = JSON.parse(raw.toString('utf8')).txns.flatMap((t) => t.patches);

function best(loadRead) {
  let ms = Infinity;
  for (let i = 0; i < Number(reps); ++i) {
    const t0 = process.hrtime.bigint();
    loadRead();
    ms = Math.min(ms, Number(process.hrtime.bigint() - t0) / 1e6);
  }
  return ms;
}

function ywasm() {
  const Y = require('ywasm');
  const doc = new Y.YDoc({});
  const text = doc.getText('text');
  const apply = (list) => {
    const txn = doc.beginTransaction(undefined);
    for (const [pos, del, ins] of list) {
      if (del) text.delete(pos, del, txn);
      if (ins) text.insert(pos, ins, undefined, txn);
    }
    txn.commit();
    txn.free();
  };
  if (mode === 'one-commit') apply(patches);
  else for (const p of patches) apply([p]);
  const snapshot = Y.encodeStateAsUpdate(doc);
  const expected = text.toString(undefined);
  return best(() => {
    const loaded = new Y.YDoc({});
    Y.applyUpdate(loaded, snapshot, undefined);
    if (loaded.getText('text').toString(undefined) !== expected) throw new Error('ywasm read another text');
  });
}

function kelm(modulePath) {
  const { BenchDoc } = require(path.resolve(modulePath));
  const doc = new BenchDoc();
  for (const [pos, del, ins] of patches) {
    if (del) doc.remove(pos, del);
    if (ins) doc.insert(pos, ins);
    if (mode === 'per-patch') doc.commit();
  }
  doc.commit();
  const snapshot = doc.exportSnapshot();
  const expected = doc.text();
  return best(() => {
    const loaded = new BenchDoc();
    if (!loaded.importBlob(snapshot)) throw new Error('snapshot import refused');
    if (loaded.text() !== expected) throw new Error('kelm read another text');
    loaded.delete();
  });
}

for (const m of modules) {
  const ms = m === 'ywasm' ? ywasm() : kelm(m);
  console.log(`${path.basename(file)} ${mode} ${m === 'ywasm' ? 'ywasm' : path.basename(m)}: best load+read ${ms.toFixed(2)} ms`);
}
