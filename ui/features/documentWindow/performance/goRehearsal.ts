// A rehearsal of the first Gos on a copy of the session, once per page when the window starts
// performing. The engine and the show model are WebAssembly modules that the browser compiles
// a function at a time, on its first call; the first two Gos of a performance ran a good part
// of their session change's code for the first time and took several times as long as the rest
// (the first one some 17 ms of processor time against 4), while the key of the next Go waited.
// The rehearsal runs that code while the window is idle: the same transforms, the same state
// mirror writes, commits and undo recording, on a copy that nothing hears and nothing sends.
import { sessionCopy } from "../../../foundation/crdt/replicas";
import { initialSessionRoots } from "../../show/showDefaults";
import { sessionSchema } from "../../show/showSchema";
import { createStateMirror, type InitialRoots, type MirrorDoc } from "../../show/stateMirror";
import type { SessionState } from "../../show/stateTypes";
import { applySessionTransforms } from "../../show/stores";
import { nextGoPlans, type GoState } from "./go";
import { goSessionSteps, PERFORMANCE_EXECUTE_ORIGIN } from "./goActions";

// The Gos rehearsed: the first two differ in what they meet (a first standby entry and undo
// step, then ones beside them).
const REHEARSED_GOS = 2;

/** Runs the session changes of the next Gos from `state`, and Back once, on a copy of the session. */
export function rehearseGos(state: GoState): void {
  const copy = sessionCopy();
  const mirror = createStateMirror<SessionState>({
    doc: copy.doc as unknown as MirrorDoc,
    schema: sessionSchema as never,
    initial: initialSessionRoots() as unknown as InitialRoots<SessionState>,
  });
  try {
    for (const plan of nextGoPlans(state, REHEARSED_GOS)) {
      mirror.setState((draft) => applySessionTransforms(draft, goSessionSteps(plan.fired, plan.nextGroup)), { origin: PERFORMANCE_EXECUTE_ORIGIN });
    }
    if (copy.undo?.canUndo()) copy.undo.undo();
  } finally {
    mirror.dispose();
    copy.undo?.free?.();
    copy.doc.free?.();
  }
}

let rehearsed = false;

// Rehearses once per page, when the window is next idle (a Go made before then has run the
// code itself, and a rehearsal after it finds it compiled).
export function rehearseGosOnce(state: () => GoState): void {
  if (rehearsed) return;
  rehearsed = true;
  const run = () => {
    try {
      rehearseGos(state());
    } catch (error) {
      // A rehearsal changes nothing that counts; a failed one only leaves the first Go slower.
      console.warn("The Go rehearsal failed", error);
    }
  };
  if (typeof requestIdleCallback === "function") requestIdleCallback(run, { timeout: 200 });
  else setTimeout(run, 0);
}
