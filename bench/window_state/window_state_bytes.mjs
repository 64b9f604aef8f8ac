// What a 5-second window drag adds to a show's history, on the engine's WebAssembly build: the
// geometry written once after the drag (the window-state tracker waits for 250 ms of quiet)
// against a write per move notification (60 a second). Prints the update bytes of each.
//
//   node bench/window_state/window_state_bytes.mjs KELM_API_CJS
import { createRequire } from "node:module";
import { resolve } from "node:path";

const [engineFile] = process.argv.slice(2);
const { KelmDoc } = createRequire(import.meta.url)(resolve(engineFile));

const MOVES_PER_SECOND = 60;
const DRAG_SECONDS = 5;
const origin = "exclude-undo:userSettings:documentWindowStates";

// The bytes the writes add to a show that already holds a window state.
function bytesAdded(states) {
  const doc = new KelmDoc();
  const windows = () => doc.getMap("documentWindowStates");
  windows().set("Pdf", { x: 100, y: 80, width: 1200, height: 800, isOpen: true });
  doc.commit({ origin });
  const before = doc.version();
  for (const state of states) {
    windows().set("Pdf", state);
    doc.commit({ origin });
  }
  const bytes = doc.export({ mode: "update", from: before }).length;
  doc.free();
  return bytes;
}

const moves = Array.from({ length: MOVES_PER_SECOND * DRAG_SECONDS }, (_, i) => ({ x: 100 + 2 * (i + 1), y: 80, width: 1200, height: 800, isOpen: true }));
const once = bytesAdded([moves.at(-1)]);
const everyMove = bytesAdded(moves);
console.log(`window state, ${DRAG_SECONDS} s drag at ${MOVES_PER_SECOND} moves/s:`);
console.log(`  written once after 250 ms of quiet: ${once} bytes of update`);
console.log(`  written on every move (${moves.length} writes): ${everyMove} bytes of update (${(everyMove / once).toFixed(1)}x)`);
if (!(once > 0 && once < everyMove)) {
  console.error("unexpected: one write should add fewer bytes than a write per move");
  process.exit(1);
}
