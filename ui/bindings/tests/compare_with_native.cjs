// Reads show texts through the WebAssembly module and through the native `wftool
// show-normalize`; both must give the same bytes on success and the same error text on failure.
// Usage: node compare_with_native.cjs MODULE.js NATIVE_WFTOOL DATA_DIR
'use strict';
const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');

const [modulePath, wftool, dataDir] = process.argv.slice(2);
if (!fs.existsSync(wftool)) {
  console.error(`native wftool not found at ${wftool}: build the native flavour first (scripts/build)`);
  process.exit(1);
}

const trimmed = (name) => fs.readFileSync(path.join(dataDir, name), 'utf8').replace(/\n+$/, '');
const full = trimmed('full_show.json');
const inputs = {
  default: trimmed('default_show.json'),
  full,
  pretty: JSON.stringify(JSON.parse(full), null, 2) + '\n',
  'extra keys': full.replace('{"cues":[', '{"window":{"x":[1,{"y":null}]},"cues":['),
  'floats and escapes': full.replace('"cueScale":0.85', '"cueScale":1e-7').replace('"x":0.5', '"x":0.1')
                            .replace('"Lights up"', '"\\u00e9\\ud83d\\ude00\\t"'),
  'missing settings': '{\n  "cues": []\n}',
  'bad uuid': full.replace('00000000-0000-4000-8000-000000000301', '0000-0000'),
  'duplicate key': '{"cues":[],"cues":[]}',
  'trailing characters': trimmed('default_show.json') + ' x',
  'lone surrogate': full.replace('"Lights up"', '"\\ud800"'),
  'out of range f32': full.replace('"x":0.5', '"x":1e39'),
  empty: '',
};

require(modulePath)().then((wasm) => {
  let failures = 0;
  for (const [name, text] of Object.entries(inputs)) {
    const native = spawnSync(wftool, ['show-normalize'], { input: text });
    const result = wasm.normalizeShowJson(text);
    const nativeOk = native.status === 0;
    const same = nativeOk
      ? result.ok && Buffer.from(result.text, 'utf8').equals(native.stdout)
      : !result.ok && native.status === 1 && native.stderr.toString('utf8') === result.error + '\n';
    if (!same) {
      failures++;
      console.error(`FAIL ${name}: native (${native.status}) ${native.stdout}${native.stderr} / wasm ${JSON.stringify(result)}`);
    } else {
      console.log(`ok ${name}: ${nativeOk ? native.stdout.length + ' bytes' : result.error}`);
    }
  }
  const defaultText = spawnSync(wftool, ['show-default']).stdout;
  if (!Buffer.from(wasm.defaultShowJson(), 'utf8').equals(defaultText)) {
    failures++;
    console.error('FAIL show-default differs');
  }
  if (!inputs.default || wasm.normalizeShowJson(inputs.default).text !== inputs.default) {
    failures++;
    console.error('FAIL the default show does not round-trip');
  }
  const label = wasm.parseWindowLabel('Document:3-OscLog');
  if (!label.ok || label.text !== '{"Document":{"document_number":3,"window_type":"OscLog"}}' ||
      wasm.stringifyWindowLabel(label.text).text !== 'Document:3-OscLog' ||
      wasm.parseWindowLabel('welcome').error !== 'Unknown window label: welcome') {
    failures++;
    console.error('FAIL window labels', JSON.stringify(label));
  }
  // The categories a window takes over where no show is open are those of the native default show.
  const categories = JSON.stringify(wasm.get_default_cue_categories());
  if (categories !== JSON.stringify(JSON.parse(defaultText.toString('utf8')).cueCategories)) {
    failures++;
    console.error('FAIL default cue categories', categories);
  }
  if (failures) process.exit(1);
});
