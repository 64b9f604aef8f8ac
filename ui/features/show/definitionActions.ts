// Warning, timer-definition and network-destination actions: never undone.
import type { CueExtension } from "../cues/cueTypes";
import { uniqueId } from "../cues/cueRelations";
import { findIn, moveListItem } from "./draftLists";
import { extensionKind } from "./showActions";
import { SHOW_TIMER_ID } from "./showDefaults";
import type { NetworkDestination, ShowState, TimerDefinition } from "./stateTypes";
import { applySessionTransform, writeSessionState, writeShowState } from "./stores";

const write = (prefix: string, name: string, edit: (state: ShowState) => void) =>
  writeShowState(edit, { origin: `exclude-undo:${prefix}:${name}` });

// Copies the defined keys of a partial (but never its id).
function assignDefined(target: Record<string, unknown>, partial: Record<string, unknown>): void {
  for (const [key, value] of Object.entries(partial)) if (key !== "id" && value !== undefined) target[key] = structuredClone(value);
}

export const warningActions = {
  ignore: (cueId: string, warningType: string) =>
    write("warning", "ignore", (state) => {
      const cue = findIn(state.cues, cueId);
      if (!cue) return;
      const ignored = ((cue.ignoredWarningTypes as string[] | undefined) ??= []);
      if (!ignored.includes(warningType)) ignored.push(warningType);
    }),
  unignore: (cueId: string, warningType: string) =>
    write("warning", "unignore", (state) => {
      const cue = findIn(state.cues, cueId);
      if (cue && Array.isArray(cue.ignoredWarningTypes)) cue.ignoredWarningTypes = cue.ignoredWarningTypes.filter((t) => t !== warningType);
    }),
  setWarningTypeDisabled: (warningType: string, disabled: boolean) =>
    write("warning", "setWarningTypeDisabled", (state) => {
      const types = (state.settings.disabledWarningTypes ??= []);
      if (disabled && !types.includes(warningType)) types.push(warningType);
      if (!disabled) state.settings.disabledWarningTypes = types.filter((t) => t !== warningType);
    }),
};

const isStopwatchOf = (widgetType: unknown, timerId: string) =>
  typeof widgetType === "object" && widgetType !== null && (widgetType as { stopwatch?: { timerId?: string } }).stopwatch?.timerId === timerId;

export const timerDefinitionActions = {
  addTimerDefinition: (partial: Partial<TimerDefinition> = {}) =>
    write("timer", "addTimerDefinition", (state) => {
      const id = uniqueId(state.settings.timers);
      state.settings.timers.push({
        id,
        name: partial.name || `Timer ${id}`,
        color: partial.color || "#7033FF",
        direction: partial.direction || "countUp",
        startingAt: partial.startingAt || 0,
        allowNegative: partial.allowNegative || false,
      });
    }),
  updateTimerDefinition: (id: string, partial: Partial<TimerDefinition>) =>
    write("timer", "updateTimerDefinition", (state) => {
      const timer = state.settings.timers.find((t) => t.id === id);
      if (timer) assignDefined(timer, partial);
    }),
  deleteTimerDefinition: (id: string) => {
    if (id === SHOW_TIMER_ID) return;
    write("timer", "deleteTimerDefinition", (state) => {
      if (!state.settings.timers.some((t) => t.id === id)) return;
      state.settings.timers = state.settings.timers.filter((t) => t.id !== id);
      for (const cue of state.cues) {
        const kept = cue.cueExtensions.filter(
          (e: CueExtension) => !(extensionKind(e) === "timer" && (e as { timer: { timerId: string } }).timer.timerId === id),
        );
        if (kept.length !== cue.cueExtensions.length) cue.cueExtensions = kept;
      }
      for (const user of Object.values(state.userSettingsByUsername)) {
        for (const layout of [user.performanceLayout, user.widgetsWindowLayout]) {
          if (layout?.widgets?.some((w) => isStopwatchOf(w.widgetType, id))) layout.widgets = layout.widgets.filter((w) => !isStopwatchOf(w.widgetType, id));
        }
      }
    });
    writeSessionState((session) => applySessionTransform(session, "deleteTimerRuntime", [id]));
  },
  moveTimerDefinitionPosition: (from: number, to: number) =>
    write("timer", "moveTimerDefinitionPosition", (state) => moveListItem(state.settings.timers, from, to)),
};

export const networkDestinationActions = {
  addNetworkDestination: (partial: Partial<NetworkDestination> = {}) =>
    write("networkDestination", "addNetworkDestination", (state) => {
      const id = uniqueId(state.settings.networkDestinations);
      state.settings.networkDestinations.push({
        id,
        name: partial.name || `Destination ${id}`,
        ipAddress: partial.ipAddress ?? null,
        port: partial.port ?? null,
      });
    }),
  updateNetworkDestination: (id: string, partial: Partial<NetworkDestination>) =>
    write("networkDestination", "updateNetworkDestination", (state) => {
      const destination = state.settings.networkDestinations.find((d) => d.id === id);
      if (destination) assignDefined(destination, partial);
    }),
  deleteNetworkDestination: (id: string) =>
    write("networkDestination", "deleteNetworkDestination", (state) => {
      if (!state.settings.networkDestinations.some((d) => d.id === id)) return;
      state.settings.networkDestinations = state.settings.networkDestinations.filter((d) => d.id !== id);
      for (const cue of state.cues) {
        for (const e of cue.cueExtensions) {
          const osc = (e as { osc?: { networkDestinationId: unknown } }).osc;
          if (extensionKind(e) === "osc" && osc && osc.networkDestinationId === id) osc.networkDestinationId = null;
        }
      }
    }),
  moveNetworkDestinationPosition: (from: number, to: number) =>
    write("networkDestination", "moveNetworkDestinationPosition", (state) => moveListItem(state.settings.networkDestinations, from, to)),
};
