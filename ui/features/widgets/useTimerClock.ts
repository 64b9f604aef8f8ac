// Timers as widgets show them: each definition with its runtime, redrawn at every display frame
// while one of them runs.
import { useEffect, useState } from "react";
import { useSessionSelector, useShowSelector } from "../show/hooks";
import type { TimerDefinition, TimerRuntime } from "../show/stateTypes";
import { timerValue } from "./timeText";

export interface ShownTimer {
  id: string;
  name: string;
  color: string;
  direction: string;
  running: boolean;
  value: number;
  known: boolean;
}

const NO_TIMERS: TimerDefinition[] = [];
const NO_RUNTIMES: Record<string, TimerRuntime> = {};
const MISSING: Partial<TimerDefinition> = { name: "Timer", direction: "countUp", startingAt: 0, allowNegative: false, color: "#9e9e9e" };

export function useFrameClock(active: boolean): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!active) return;
    let frame = requestAnimationFrame(function tick() {
      setNow(Date.now());
      frame = requestAnimationFrame(tick);
    });
    return () => cancelAnimationFrame(frame);
  }, [active]);
  return active ? Date.now() : now;
}

export function useShownTimers(ids?: readonly string[]): ShownTimer[] {
  const definitions = useShowSelector((state) => state.settings?.timers ?? NO_TIMERS);
  const runtimes = useSessionSelector((state) => state.root?.timers ?? NO_RUNTIMES);
  const wanted = ids ?? definitions.map((d) => d.id);
  const running = wanted.some((id) => (runtimes as Record<string, TimerRuntime>)[id]?.running);
  const now = useFrameClock(running);
  return wanted.map((id) => {
    const found = definitions.find((d) => d.id === id);
    const definition = found ?? MISSING;
    const runtime = (runtimes as Record<string, TimerRuntime | undefined>)[id];
    return {
      id,
      name: String(definition.name ?? "Timer"),
      color: String(definition.color ?? "#9e9e9e"),
      direction: String(definition.direction ?? "countUp"),
      running: !!runtime?.running,
      value: timerValue(runtime, definition, now),
      known: !!found,
    };
  });
}
