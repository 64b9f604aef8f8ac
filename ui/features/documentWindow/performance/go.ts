// Go and Back. Go fires the selection's linked group (or, with nothing selected, the next cue
// to run with its group): each extension once, in order; then in one session change marks the
// fired cues complete and selects the next ready group. Back undoes the newest such change.
//
// Of a Go's extensions the OSC messages go out first, all of them in their order, and the timer
// and clock extensions follow in theirs: the messages are what the show's other systems act on,
// and nothing the window does to its own state (a timer started, a time stamped, the rendering
// that follows) is to stand before them.
import { DEFAULT_TIMER_ID, type Cue, type CueExtension, type NetworkDestination } from "../showTypes";
import { nextCueToRun, type RunState } from "./nextCue";
import { resolveOscDestination } from "./oscDestination";

export interface GoState extends RunState {
  selection: readonly string[];
  // The closure of the cues under their links, in the show's cue order.
  linkedGroup(cueIds: readonly string[]): string[];
  networkDestinations: readonly NetworkDestination[];
}

export type ExtensionEffect =
  | { kind: "timerStart" | "timerPause" | "timerReset" | "timerRecord"; cueId: string; index: number; timerId: string }
  | { kind: "clock"; cueId: string; index: number }
  | { kind: "osc"; cueId: string; index: number; oscString: string; ip: string; port: number }
  | { kind: "oscSkipped"; cueId: string; index: number; reason: string };

export interface GoPlan {
  fired: string[];
  effects: ExtensionEffect[];
  next: Cue | null;
  nextGroup: string[];
}

function extensionEffects(cue: Cue, destinations: readonly NetworkDestination[]): ExtensionEffect[] {
  const effects: ExtensionEffect[] = [];
  const counts = { timer: 0, clock: 0, osc: 0, flag: 0 };
  cue.cueExtensions.forEach((extension: CueExtension) => {
    if (extension.timer) {
      const index = counts.timer++;
      const timerId = extension.timer.timerId || DEFAULT_TIMER_ID;
      const kind = ({ start: "timerStart", pause: "timerPause", reset: "timerReset", record: "timerRecord" } as const)[extension.timer.command as "start"];
      if (kind) effects.push({ kind, cueId: cue.id, index, timerId });
    } else if (extension.clock) effects.push({ kind: "clock", cueId: cue.id, index: counts.clock++ });
    else if (extension.osc) {
      const index = counts.osc++;
      const target = resolveOscDestination(destinations, extension.osc.networkDestinationId);
      effects.push(
        target.ok
          ? { kind: "osc", cueId: cue.id, index, oscString: extension.osc.sendString, ip: target.ip, port: target.port }
          : { kind: "oscSkipped", cueId: cue.id, index, reason: target.reason },
      );
    } else if (extension.flag) counts.flag++;
  });
  return effects;
}

// What a Go fires: the cues and their extensions' effects. The OSC messages are known from
// this alone, so that they can leave before the next cue is looked for.
export interface FirePlan {
  fired: string[];
  effects: ExtensionEffect[];
}

export function planFire(state: GoState): FirePlan {
  let fired: string[];
  if (state.selection.length > 0) fired = state.linkedGroup(state.selection);
  else {
    const next = nextCueToRun(state);
    fired = next ? state.linkedGroup([next.id]) : [];
  }
  const wanted = new Set(fired);
  const byId = new Map(state.cues.filter((c) => wanted.has(c.id)).map((c) => [c.id, c]));
  const effects = fired.flatMap((id) => {
    const cue = byId.get(id);
    return cue ? extensionEffects(cue, state.networkDestinations) : [];
  });
  return { fired, effects };
}

/** The rest of the plan: the next cue to run after what `fire` fires, and its group. */
export function completePlan(state: GoState, fire: FirePlan): GoPlan {
  const next = nextCueToRun(state, fire.fired);
  return { ...fire, next, nextGroup: next ? state.linkedGroup([next.id]) : [] };
}

export function planGo(state: GoState): GoPlan {
  return completePlan(state, planFire(state));
}

// What running a Go needs from the window: the stores' actions and the core.
export interface GoActions {
  startTimer(timerId: string): void;
  stopTimer(timerId: string): void;
  resetTimer(timerId: string): void;
  // The value the timer shows now (its starting value when it never ran).
  timerValue(timerId: string): number;
  // Whether the timer ever ran since it was last reset.
  timerStarted(timerId: string): boolean;
  setExtensionDisplayTime(cueId: string, kind: "timer" | "clock", index: number, value: number | null): void;
  sendOsc(oscString: string, ip: string, port: number): void;
  // One session change, origin "performance-execute", recorded with the fired ids.
  completeAndSelect(fired: readonly string[], nextSelection: readonly string[]): void;
  now(): number;
}

// The OSC messages of a Go, in the order of their extensions.
export function sendGoOsc(effects: readonly ExtensionEffect[], actions: Pick<GoActions, "sendOsc">): void {
  for (const effect of effects) if (effect.kind === "osc") actions.sendOsc(effect.oscString, effect.ip, effect.port);
}

// Everything of a Go after its OSC messages: the other extensions in their order, then the
// session change.
export function runGoFollowUp(plan: GoPlan, actions: GoActions): void {
  for (const effect of plan.effects) {
    switch (effect.kind) {
      case "timerStart":
        actions.startTimer(effect.timerId);
        break;
      case "timerPause": {
        actions.stopTimer(effect.timerId);
        actions.setExtensionDisplayTime(effect.cueId, "timer", effect.index, actions.timerValue(effect.timerId));
        break;
      }
      case "timerReset":
        actions.stopTimer(effect.timerId);
        actions.resetTimer(effect.timerId);
        break;
      case "timerRecord":
        if (actions.timerStarted(effect.timerId)) actions.setExtensionDisplayTime(effect.cueId, "timer", effect.index, actions.timerValue(effect.timerId));
        break;
      case "clock":
        actions.setExtensionDisplayTime(effect.cueId, "clock", effect.index, actions.now());
        break;
      case "osc":
      case "oscSkipped":
        break;
    }
  }
  if (plan.fired.length > 0) actions.completeAndSelect(plan.fired, plan.nextGroup);
}

// The OSC messages go out first (see the header).
export function runGoEffects(plan: GoPlan, actions: GoActions): void {
  sendGoOsc(plan.effects, actions);
  runGoFollowUp(plan, actions);
}

/** The state as it is once `plan` has been carried out: its cues complete, its next group selected. */
export function stateAfterGo(state: GoState, plan: GoPlan): GoState {
  if (plan.fired.length === 0) return state;
  const fired = new Set(plan.fired);
  return { ...state, selection: plan.nextGroup, standbyOf: (id) => (fired.has(id) ? "complete" : state.standbyOf(id)) };
}

/** The next Gos from `state`, as they would be planned. */
export function nextGoPlans(state: GoState, count: number): GoPlan[] {
  const plans: GoPlan[] = [];
  for (let i = 0; i < count; i += 1) {
    const plan = planGo(state);
    if (plan.fired.length === 0) break;
    plans.push(plan);
    state = stateAfterGo(state, plan);
  }
  return plans;
}
