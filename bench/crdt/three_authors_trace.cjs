// A concurrent editing trace of three authors in one text, many merges, in the format of
// friendsforever (`{kind, endContent, numAgents, txns: [{agent, parents, patches}]}`, gzipped
// JSON): deterministic (a fixed seed), so every run of compare.cjs replays the same trace.
//
//   node three_authors_trace.cjs [OUT.json.gz] [--txns N] [--seed S]
//
// Three authors type words and sentences, one keystroke a transaction; they backspace (and type
// again what they took back), delete a selected word or run, paste a dozen characters now and
// then, and move their cursor (to the end, back to their own region, to the start of any word).
// Who types next changes at random (an author keeps on for a few keys while the others type
// elsewhere); before a keystroke its author pulls, at random, all that one of the others holds.
// So the three edit concurrently between syncs, and a keystroke after a pull that brought
// something new is a merge (24,000 transactions, 3,663 merges).
//
// Every peer must merge to the trace's end text, so the trace keeps away from the one place where
// sequence CRDTs may differ: concurrent inserts that may land in one gap. The generator holds one
// ordered list of every character ever typed. An insert may land anywhere between its visible
// neighbours (the characters deleted there are placed differently by different CRDTs); an author
// whose insert could share that stretch with an insert it has not seen first pulls from that
// insert's author, as a writer who sees the other's cursor there would wait for their text.
// Everything else stays in: concurrent deletes of one character, deletes around another's cursor,
// inserts beside characters deleted concurrently, three-way merges.
'use strict';
const fs = require('fs');
const zlib = require('zlib');

const AUTHORS = 3;
// Before a keystroke: how often another author types it instead, and how often its author
// first pulls what one of the others holds.
const SWITCH = 0.4;
const PULL = 0.35;

function mulberry32(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const WORDS = ('the a of to and in is it that for on was with as at by be this have from or one had not but what all ' +
  'were when we there can an your which their said if do will each about how up out them then she many some so these ' +
  'would other into has more her two like him see time could no make than first been its who now people my made over ' +
  'did down only way find use may water long little very after words called just where most know get through back ' +
  'much go good new write our me man too any day same right look think also around another came come work three word ' +
  'must because does part even place well such here take why things help put years different away again off went old ' +
  'number stage cue light sound scene act actor prompt book rehearsal entrance exit blackout fade curtain props ' +
  'costume wing flies marker standby call spot follow house opening interval director manager note run').split(' ');

function generate({ txns: target = 24000, seed = 88 } = {}) {
  const rnd = mulberry32(seed);
  const pick = (xs) => xs[Math.floor(rnd() * xs.length)];
  // Every character typed, in document order: its author and that author's transaction number,
  // and the transactions (author, number) that deleted it.
  const items = [];
  const txns = [];
  const txnVv = [];  // each transaction's version (transactions seen of each author, itself included)
  const txnIndex = Array.from({ length: AUTHORS }, () => []);  // author -> its transactions' trace indexes
  const authors = Array.from({ length: AUTHORS }, (_, a) => ({
    vv: new Array(AUTHORS).fill(0),
    anchor: null,  // the visible character left of the cursor (null: the start)
    words: [],     // what this author is about to type
    region: null,  // a character of this author's own paragraph, where it returns to (null: not joined)
    id: a,
  }));

  const seenTxn = (vv, a, s) => vv[a] > s;
  const visible = (it, vv) => {
    if (!seenTxn(vv, it.a, it.s)) return false;
    if (it.d) for (const [a, s] of it.d) if (seenTxn(vv, a, s)) return false;
    return true;
  };
  const pull = (to, from) => {
    for (let a = 0; a < AUTHORS; ++a) to.vv[a] = Math.max(to.vv[a], from.vv[a]);
  };
  // The author's view: the list indexes of its visible characters, every character's index
  // noted in it (item.i) for this transaction, and the cursor (the visible position after the
  // anchor, the anchor's index in `vis`). An anchor deleted in the author's view falls back to
  // the nearest visible character before it.
  const view = (au) => {
    const vis = [];
    let cur = -1;
    for (let i = 0; i < items.length; ++i) {
      const it = items[i];
      it.i = i;
      const v = visible(it, au.vv);
      if (v) vis.push(i);
      if (it === au.anchor) cur = vis.length - 1;
    }
    au.anchor = cur < 0 ? null : items[vis[cur]];
    return { vis, pos: cur + 1 };
  };
  const heads = (vv) => {
    const last = [];
    for (let a = 0; a < AUTHORS; ++a) if (vv[a] > 0) last.push(txnIndex[a][vv[a] - 1]);
    // A last transaction in the history of another one is no head.
    return last.filter((t) => !last.some((u) => u !== t && txnVv[u][txns[t].agent] >= txnVv[t][txns[t].agent]))
      .sort((x, y) => x - y);
  };
  // Where an insert may land, whatever a CRDT does among the characters deleted in its author's
  // view: anywhere between its visible neighbours (list indexes; -1 and the length are the ends).
  const bound = (it, end) => (it ? it.i : end);
  // An author of the characters (unseen by au) whose gap overlaps au's gap (lo, hi), or -1.
  const clash = (au, lo, hi) => {
    for (let a = 0; a < AUTHORS; ++a) {
      if (a === au.id) continue;
      for (let s = au.vv[a]; s < authors[a].vv[a]; ++s) {
        const x = typed[a][s];
        if (x && bound(x.lo, -1) < hi && lo < bound(x.hi, items.length)) return a;
      }
    }
    return -1;
  };
  const typed = Array.from({ length: AUTHORS }, () => []);  // author -> txn number -> its insert's gap

  const nextText = (au) => {
    if (au.words.length === 0) {
      const n = 4 + Math.floor(rnd() * 14);
      const sentence = [];
      for (let i = 0; i < n; ++i) sentence.push(pick(WORDS));
      sentence[0] = sentence[0][0].toUpperCase() + sentence[0].slice(1);
      au.words = (sentence.join(' ') + (rnd() < 0.15 ? '.\n' : '. ')).split('');
    }
    return au.words.shift();
  };

  let current = 0;
  while (txns.length < target) {
    if (rnd() < SWITCH) current = Math.floor(rnd() * AUTHORS);
    const au = authors[current];
    // The first author writes an opening before the others join.
    if (txns.length < 400 && current !== 0) continue;
    if (rnd() < PULL) pull(au, authors[(current + 1 + Math.floor(rnd() * (AUTHORS - 1))) % AUTHORS]);
    let { vis, pos } = view(au);
    const r = rnd();
    let patch;
    if ((r < 0.012 || !au.region) && vis.length) {
      // Move the cursor (an author who joins starts at the end): to the end, back to the
      // author's region, or to the start of any word.
      const how = rnd();
      let k = Math.floor(rnd() * vis.length);
      if (how < 0.4 || !au.region) {
        k = vis.length - 1;
      } else if (how < 0.8 && visible(au.region, au.vv)) {
        k = vis.indexOf(au.region.i);
      } else {
        while (k < vis.length - 1 && !' \n'.includes(items[vis[k]].c)) ++k;
      }
      au.anchor = items[vis[k]];
      if (!au.region || rnd() < 0.5) au.region = au.anchor;
      continue;
    } else if (r < 0.075 && pos > 0) {
      // Backspace, or a selected word or run deleted.
      const len = rnd() < 0.12 ? Math.min(pos, 2 + Math.floor(rnd() * 24)) : 1;
      const from = pos - len;
      patch = [from, len, ''];
      for (let k = from; k < pos; ++k) (items[vis[k]].d ||= []).push([current, au.vv[current]]);
      // A typo of its own taken back is typed again.
      const last = items[vis[pos - 1]];
      if (len === 1 && last.a === current) au.words.unshift(last.c);
      au.anchor = from > 0 ? items[vis[from - 1]] : null;
      typed[current].push(null);
    } else {
      // Typing (now and then a paste of a dozen characters) at the cursor, once no unseen insert
      // of another author may share its gap.
      for (let a; (a = clash(au, pos ? vis[pos - 1] : -1, pos < vis.length ? vis[pos] : items.length)) >= 0;) {
        pull(au, authors[a]);
        ({ vis, pos } = view(au));
      }
      let text = '';
      if (rnd() < 0.004) {
        for (let i = 0; i < 12; ++i) text += nextText(au);
      } else {
        text = nextText(au);
      }
      patch = [pos, 0, text];
      const at = pos ? vis[pos - 1] : -1;
      const gap = { lo: au.anchor, hi: pos < vis.length ? items[vis[pos]] : null };
      const fresh = text.split('').map((c) => ({ a: current, s: au.vv[current], c, d: null, i: 0 }));
      items.splice(at + 1, 0, ...fresh);
      au.anchor = fresh[fresh.length - 1];
      typed[current].push(gap);
    }
    const parents = heads(au.vv);
    au.vv[current] += 1;
    txnIndex[current].push(txns.length);
    txnVv.push(au.vv.slice());
    txns.push({ parents, agent: current, patches: [patch] });
  }
  const all = new Array(AUTHORS).fill(Infinity);
  let endContent = '';
  for (const it of items) if (visible(it, all)) endContent += it.c;
  return { kind: 'concurrent', endContent, numAgents: AUTHORS, txns };
}

function main(argv) {
  let out = 'three-authors.json.gz';
  const opts = {};
  for (let i = 0; i < argv.length; ++i) {
    if (argv[i] === '--txns') opts.txns = Number(argv[++i]);
    else if (argv[i] === '--seed') opts.seed = Number(argv[++i]);
    else out = argv[i];
  }
  const trace = generate(opts);
  fs.writeFileSync(out, zlib.gzipSync(JSON.stringify(trace), { level: 9 }));
  const merges = trace.txns.filter((t) => t.parents.length > 1).length;
  console.log(`${out}: ${trace.txns.length} transactions, ${merges} merges, ${trace.endContent.length} characters`);
}

if (require.main === module) main(process.argv.slice(2));
module.exports = { generate };
