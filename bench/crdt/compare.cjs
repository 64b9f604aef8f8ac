// Kelm (native and WebAssembly) side by side with Yjs, ywasm and Automerge on editing traces:
// each peer replays the trace in a process of its own (once with one commit per patch, once with
// the whole trace in one commit), then encodes its updates and snapshot and loads the snapshot
// back and reads the text. Prints one table. A TRACE is a trace of the shared editing traces, or
// the three-author concurrent trace that three_authors_trace.cjs writes.
//
//   node --no-experimental-fetch compare.cjs [--smoke] [--native KELM_CRDT_NATIVE]
//        [--kelm-wasm KELM_BENCH_WASM_JS] [--limit N] [--native-only]
//        [--bound-against SEQUENTIAL_TRACE --max-ratio R] [--peers yjs,ywasm,...] TRACE...
// --smoke: a short run for CI; peers whose packages are not installed are left out.
// --peers: only these of yjs, ywasm and automerge (Automerge takes minutes on the concurrent trace).
// --native-only: native Kelm alone.
// --bound-against: native Kelm also replays LIMIT patches of SEQUENTIAL_TRACE in each mode, and
// the run fails when a trace's replay costs more than R times as much per patch (a concurrent
// trace whose imports grow with the history shows here as a ratio in the thousands).
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { execFileSync } = require('child_process');

const MODES = ['per-patch', 'one-commit'];

function readTrace(file, limit) {
  let raw = fs.readFileSync(file);
  if (raw[0] === 0x1f && raw[1] === 0x8b) raw = zlib.gunzipSync(raw);
  const trace = JSON.parse(raw.toString('utf8'));
  // Parents default to the transaction before; a trace whose parents say otherwise is replayed
  // by one replica per author (and always whole).
  const txns = trace.txns.map((t, i) => ({ agent: t.agent || 0, parents: t.parents || (i ? [i - 1] : []), patches: t.patches }));
  const concurrent = trace.kind === 'concurrent' ||
    txns.some((t, i) => !(i === 0 ? t.parents.length === 0 : t.parents.length === 1 && t.parents[0] === i - 1));
  const patches = [];
  for (const txn of txns) for (const p of txn.patches) patches.push(p);
  const n = concurrent ? patches.length : Math.min(limit || patches.length, patches.length);
  return { start: trace.startContent || '', end: trace.endContent, patches: patches.slice(0, n), complete: n === patches.length,
    concurrent, txns };
}

// Each peer: open a document, apply one patch, commit, encode, load and read.
const PEERS = {
  yjs: () => {
    const Y = require('yjs');
    return {
      open() {
        const doc = new Y.Doc();
        return { doc, text: doc.getText('text') };
      },
      edit(d, fn) { d.doc.transact(fn); },
      patch(d, [pos, del, ins]) {
        if (del) d.text.delete(pos, del);
        if (ins) d.text.insert(pos, ins);
      },
      text: (d) => d.text.toString(),
      version: (d) => Y.encodeStateVector(d.doc),
      since: (d, v) => Y.encodeStateAsUpdate(d.doc, v),
      apply: (d, bytes) => Y.applyUpdate(d.doc, bytes),
      updates: (d) => Y.encodeStateAsUpdate(d.doc),
      snapshot: (d) => Y.encodeStateAsUpdate(d.doc),
      loadRead(bytes) {
        const doc = new Y.Doc();
        Y.applyUpdate(doc, bytes);
        return doc.getText('text').toString();
      },
    };
  },
  ywasm: () => {
    const Y = require('ywasm');
    let txn = null;
    return {
      open() {
        const doc = new Y.YDoc({});
        return { doc, text: doc.getText('text') };
      },
      edit(d, fn) {
        txn = d.doc.beginTransaction(undefined);
        fn();
        txn.commit();
        txn.free();
        txn = null;
      },
      patch(d, [pos, del, ins]) {
        if (del) d.text.delete(pos, del, txn);
        if (ins) d.text.insert(pos, ins, undefined, txn);
      },
      text: (d) => d.text.toString(undefined),
      version: (d) => Y.encodeStateVector(d.doc),
      since: (d, v) => Y.encodeStateAsUpdate(d.doc, v),
      apply: (d, bytes) => Y.applyUpdate(d.doc, bytes, undefined),
      updates: (d) => Y.encodeStateAsUpdate(d.doc),
      snapshot: (d) => Y.encodeStateAsUpdate(d.doc),
      loadRead(bytes) {
        const doc = new Y.YDoc({});
        Y.applyUpdate(doc, bytes, undefined);
        return doc.getText('text').toString(undefined);
      },
    };
  },
  automerge: () => {
    const A = require('@automerge/automerge');
    let pending = null;
    // Replicas of one document start from one saved base, each with its own actor.
    const base = A.save(A.from({ text: '' }));
    return {
      open: (replica) => ({ doc: replica === undefined ? A.from({ text: '' })
        : A.load(base, { actor: (replica + 1).toString(16).padStart(32, '0') }) }),
      edit(d, fn) {
        pending = [];
        fn();
        const splices = pending;
        d.doc = A.change(d.doc, (x) => {
          for (const [pos, del, ins] of splices) A.splice(x, ['text'], pos, del, ins);
        });
      },
      patch(d, p) { pending.push(p); },
      text: (d) => d.doc.text,
      version: (d) => A.getHeads(d.doc),
      since: (d, heads) => A.getChangesSince(d.doc, heads),
      apply(d, changes) { [d.doc] = A.applyChanges(d.doc, changes); },
      updates: (d) => concat(A.getAllChanges(d.doc)),
      snapshot: (d) => A.save(d.doc),
      loadRead: (bytes) => A.load(bytes).text,
    };
  },
  'kelm-wasm': (modulePath) => {
    const { BenchDoc } = require(path.resolve(modulePath));
    return {
      open: (replica) => ({ doc: replica === undefined ? new BenchDoc() : new BenchDoc(replica + 10) }),
      edit(d, fn) {
        fn();
        d.doc.commit();
      },
      patch(d, [pos, del, ins]) {
        if (del && !d.doc.remove(pos, del)) throw new Error('delete refused');
        if (ins && !d.doc.insert(pos, ins)) throw new Error('insert refused');
      },
      text: (d) => d.doc.text(),
      version: (d) => d.doc.version(),
      since: (d, v) => d.doc.exportUpdatesSince(v),
      apply(d, bytes) {
        if (!d.doc.importBlob(bytes)) throw new Error('update import refused');
      },
      updates: (d) => d.doc.exportUpdates(),
      snapshot: (d) => d.doc.exportSnapshot(),
      loadRead(bytes) {
        const doc = new BenchDoc();
        if (!doc.importBlob(bytes)) throw new Error('snapshot import refused');
        return doc.text();
      },
    };
  },
};

function concat(chunks) {
  const out = new Uint8Array(chunks.reduce((n, c) => n + c.length, 0));
  let at = 0;
  for (const c of chunks) {
    out.set(c, at);
    at += c.length;
  }
  return out;
}

function editAll(peer, d, patches, mode) {
  if (mode === 'per-patch') {
    for (const p of patches) peer.edit(d, () => peer.patch(d, p));
  } else if (patches.length) {
    peer.edit(d, () => {
      for (const p of patches) peer.patch(d, p);
    });
  }
}

// A concurrent trace: one replica per author. Before a transaction its author applies the
// transactions of its parents' history it lacks, each as the update its author encoded after
// it; per-patch commits each patch, one-commit each transaction. Then the first replica takes
// everything of the others and stands for the merged document.
function replayConcurrent(peer, trace, mode) {
  const replicas = new Map();
  const blobs = [];
  trace.txns.forEach((t, i) => {
    let r = replicas.get(t.agent);
    if (!r) {
      r = { d: peer.open(replicas.size), seen: new Uint8Array(trace.txns.length) };
      replicas.set(t.agent, r);
    }
    const missing = [];
    const stack = [...t.parents];
    while (stack.length) {
      const x = stack.pop();
      if (r.seen[x]) continue;
      r.seen[x] = 1;
      missing.push(x);
      stack.push(...trace.txns[x].parents);
    }
    missing.sort((a, b) => a - b);
    for (const x of missing) peer.apply(r.d, blobs[x]);
    const before = peer.version(r.d);
    editAll(peer, r.d, t.patches, mode);
    r.seen[i] = 1;
    blobs[i] = peer.since(r.d, before);
  });
  const [first, ...others] = [...replicas.values()].map((r) => r.d);
  for (const o of others) peer.apply(first, peer.since(o, peer.version(peer.open(replicas.size))));
  return first;
}

// CPU seconds the calling thread has run (user and system), or null where /proc cannot tell. On
// a machine shared with other work a replay's wall time also counts the time its thread waited
// for a processor; its thread's own time does not (V8's compiler and collector threads are left
// out too).
function threadCpuSeconds(ticksPerSecond) {
  try {
    const stat = fs.readFileSync('/proc/thread-self/stat', 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return (Number(fields[11]) + Number(fields[12])) / ticksPerSecond;
  } catch (e) {
    return null;
  }
}

function clockTicks() {
  try {
    return Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).trim()) || 100;
  } catch (e) {
    return 100;
  }
}

// One peer, one mode: runs in a child process so that its memory is its own.
function runChild(peerName, mode, file, limit, kelmWasm) {
  const peer = PEERS[peerName](kelmWasm);
  const trace = readTrace(file, limit);
  const ticks = clockTicks();
  let d = null;
  const cpu0 = threadCpuSeconds(ticks);
  const t0 = process.hrtime.bigint();
  if (trace.concurrent) {
    d = replayConcurrent(peer, trace, mode);
  } else {
    d = peer.open();
    if (trace.start) peer.edit(d, () => peer.patch(d, [0, 0, trace.start]));
    editAll(peer, d, trace.patches, mode);
  }
  const replayMs = Number(process.hrtime.bigint() - t0) / 1e6;
  const cpu1 = threadCpuSeconds(ticks);
  const replayCpuMs = cpu0 === null || cpu1 === null ? null : (cpu1 - cpu0) * 1000;
  const finalText = peer.text(d);
  const updates = peer.updates(d);
  const snapshot = peer.snapshot(d);
  // The first load also compiles the loading code (WebAssembly tiers up lazily): timed apart.
  const t1 = process.hrtime.bigint();
  const readBack = peer.loadRead(snapshot);
  const coldLoadReadMs = Number(process.hrtime.bigint() - t1) / 1e6;
  const t2 = process.hrtime.bigint();
  peer.loadRead(snapshot);
  const loadReadMs = Number(process.hrtime.bigint() - t2) / 1e6;
  const result = {
    peer: peerName, mode, patches: trace.patches.length, replay_ms: replayMs, replay_cpu_ms: replayCpuMs,
    updates_bytes: updates.length,
    snapshot_bytes: snapshot.length, load_read_ms: loadReadMs, cold_load_read_ms: coldLoadReadMs, memory_kb: process.resourceUsage().maxRSS,
    text_ok: (!trace.complete || finalText === trace.end) && readBack === finalText, concurrent: trace.concurrent,
  };
  process.stdout.write(JSON.stringify(result) + '\n');
}

function installed(name) {
  try {
    require.resolve(name === 'automerge' ? '@automerge/automerge' : name);
    return true;
  } catch (e) {
    return false;
  }
}

function table(rows) {
  const head = ['trace', 'peer', 'mode', 'replay ms', 'replay CPU ms', 'updates B', 'snapshot B', 'load+read ms',
    'first load+read ms', 'max RSS MB', 'text'];
  const cpu = (r) => (typeof r.replay_cpu_ms === 'number' ? r.replay_cpu_ms.toFixed(0) : '-');
  const lines = rows.map((r) => [r.trace, r.peer, r.mode, r.replay_ms.toFixed(1), cpu(r), String(r.updates_bytes),
    String(r.snapshot_bytes), r.load_read_ms.toFixed(2), r.cold_load_read_ms.toFixed(2), (r.memory_kb / 1024).toFixed(1),
    r.text_ok ? 'ok' : 'WRONG']);
  const widths = head.map((h, i) => Math.max(h.length, ...lines.map((l) => l[i].length)));
  const fmt = (cells) => '| ' + cells.map((c, i) => c.padEnd(widths[i])).join(' | ') + ' |';
  console.log(fmt(head));
  console.log('|' + widths.map((w) => '-'.repeat(w + 2)).join('|') + '|');
  for (const l of lines) console.log(fmt(l));
}

function ratios(rows) {
  for (const trace of new Set(rows.map((r) => r.trace))) {
    for (const mode of MODES) {
      const of = (peer) => rows.find((r) => r.trace === trace && r.mode === mode && r.peer === peer);
      const yjs = of('yjs');
      for (const peer of ['kelm-native', 'kelm-wasm']) {
        const k = of(peer);
        if (k && yjs) console.log(`${trace} ${mode}: ${peer} replay is ${(yjs.replay_ms / k.replay_ms).toFixed(1)}x Yjs`);
      }
      const k = of('kelm-wasm') || of('kelm-native');
      const yw = of('ywasm');
      if (k && yw) {
        const cpu = typeof k.replay_cpu_ms === 'number' && typeof yw.replay_cpu_ms === 'number'
          ? `, thread CPU ${(k.replay_cpu_ms / yw.replay_cpu_ms).toFixed(2)}x` : '';
        console.log(`${trace} ${mode}: ${k.peer} replay takes ${(k.replay_ms / yw.replay_ms).toFixed(2)}x ywasm's${cpu}`);
        console.log(`${trace} ${mode}: ${k.peer} load+read is ${(yw.load_read_ms / k.load_read_ms).toFixed(2)}x ywasm`);
      }
    }
  }
}

function main(argv) {
  if (argv[0] === '--child') return runChild(argv[1], argv[2], argv[3], Number(argv[4]) || 0, argv[5]);
  let smoke = false, native = null, kelmWasm = null, limit = 0, nativeOnly = false, against = null, maxRatio = 0;
  let only = null;
  const traces = [];
  for (let i = 0; i < argv.length; ++i) {
    if (argv[i] === '--smoke') smoke = true;
    else if (argv[i] === '--native-only') nativeOnly = true;
    else if (argv[i] === '--bound-against') against = argv[++i];
    else if (argv[i] === '--max-ratio') maxRatio = Number(argv[++i]);
    else if (argv[i] === '--native') native = argv[++i];
    else if (argv[i] === '--kelm-wasm') kelmWasm = argv[++i];
    else if (argv[i] === '--limit') limit = Number(argv[++i]);
    else if (argv[i] === '--peers') only = argv[++i].split(',');
    else traces.push(argv[i]);
  }
  if (traces.length === 0 || traces.some((t) => !fs.existsSync(t)) || (against && !fs.existsSync(against))) {
    console.error('compare.cjs: no trace (or a missing one): ' + traces.join(' '));
    process.exit(77);
  }
  if ((nativeOnly || against) && !native) {
    console.error('compare.cjs: --native-only and --bound-against need --native');
    process.exit(2);
  }
  const peers = nativeOnly ? [] : ['yjs', 'ywasm', 'automerge'].filter((p) => !only || only.includes(p)).filter((p) => {
    if (installed(p)) return true;
    if (!smoke) throw new Error(p + ' is not installed: run scripts/setup');
    console.log(p + ': not installed, left out');
    return false;
  });
  if (!nativeOnly && kelmWasm && fs.existsSync(kelmWasm)) peers.push('kelm-wasm');
  const rows = [];
  for (const trace of traces) {
    const name = path.basename(trace).replace(/\.json(\.gz)?$/, '');
    for (const mode of MODES) {
      const results = [];
      if (native) results.push(execFileSync(native, [trace, mode, String(limit)], { encoding: 'utf8' }));
      for (const peer of peers) {
        results.push(execFileSync(process.execPath, ['--no-experimental-fetch', __filename, '--child', peer, mode,
          trace, String(limit), kelmWasm || ''], { encoding: 'utf8', maxBuffer: 1 << 26 }));
      }
      for (const line of results) rows.push({ trace: name, ...JSON.parse(line.trim().split('\n').pop()) });
    }
  }
  table(rows);
  ratios(rows);
  // Yjs and ywasm order concurrent inserts by their random client ids: on a concurrent trace
  // they may merge to another text than the trace's, which is theirs to answer for, not Kelm's.
  const excused = (r) => r.concurrent && !r.peer.startsWith('kelm-');
  for (const r of rows.filter((x) => !x.text_ok && excused(x))) {
    console.log(`${r.trace} ${r.mode}: ${r.peer} ended with another text than the trace (its merge order of ` +
      'concurrent inserts depends on its random client ids); not counted as a failure');
  }
  if (rows.some((r) => !r.text_ok && !excused(r))) {
    console.error('compare.cjs: a peer ended with another text than the trace');
    process.exit(1);
  }
  if (against && !withinBound(native, against, limit, maxRatio, rows)) process.exit(1);
}

// Native Kelm's cost per patch on each trace against its cost on `against` in the same mode.
function withinBound(native, against, limit, maxRatio, rows) {
  let ok = true;
  for (const mode of MODES) {
    const base = JSON.parse(execFileSync(native, [against, mode, String(limit)], { encoding: 'utf8' }).trim().split('\n').pop());
    const perPatch = (r) => r.replay_ms / Math.max(1, r.patches);
    for (const r of rows.filter((x) => x.peer === 'kelm-native' && x.mode === mode)) {
      const ratio = perPatch(r) / Math.max(perPatch(base), 1e-6);
      const line = `${r.trace} ${mode}: ${(perPatch(r) * 1000).toFixed(2)} us a patch, ${ratio.toFixed(1)}x the ` +
        `${path.basename(against)} smoke's ${(perPatch(base) * 1000).toFixed(2)} us (bound ${maxRatio}x)`;
      console.log(line);
      if (!(ratio <= maxRatio)) {
        console.error('compare.cjs: over the bound: ' + line);
        ok = false;
      }
    }
  }
  return ok;
}

main(process.argv.slice(2));
