// @vitest-environment jsdom
import { produce } from "immer";
import { beforeAll, describe, expect, it, vi } from "vitest";

import type { SrcCommonModule } from "../../foundation/srcCommonModule";
import { SESSION_KEYS } from "./sessionTransformScope";
import type { SessionState } from "./stateTypes";
import { applySessionTransforms, type SessionTransformStep } from "./stores";
import { createTestStores, showModelForTests } from "./testStores";

const cueId = (n: number) => `0190aaaa-0000-7000-8000-${String(n).padStart(12, "0")}`;
const TIMER = "00000000-0000-4000-8000-000000000001";
const ran = (count: number) => Object.fromEntries(Array.from({ length: count }, (_, i) => [cueId(i), i % 7 === 3 ? "standby" : "complete"]));

// Sessions as a window may hold them: a show well under way, one whose standby map is missing or
// null, one of the earlier layout, one whose user has no lists yet.
const SESSIONS: Record<string, Record<string, unknown>> = {
  running: {
    selectedCuesEditByUsername: { __default__: [cueId(1)], Ana: [cueId(2), cueId(3)] },
    selectedCuesPerformanceByUsername: { __default__: [cueId(40)], Ana: [] },
    cueStandbyStates: ran(40),
    root: { timers: { [TIMER]: { running: true, startTime: 1000, stashedTime: 0 } } },
  },
  "no standby map": { selectedCuesEditByUsername: { __default__: [] }, selectedCuesPerformanceByUsername: { __default__: [] }, root: { timers: {} } },
  "null standby map": { selectedCuesEditByUsername: { __default__: [] }, selectedCuesPerformanceByUsername: { __default__: [] }, cueStandbyStates: null },
  "earlier layout": { selectedCuesEdit: [cueId(5)], selectedCuesPerformance: [cueId(6)], cueStandbyStates: { [cueId(6)]: "complete" } },
  "user without lists": { selectedCuesEditByUsername: { Ana: [cueId(1)] }, selectedCuesPerformanceByUsername: {}, cueStandbyStates: ran(3) },
};

const STEPS: Record<string, SessionTransformStep[]> = {
  go: [
    ["setCueStandbyState", [[cueId(40), cueId(41)], "complete"]],
    ["setSelectedCuesPerformance", [[cueId(42)], "__default__"]],
  ],
  back: [
    ["setCueStandbyState", [[cueId(2)], "ready"]],
    ["setSelectedCuesPerformance", [[cueId(2)]]],
  ],
  "standby then delete, one absent": [
    ["setCueStandbyState", [[cueId(1)], "standby"]],
    ["deleteCueStandbyStates", [[cueId(1), cueId(2), cueId(99)]]],
  ],
  "empty list": [["setCueStandbyState", [[], "ready"]]],
  "selection moves of a named user": [
    ["toggleSelectCueEdit", [cueId(3), "Ana"]],
    ["deselectAllCuesExceptPerformance", [[cueId(40)], "Ana"]],
    ["clearAllCueSelections", [" Ana"]],
  ],
  "ensure for a new user": [["ensureActiveSessionSelections", ["Bo"]]],
  "a timer with the standby states": [
    ["startTimer", [TIMER, 5000]],
    ["setCueStandbyState", [[cueId(7)], "ready"]],
  ],
};

// The whole session given to the module, its answer taken over key by key: the write every
// scoped one must equal.
function wholeWrite(module: SrcCommonModule, session: Record<string, unknown>, steps: SessionTransformStep[]): Record<string, unknown> {
  const plain = JSON.parse(JSON.stringify(session)) as Record<string, unknown>;
  const answer = steps.reduce((state, [name, args]) => module.apply_session_state_transform(name, state, args), plain);
  const out = { ...session };
  for (const key of SESSION_KEYS) {
    if (answer[key] === undefined || answer[key] === null) delete out[key];
    else if (JSON.stringify(answer[key]) !== JSON.stringify(session[key])) out[key] = answer[key];
  }
  return out;
}

const scopedWrite = (session: Record<string, unknown>, steps: SessionTransformStep[]) =>
  produce(session, (draft) => void applySessionTransforms(draft as unknown as SessionState, steps));

// The error text a write fails with, or null.
function wholeFailure(write: () => unknown): string | null {
  try {
    write();
  } catch (error) {
    return error instanceof Error ? error.message : String(error);
  }
  return null;
}

let module: SrcCommonModule;
beforeAll(async () => {
  module = await showModelForTests();
  await createTestStores();
});

describe("session transforms on the part they touch", () => {
  const cases = Object.keys(SESSIONS).flatMap((session) => Object.keys(STEPS).map((steps) => [session, steps]));
  it.each(cases)("on the %s session, %s writes what the whole session's write gives, and leaves the rest as it was", (session, steps) => {
    const before = structuredClone(SESSIONS[session]);
    const whole = wholeWrite(module, before, STEPS[steps]);
    const scoped = scopedWrite(before, STEPS[steps]);
    expect(scoped).toEqual(whole);
    // Parts that neither changes keep their objects.
    for (const key of Object.keys(before)) if (whole[key] === before[key]) expect(scoped[key]).toBe(before[key]);
    expect(before).toEqual(SESSIONS[session]);
  });

  it.each([
    ["a standby state of another case", [["setCueStandbyState", [[cueId(1)], "Ready"]]]],
    ["ids that are no list", [["setCueStandbyState", [cueId(1), "ready"]]]],
    ["deleted ids that are no list", [["deleteCueStandbyStates", [cueId(1)]]]],
  ] as [string, SessionTransformStep[]][])("refuses %s with the module's own error", (_, steps) => {
    const session = structuredClone(SESSIONS.running);
    const refusal = wholeFailure(() => wholeWrite(module, session, steps));
    expect(refusal).not.toBeNull();
    expect(wholeFailure(() => scopedWrite(session, steps))).toBe(refusal);
  });

  it("a Go gives the module the standby states of the cues it fires alone, however many ran before", () => {
    const session = { ...structuredClone(SESSIONS.running), cueStandbyStates: ran(500) };
    const seen = vi.spyOn(module, "apply_session_state_transform");
    try {
      scopedWrite(session, STEPS.go);
      const given = seen.mock.calls.map(([, state]) => state as Record<string, unknown>);
      expect(Object.keys(given[0].cueStandbyStates as object)).toEqual([cueId(40), cueId(41)]);
      expect(Object.keys(given[0]).sort()).toEqual(["cueStandbyStates", "selectedCuesEditByUsername", "selectedCuesPerformanceByUsername"]);
    } finally {
      seen.mockRestore();
    }
  });
});
