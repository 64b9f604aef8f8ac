// Runs a table of transforms through the WebAssembly module and through the native
// `wftool transform`; both must give the same bytes on success and the same error text on
// failure (the module's thrown Error included).
// Usage: node transforms_match_native.cjs MODULE.js NATIVE_WFTOOL
'use strict';
const fs = require('fs');
const { spawnSync } = require('child_process');

const [modulePath, wftool] = process.argv.slice(2);
if (!fs.existsSync(wftool)) {
  console.error(`native wftool not found at ${wftool}: build the native flavour first (scripts/build)`);
  process.exit(1);
}

const cat = '00000000-0000-4000-8000-0000000000c1';
const cue = (id, number, page, x, y, destination = 'null') =>
  `{"id":"${id}","cueNumber":"${number}","cueCategory":"${cat}","cueNotes":null,"cueDestination":${destination},` +
  `"cuePosition":{"x":${x},"y":${y},"page":${page}},"cueDescription":"","cueExtensions":[],` +
  `"ignoredWarningTypes":[],"cueDestinationShape":"none","cueDestinationStrikethrough":false}`;
const a1 = '00000000-0000-4000-8000-0000000000a1';
const a2 = '00000000-0000-4000-8000-0000000000a2';
const a3 = '00000000-0000-4000-8000-0000000000a3';
const category = `{"id":"${cat}","fullName":"Lighting","shortHand":"LX","color":"#ff0000","settings":{"arrowsHidden":false,` +
  `"hidePageLabel":false,"notesHidden":false,"pageLabelNumber":true,"pageLabelCategory":true},"defaultCueExtensions":["flag"]}`;
const show = `{"cues":[${cue(a1, '1', 1, 10, 500)},${cue(a2, '2', 1, 5, 490)},${cue(a3, '3', 2, 0.1, 7.25, `{"cueId":"${a1}"}`)}],` +
  `"cueCategories":[${category}],"settings":{"cueScale":1.0,"cueDestinationScale":1.0,` +
  `"independantNumbersForCueCategories":true,"networkDestinations":[],"timers":[],"disabledWarningTypes":[]},` +
  `"userSettingsByUsername":{"__default__":{"a":1},"ann":{"viewSettings":{"cueCategoryVisibility":{"x":"hidden","y":"visible"}}}},` +
  `"root":{}}`;
const session = '{"selectedCuesEditByUsername":{"a":["x","y"],"b":[],"c":["z"]},"cueStandbyStates":{"p":"ready","q":"standby","r":"complete"},' +
  '"root":{"timers":{"t":{"running":true,"startTime":1000,"stashedTime":0.5}}}}';

const cases = [
  ['session', 'stopTimer', session, '["t", 4000]'],
  ['session', 'startTimer', '{}', '["t", 1e21]'],
  ['session', 'setTimerTime', session, '["t", 0.1, 3]'],
  ['session', 'stopAndResetAllTimers', session, '[12.5]'],
  ['session', 'deleteTimerRuntime', session, '["t"]'],
  ['session', 'deleteCueStandbyStates', session, '[["p"]]'],
  ['session', 'pruneCueReferences', session, '[["y", "r"]]'],
  ['session', 'toggleSelectCueEdit', session, '["x", "a"]'],
  ['session', 'setSelectedCuesPerformance', session, '[["\u00e9\ud83d\ude00"], "\u3000 "]'],
  ['session', 'setCueStandbyState', session, '[["p"], "Ready"]'],
  ['session', 'startTimer', session, '["t", "soon"]'],
  ['session', 'noSuchAction', session, '[]'],
  ['show', 'setCue', show, `[{"id":"${a3.toUpperCase()}","cuePosition":{"x":1,"y":900,"page":1}}]`],
  ['show', 'deleteCue', show, `[{"id":"${a1}"}]`],
  ['show', 'setCue', show, `[{"id":"${a1}","cuePosition":{"x":1,"y":2,"page":0}}]`],
  ['show', 'setCue', show, `[{"id":"${a1}","cueExtensions":[{"laser":{}}]}]`],
  ['show', 'setWarnings', show, '[{"disabledWarningTypes":["obscuredCue"]}]'],
  ['show', 'setGlobalSettings', show, '[{"cueScale":0.1}]'],
  ['show', 'deleteCueCategory', show, `[{"id":"${cat}"}]`],
  ['show', 'setVisibility', show, '["ann", {"categoryId":"x","visibility":"skipped"}]'],
  ['show', 'setDisplaySettingsForUser', show, '["ann", {"zoomLevel":2}]'],
  ['ui', 'claimDefaultUser', show, '["\u00a0 Zo\u00eb  "]'],
  ['ui', 'updateCueCategoryShortName', show, `["${cat}", "\u00dcberl\u00e4nge"]`],
  ['ui', 'setTableViewZoomLevel', show, '["ann", 3]'],
  ['ui', 'setPerformanceCueJumpPosition', show, '["ann", 0.3333333333333333]'],
  ['ui', 'setCsvExportSelectedColumns', show, '["ann", ["notes", "cueNumber"]]'],
  ['ui', 'resetWidgets', show, '["ann"]'],
  ['ui', 'moveCueCategory', show, '[0, 1]'],
  ['ui', 'ignoreCueWarning', show, `["${a2}", "nope"]`],
  ['ui', 'addwidget', show, '[]'],
  ['ui', 'setPdfExportSettings', show, '["ann", {"printWithCues":"sideways"}]'],
  ['show', 'setCue', '{', '[]'],
];

const exportName = { show: 'applyOscSetCommand', ui: 'dispatchShowStateUiAction', session: 'dispatchSessionTransform' };

require(modulePath)().then((wasm) => {
  let failures = 0;
  const fail = (message) => {
    failures++;
    console.error(`FAIL ${message}`);
  };
  for (const [kind, action, state, args] of cases) {
    const name = `${kind} ${action} ${args}`;
    const native = spawnSync(wftool, ['transform', kind, action, args], { input: state });
    const result = wasm[exportName[kind]](action, state, args);
    if (native.status === 0) {
      if (!result.ok || !Buffer.from(result.text, 'utf8').equals(native.stdout) || native.stderr.length !== 0) {
        fail(`${name}: native ${native.stdout} / wasm ${JSON.stringify(result)}`);
        continue;
      }
    } else if (native.status !== 1 || native.stdout.length !== 0 || result.ok ||
               native.stderr.toString('utf8') !== result.error + '\n') {
      fail(`${name}: native (${native.status}) ${native.stdout}${native.stderr} / wasm ${JSON.stringify(result)}`);
      continue;
    }
    if (kind === 'session') {
      let thrown = null;
      let returned = null;
      try {
        returned = JSON.stringify(wasm.apply_session_state_transform(action, JSON.parse(state), JSON.parse(args)));
      } catch (error) {
        thrown = error;
      }
      const same = result.ok ? returned === JSON.stringify(JSON.parse(result.text))
                             : thrown instanceof Error && thrown.message === result.error;
      if (!same) fail(`${name}: apply_session_state_transform gave ${returned} / ${thrown}`);
    }
    console.log(`ok ${name}: ${result.ok ? result.text.length + ' bytes' : result.error}`);
  }
  console.log(failures ? `${failures} failures` : `all ${cases.length} transforms match the native build`);
  process.exit(failures ? 1 : 0);
});
