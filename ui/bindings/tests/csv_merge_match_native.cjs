// The CSV case table of common/csv_export (tests/data/csv_cases.json), which the native
// GoogleTest runs too, through the WebAssembly module: each case must give its expected text,
// ETC problem or error, byte for byte, and the same bytes as the native `wftool csv-export`.
// Then merges through the module's apply_merge and the native `wftool merge` must give the
// same show once the fresh identifiers (new on every run) are numbered in order of appearance.
// Usage: node csv_merge_match_native.cjs MODULE.js NATIVE_WFTOOL CSV_CASES.json FULL_SHOW.json
'use strict';
const fs = require('fs');
const { spawnSync } = require('child_process');

const [modulePath, wftool, casesPath, showPath] = process.argv.slice(2);
if (!fs.existsSync(wftool)) {
  console.error(`native wftool not found at ${wftool}: build the native flavour first (scripts/build)`);
  process.exit(1);
}

let failures = 0;
function check(name, same, detail) {
  if (same) {
    console.log(`ok ${name}`);
  } else {
    failures++;
    console.error(`FAIL ${name}: ${detail}`);
  }
}

function outcome(call) {
  try {
    return { value: call() };
  } catch (error) {
    return { error: error instanceof Error ? error.message : `not an Error: ${error}` };
  }
}

function native(args, input) {
  const run = spawnSync(wftool, args, { input });
  return run.status === 0 ? { value: run.stdout.toString('utf8') } : { error: run.stderr.toString('utf8').replace(/\n$/, '') };
}

function csvCases(wasm) {
  for (const c of JSON.parse(fs.readFileSync(casesPath, 'utf8'))) {
    const request = JSON.stringify({ cues: c.cues, categories: c.categories, visible: c.visible, options: c.options });
    const csv = outcome(() => wasm.cues_to_csv_string(c.cues, c.categories, c.visible, c.options));
    const nativeCsv = native(['csv-export'], request);
    check(`${c.name} (same as native)`, JSON.stringify(csv) === JSON.stringify(nativeCsv),
          `wasm ${JSON.stringify(csv)} / native ${JSON.stringify(nativeCsv)}`);
    if ('error' in c) check(c.name, csv.error === c.error, `expected error ${JSON.stringify(c.error)}, got ${JSON.stringify(csv)}`);
    if ('csv' in c) check(c.name, csv.value === c.csv, `expected ${JSON.stringify(c.csv)}, got ${JSON.stringify(csv)}`);
    if ('etcProblem' in c) {
      const problem = outcome(() => wasm.etc_eos_export_problem(c.cues, c.visible, c.options));
      const nativeProblem = native(['csv-export', 'etc-check'], request);
      const expected = c.etcProblem === null ? null : c.etcProblem;
      check(`${c.name} (ETC check)`, problem.value === expected && (nativeProblem.value || null) === expected,
            `expected ${JSON.stringify(expected)}, wasm ${JSON.stringify(problem)}, native ${JSON.stringify(nativeProblem)}`);
    }
  }
}

// Identifiers that neither show had are the merge's fresh ones: number them in order.
function withFreshIdsNumbered(text, inputs) {
  const known = new Set(inputs.join('\n').match(/[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}/g));
  const fresh = new Map();
  return text.replace(/[0-9a-f]{8}-[0-9a-f]{4}-([0-9a-f]{4})-[0-9a-f]{4}-[0-9a-f]{12}/g, (id, version) => {
    if (known.has(id)) return id;
    if (!version.startsWith('7')) return `not-version-7:${id}`;
    if (!fresh.has(id)) fresh.set(id, `fresh-${fresh.size + 1}`);
    return fresh.get(id);
  });
}

function mergeCases(wasm) {
  const current = fs.readFileSync(showPath, 'utf8').replace(/\n+$/, '');
  const show = JSON.parse(current);
  const video = JSON.parse(current);
  video.cueCategories[0].fullName = 'Video';
  video.cueCategories[0].color = '#0000ff';
  video.cues.forEach((cue) => { cue.cueNumber += '.5'; });
  // Both cues in the one category, the second linking to the first: the link must follow the
  // merged copies.
  const linked = JSON.parse(JSON.stringify(video));
  linked.cues[1].cueCategory = linked.cueCategories[0].id;
  const lighting = show.cueCategories[0].id;
  const timer = show.settings.timers[0].id;
  const [console1, console2] = show.settings.networkDestinations.map((d) => d.id);
  const cases = {
    'the show into itself, keep, timers replaced, destinations kept both, both flags':
      [current, current, [lighting], [[lighting, 'keep']], [timer], [[timer, 'replace']], [console1, console2],
       [[console1, 'keepBoth']], true, true],
    'overwrite by the same name': [current, current, [lighting], [[lighting, 'overwrite']], [], [], [], [], false, false],
    'favorIncoming by the same name': [current, current, [lighting], [[lighting, 'favorIncoming']], [], [], [], [], false, false],
    'a new category and its cues': [current, JSON.stringify(video), [lighting], [], [timer], [[timer, 'keepBoth']], [], [], false, true],
    'a link between merged cues': [current, JSON.stringify(linked), [lighting], [], [], [], [], [], false, false],
    'nothing selected': [current, current, [], [], [], [], [], [], false, false],
    'an incoming text that is no show': [current, '{"cues":5}', [], [], [], [], [], [], false, false],
    'an unknown option': [current, current, [lighting], [[lighting, 'merge']], [], [], [], [], false, false],
    'a flag that is no boolean': [current, current, [], [], [], [], [], [], 'yes', false],
  };
  const relinked = JSON.parse(wasm.apply_merge(...cases['a link between merged cues']));
  const copy = (number) => relinked.cues.find((cue) => cue.cueNumber === number);
  check('merge: a link between merged cues follows them',
        copy('2.5')?.cueDestination?.cueId === copy('1A.5')?.id && copy('1A.5')?.id !== linked.cues[0].id,
        JSON.stringify(relinked.cues.map((cue) => [cue.id, cue.cueNumber, cue.cueDestination])));
  for (const [name, args] of Object.entries(cases)) {
    const wasmResult = outcome(() => wasm.apply_merge(...args));
    const nativeResult = native(['merge'], JSON.stringify(args));
    const inputs = [args[0], args[1]];
    const normalise = (r) => (r.value === undefined ? r : { value: withFreshIdsNumbered(r.value, inputs) });
    const a = normalise(wasmResult);
    const b = normalise(nativeResult);
    check(`merge: ${name}`, JSON.stringify(a) === JSON.stringify(b) && !String(a.value).includes('not-version-7'),
          `wasm ${JSON.stringify(a).slice(0, 400)} / native ${JSON.stringify(b).slice(0, 400)}`);
    if (a.value !== undefined) {
      // The merged show is repaired already: repairing it again changes nothing.
      const merged = JSON.parse(wasmResult.value);
      check(`merge: ${name} (repairs to itself)`,
            JSON.stringify(wasm.sanitize_show_file_references(merged)) === JSON.stringify(merged), 'the repair changed it');
    }
  }
}

require(modulePath)().then((wasm) => {
  csvCases(wasm);
  mergeCases(wasm);
  process.exit(failures === 0 ? 0 : 1);
});
