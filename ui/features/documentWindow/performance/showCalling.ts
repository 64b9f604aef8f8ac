// Show calling: Go, Back and the selection moves, each on the state the stores hold at the moment
// of its event. A Go sends its OSC messages at once, in its own event, and leaves the rest (the
// other extensions and the session change, with the rendering that follows) to a task of its
// own; any later Go, Back or move first finishes that work (a Go after sending its own messages),
// so it acts on the earlier Go's result.
// Every press is one Go: none is dropped, none fires a cue twice.
import { completePlan, planFire, runGoFollowUp, sendGoOsc, stateAfterGo, type FirePlan, type GoActions, type GoPlan, type GoState } from "./go";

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
  // The Go still being applied: the state it was planned on and what it fires (its next cue is
  // looked for once, by whichever needs it first).
  let pending: { state: GoState; fire: FirePlan; plan?: GoPlan } | null = null;
  const planOf = (applying: NonNullable<typeof pending>) => (applying.plan ??= completePlan(applying.state, applying.fire));
  const settle = () => {
    const applying = pending;
    if (!applying) return;
    pending = null;
    const plan = planOf(applying);
    runGoFollowUp(plan, actions);
    carriedOut?.(plan);
  };
  const go = () => {
    // A press that comes before the previous Go was applied is planned on the state that Go will
    // leave, and that Go is applied after this one's messages left: they wait for nothing.
    const state = pending ? stateAfterGo(pending.state, planOf(pending)) : read();
    const fire = planFire(state);
    sendGoOsc(fire.effects, actions);
    settle();
    pending = { state, fire };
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

// A task of its own, after the current event and the rendering it causes. One channel carries
// every such task, in order: a channel made for each Go cost more than its message.
let channel: MessageChannel | null = null;
const waiting: (() => void)[] = [];
export function nextTask(task: () => void): void {
  if (!channel) {
    channel = new MessageChannel();
    channel.port1.onmessage = () => waiting.shift()?.();
  }
  waiting.push(task);
  channel.port2.postMessage(null);
}
