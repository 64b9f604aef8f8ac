// The value a timer shows at a moment, from its definition and its running state.
import type { TimerDefinition, TimerRuntime } from "../showTypes";

export function timerShownValue(definition: Partial<TimerDefinition> | undefined, runtime: TimerRuntime | undefined, now: number): number {
  const direction = definition?.direction ?? "countUp";
  const startingAt = definition?.startingAt ?? 0;
  const allowNegative = definition?.allowNegative ?? false;
  const elapsed = (runtime?.stashedTime ?? 0) + (runtime?.running ? now - runtime.startTime : 0);
  const value = direction === "countDown" ? startingAt - elapsed : startingAt + elapsed;
  return value < 0 && !allowNegative ? 0 : value;
}
