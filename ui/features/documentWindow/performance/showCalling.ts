// Show calling: Go, Back and the selection moves, each on the state the stores hold at the moment
// of its event. A Go sends its OSC messages at once, in its own event, and leaves the rest (the
// other extensions and the session change, with the rendering that follows) to a task of its
// own; any later Go, Back or move first finishes that work, so it acts on the earlier Go's result.
// Every press is one Go: none is dropped, none fires a cue twice.
import { completePlan, planFire, runGoFollowUp, sendGoOsc, type GoActions, type GoPlan, type GoState } from "./go";

export interface ShowCallerOptions {
  /** The state now (the stores'). */
  read(): GoState;
  actions: GoActions;
  /** Makes exactly these cues the performance selection. */
  select(ids: readonly string[]): void;
  /** Undoes the newest Go. */
  back(): void;
  /** Runs a task after the current event (and its rendering). */
  defer(task: () => void): void;
  /** Told each Go's plan once it is carried out. */
  carriedOut?(plan: GoPlan): void;
}

export interface ShowCaller {
  go(): void;
  /** Makes the cue the only selected cue, then runs Go. */
  goCue(cueId: string): void;
  back(): void;
  /** Finishes a Go still being applied; after it the stores hold its result. */
  settle(): void;
  /** The state now, with every earlier Go applied. */
  stateNow(): GoState;
}

export function createShowCaller({ read, actions, select, back, defer, carriedOut }: ShowCallerOptions): ShowCaller {
  let pending: (() => void) | null = null;
  const settle = () => {
    const run = pending;
    if (!run) return;
    pending = null;
    run();
  };
  const go = () => {
    settle();
    const state = read();
    const fire = planFire(state);
    sendGoOsc(fire.effects, actions);
    pending = () => {
      const plan = completePlan(state, fire);
      runGoFollowUp(plan, actions);
      carriedOut?.(plan);
    };
    defer(settle);
  };
  return {
    go,
    goCue(cueId) {
      settle();
      select([cueId]);
      go();
    },
    back() {
      settle();
      back();
    },
    settle,
    stateNow() {
      settle();
      return read();
    },
  };
}

// A task of its own, after the current event and the rendering it causes.
export function nextTask(task: () => void): void {
  const channel = new MessageChannel();
  channel.port1.onmessage = () => {
    channel.port1.close();
    task();
  };
  channel.port2.postMessage(null);
}
