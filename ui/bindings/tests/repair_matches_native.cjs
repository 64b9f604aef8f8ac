// Repairs show texts through the WebAssembly module's sanitize_show_file_references and through the
// native `wftool repair`; both must give the same show (compared as JavaScript values, which is
// what the module hands back) or the same error text (the module's thrown Error).
// Usage: node repair_matches_native.cjs MODULE.js NATIVE_WFTOOL DATA_DIR
'use strict';
const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');

const [modulePath, wftool, dataDir] = process.argv.slice(2);
if (!fs.existsSync(wftool)) {
  console.error(`native wftool not found at ${wftool}: build the native flavour first (scripts/build)`);
  process.exit(1);
}

const full = fs.readFileSync(path.join(dataDir, 'full_show.json'), 'utf8').replace(/\n+$/, '');
const gone = '0190a000-0000-7000-8000-0000000000ff';
const inputs = {
  'as stored (stale categories)': full,
  'dangling category': full.replace('"cueCategory":"00000000-0000-4000-8000-000000000102"', `"cueCategory":"${gone}"`),
  'deleted timer': full.replace('"timerId":"00000000-0000-4000-8000-000000000001"}}', `"timerId":"${gone}"}}`),
  'destination at a missing cue': full.replace('{"cueId":"00000000-0000-4000-8000-000000000301"}', `{"cueId":"${gone}"}`),
  'not a show': '{"cues":5}',
  'an extension with two tags': full.replace('{"flag":{', '{"clock":{"displayTime":null},"flag":{'),
};
// The object is read as a value: no positions, and the value reader's own texts.
const expectedErrors = {
  'not a show': 'Failed to parse show file: invalid type: integer `5`, expected a sequence',
  'an extension with two tags': 'Failed to parse show file: invalid value: map, expected map with a single key',
};

require(modulePath)().then((wasm) => {
  let failures = 0;
  for (const [name, text] of Object.entries(inputs)) {
    const native = spawnSync(wftool, ['repair'], { input: text });
    let result = null;
    let thrown = null;
    try {
      result = wasm.sanitize_show_file_references(JSON.parse(text));
    } catch (error) {
      thrown = error;
    }
    const same = native.status === 0
      ? thrown === null && JSON.stringify(result) === JSON.stringify(JSON.parse(native.stdout.toString('utf8')))
      : thrown instanceof Error && native.status === 1 && native.stderr.toString('utf8') === thrown.message + '\n';
    if (same && name in expectedErrors && (thrown === null || thrown.message !== expectedErrors[name])) {
      failures++;
      console.error(`FAIL ${name}: expected "${expectedErrors[name]}", got ${thrown ? `"${thrown.message}"` : 'no error'}`);
    } else if (!same) {
      failures++;
      console.error(`FAIL ${name}: native (${native.status}) ${native.stdout}${native.stderr} / wasm ${thrown || JSON.stringify(result)}`);
    } else {
      console.log(`ok ${name}: ${native.status === 0 ? native.stderr.toString('utf8').trim() || 'unchanged' : thrown.message}`);
    }
  }
  process.exit(failures === 0 ? 0 : 1);
});
