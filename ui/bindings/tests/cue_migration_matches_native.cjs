// Moves cues between two small script word models through the WebAssembly module's
// migrate_cue_positions and through the native `wftool migrate-cue-models`; both must give the
// same report (compared as JavaScript values) or the same error text (the module's thrown Error).
// Usage: node cue_migration_matches_native.cjs MODULE.js NATIVE_WFTOOL
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');

const [modulePath, wftool] = process.argv.slice(2);
if (!fs.existsSync(wftool)) {
  console.error(`native wftool not found at ${wftool}: build the native flavour first (scripts/build)`);
  process.exit(1);
}

// One line per text, 25 points apart, one word box per word.
const page = (number, lines) => ({
  lines: lines.map((text, row) => {
    let x = 50;
    const y = 100 + 25 * row;
    const words = text.split(' ').map((word) => {
      const box = { text: word, page: number, x, y, x2: x + 8 * word.length, y2: y + 12, baselineY: y + 10 };
      x = box.x2 + 5;
      return box;
    });
    return { page: number, words };
  }),
});
const script = { pages: [page(1, ['ACT ONE', 'Enter the king', 'KING: Who goes there']), page(2, ['GUARD: A friend', 'Exit pursued by a bear']), page(3, ['Blackout'])] };
const revised = { pages: [script.pages[0], page(2, ['A new scene', 'with new lines']), page(3, ['GUARD: A friend', 'Exit pursued by a bear']), page(4, ['Blackout'])] };
const cues = [
  { id: 'a', cueNumber: '1', cuePosition: { x: 60, y: 125, page: 1 } },
  { id: 'b', cueNumber: '2', cuePosition: { x: 20, y: 130, page: 2 }, pagePosition: { x: 93, y: 128, page: 2 } },
  { id: 'c', cueNumber: '3', cuePosition: { x: 400, y: 700, page: 3 } },
];
const cases = {
  'an inserted page': [script, revised, cues],
  'the same script': [script, script, cues],
  'no cues': [script, revised, []],
  'a cue without its number': [script, revised, [{ id: 'x' }]],
  'no model': ['{', revised, cues],
};

const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'wf-cue-migration-'));
const text = (value) => (typeof value === 'string' ? value : JSON.stringify(value));
require(modulePath)().then((wasm) => {
  let failures = 0;
  for (const [name, inputs] of Object.entries(cases)) {
    const texts = inputs.map(text);
    const files = texts.map((t, i) => {
      const file = path.join(folder, `${i}.json`);
      fs.writeFileSync(file, t);
      return file;
    });
    const native = spawnSync(wftool, ['migrate-cue-models', ...files]);
    let result = null;
    let thrown = null;
    try {
      result = wasm.migrate_cue_positions(...texts);
    } catch (error) {
      thrown = error;
    }
    const same = native.status === 0
      ? thrown === null && JSON.stringify(result) === JSON.stringify(JSON.parse(native.stdout.toString('utf8')))
      : thrown instanceof Error && native.status === 1 && native.stderr.toString('utf8') === thrown.message + '\n';
    const moved = name !== 'an inserted page' || (native.status === 0 && JSON.parse(native.stdout).cues[1].cuePosition.page === 3);
    if (!same || !moved) {
      failures++;
      console.error(`FAIL ${name}: native (${native.status}) ${native.stdout}${native.stderr} / wasm ${thrown || JSON.stringify(result)}`);
    } else {
      console.log(`ok ${name}: ${native.status === 0 ? `${result.successfullyMapped} of ${result.totalCues} mapped` : thrown.message}`);
    }
  }
  fs.rmSync(folder, { recursive: true, force: true });
  process.exit(failures === 0 ? 0 : 1);
});
