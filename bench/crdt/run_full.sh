#!/bin/sh
# The full side-by-side run (minutes: Yjs and ywasm take long over one huge transaction): every
# trace (the concurrent friendsforever as two merging replicas, and the three-author trace of
# three_authors_trace.cjs, generated into build/bench/crdt/), both commit modes, native and
# WebAssembly Kelm beside the peers. Needs the
# native build in build/ and the WebAssembly build in build-wasm/ (scripts/build, scripts/build
# wasm) and the peers installed by scripts/setup. Paste the table into README.md with the date
# and the machine.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
traces=$root/../shared/data/editing-traces
[ -d "$traces" ] || traces=$root/../../shared/data/editing-traces
three=$root/build/bench/crdt/three-authors.json.gz
node "$root/bench/crdt/three_authors_trace.cjs" "$three"
exec node --no-experimental-fetch "$root/bench/crdt/compare.cjs" \
  --native "$root/build/bench/crdt/kelm_crdt_native" \
  --kelm-wasm "$root/build-wasm/kelm/wasm/kelm_bench_wasm.js" \
  "$traces/automerge-paper.json.gz" "$traces/rustcode.json.gz" "$traces/friendsforever.json.gz" "$three"
