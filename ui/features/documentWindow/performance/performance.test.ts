import { describe, expect, it, vi } from "vitest";
import type { CategoryVisibility, Cue, StandbyState } from "../showTypes";
import { followScrollTop } from "./follow";
import { nextGoPlans, planGo, runGoEffects, stateAfterGo, type GoActions, type GoState } from "./go";
import { nextCueToRun } from "./nextCue";
import { oscRunResultText, resolveOscDestination } from "./oscDestination";
import { extendOrShrink, selectNext, selectPrevious, type SelectionState } from "./selectionMoves";
import { timerShownValue } from "./timers";
import { planCircle, planFlag, planStrikethrough } from "./destinationKeys";
import { placeholderCategory } from "../showTypes";

const mk = (id: string, category = "lx", over: Partial<Cue> = {}): Cue => ({
  id,
  cueNumber: id,
  cueCategory: category,
  cueNotes: null,
  cueDescription: "",
  cuePosition: { x: 0, y: 0, page: 1 },
  cueDestination: null,
  cueExtensions: [],
  ignoredWarningTypes: [],
  cueDestinationShape: "none",
  cueDestinationStrikethrough: false,
  ...over,
});

// Links are followed both ways, and the group comes in the show's order.
function groups(cues: Cue[]) {
  return (ids: readonly string[]) => {
    const members = new Set(ids);
    let grown = true;
    while (grown) {
      grown = false;
      for (const c of cues) {
        const to = c.cueDestination && "cueId" in c.cueDestination ? c.cueDestination.cueId : null;
        if (to && members.has(c.id) !== members.has(to)) {
          members.add(c.id);
          members.add(to);
          grown = true;
        }
      }
    }
    return cues.filter((c) => members.has(c.id)).map((c) => c.id);
  };
}

function state(cues: Cue[], over: { standby?: Record<string, StandbyState>; visibility?: Record<string, CategoryVisibility>; selection?: string[] } = {}): GoState & SelectionState {
  return {
    cues,
    standbyOf: (id) => over.standby?.[id] ?? "ready",
    visibilityOf: (c) => over.visibility?.[c] ?? "visible",
    selection: over.selection ?? [],
    linkedGroup: groups(cues),
    networkDestinations: [{ id: "d1", name: "Desk", ipAddress: "127.0.0.1", port: 9000 }],
  };
}

describe("next cue to run", () => {
  const cues = [mk("1"), mk("2", "sk"), mk("3"), mk("4", "hid"), mk("5")];
  it("is the first ready visible cue after the last complete one", () => {
    const visibility = { sk: "skipped", hid: "hidden" } as const;
    expect(nextCueToRun(state(cues, { visibility }))?.id).toBe("1");
    expect(nextCueToRun(state(cues, { visibility, standby: { "1": "complete" } }))?.id).toBe("3");
    expect(nextCueToRun(state(cues, { visibility, standby: { "3": "complete", "1": "ready" } }))?.id).toBe("5");
    expect(nextCueToRun(state(cues, { visibility }), ["5"])).toBeNull();
    expect(nextCueToRun(state(cues, { visibility, standby: { "1": "complete", "3": "standby" } }))?.id).toBe("5");
  });
});

describe("OSC destinations", () => {
  it.each([
    [[], "d1", "No network destinations configured"],
    [[{ id: "d1", name: "", ipAddress: "10.0.0.1", port: 1 }], null, "No network destination selected"],
    [[{ id: "d1", name: "", ipAddress: "10.0.0.1", port: 1 }], "d9", "No network destination selected"],
    [[{ id: "d1", name: "", ipAddress: "10.0.0.256", port: 1 }], "d1", "Selected network destination has no valid IP address"],
    [[{ id: "d1", name: "", ipAddress: "host.local", port: 1 }], "d1", "Selected network destination has no valid IP address"],
    [[{ id: "d1", name: "", ipAddress: "10.0.0.1", port: 65536 }], "d1", "Selected network destination has no valid port"],
    [[{ id: "d1", name: "", ipAddress: "10.0.0.1", port: "123456" }], "d1", "Selected network destination has no valid port"],
  ])("%j / %s: %s", (destinations, id, reason) => {
    const target = resolveOscDestination(destinations, id);
    expect(target).toEqual({ ok: false, reason });
    expect(oscRunResultText(target)).toBe(`Can't send OSC message: ${reason}`);
  });
  it("sends to a valid one", () => {
    expect(resolveOscDestination([{ id: "d1", name: "", ipAddress: "192.168.1.20", port: "8000" }], "d1")).toEqual({ ok: true, ip: "192.168.1.20", port: 8000 });
    expect(oscRunResultText(null)).toBe("No OSC data to send");
  });
});

describe("Go", () => {
  const osc = (dest: string | null) => ({ osc: { sendString: "/go", networkDestinationId: dest } });
  const cues = [
    mk("1", "lx", { cueExtensions: [{ timer: { command: "pause", displayTime: null, timerId: "t" } }, osc("d1"), osc("missing"), { clock: { displayTime: null } }] }),
    mk("2", "lx", { cueDestination: { cueId: "1" } }),
    mk("3", "sk"),
    mk("4"),
  ];
  function actions(): GoActions & { calls: string[] } {
    const calls: string[] = [];
    return {
      calls,
      startTimer: (t) => calls.push(`start ${t}`),
      stopTimer: (t) => calls.push(`stop ${t}`),
      resetTimer: (t) => calls.push(`reset ${t}`),
      timerValue: () => 1234,
      timerStarted: () => true,
      setExtensionDisplayTime: (id, kind, i, v) => calls.push(`display ${id} ${kind}${i} ${v}`),
      sendOsc: (s, ip, port) => void calls.push(`osc ${s} ${ip}:${port}`),
      completeAndSelect: (fired, next) => calls.push(`complete ${fired.join(",")} select ${next.join(",")}`),
      now: () => 99,
    };
  }
  // The messages leave before the window's own state is written (a timer written first would
  // hold them back by its store's work).
  it("sends the linked group's OSC messages first, then runs its other extensions in order, skips a missing destination and selects the next group", () => {
    const plan = planGo(state(cues, { visibility: { sk: "skipped" } }));
    expect(plan.fired).toEqual(["1", "2"]);
    expect(plan.effects.find((e) => e.kind === "oscSkipped")).toMatchObject({ reason: "No network destination selected", index: 1 });
    const a = actions();
    runGoEffects(plan, a);
    expect(a.calls).toEqual(["osc /go 127.0.0.1:9000", "stop t", "display 1 timer0 1234", "display 1 clock0 99", "complete 1,2 select 4"]);
  });
  it("fires a selected cue of a skipped category", () => {
    expect(planGo(state(cues, { visibility: { sk: "skipped" }, selection: ["3"] })).fired).toEqual(["3"]);
  });
  it("does nothing with nothing to fire", () => {
    const plan = planGo(state(cues, { standby: { "4": "complete" } }));
    const a = actions();
    runGoEffects(plan, a);
    expect(plan.fired).toEqual([]);
    expect(a.calls).toEqual([]);
  });
  // A second Go that comes before the first one's session change has been rendered plans on the
  // state the first left: it fires the next group, never the first one again.
  it("plans a following Go on the state the previous Go leaves", () => {
    const chain = [mk("1"), mk("2"), mk("3", "lx", { cueDestination: { cueId: "4" } as Cue["cueDestination"] }), mk("4")];
    const before = state(chain, { selection: ["2"] });
    const first = planGo(before);
    expect([first.fired, first.nextGroup]).toEqual([["2"], ["3", "4"]]);
    const after = stateAfterGo(before, first);
    expect([after.selection, after.standbyOf("2"), after.standbyOf("1")]).toEqual([["3", "4"], "complete", "ready"]);
    const second = planGo(after);
    expect([second.fired, second.next]).toEqual([["3", "4"], null]);
    expect(stateAfterGo(before, planGo(state([], {})))).toBe(before);
    // The rehearsal of the first Gos plans them the same way, and stops where nothing is left.
    expect(nextGoPlans(before, 5).map((plan) => plan.fired)).toEqual([["2"], ["3", "4"]]);
  });
});

describe("timers", () => {
  it.each([
    [undefined, { running: true, startTime: 1000, stashedTime: 500 }, 2000, 1500],
    [{ id: "t", direction: "countDown", startingAt: 1000 }, { running: false, startTime: 0, stashedTime: 1500 }, 0, 0],
    [{ id: "t", direction: "countDown", startingAt: 1000, allowNegative: true }, { running: false, startTime: 0, stashedTime: 1500 }, 0, -500],
  ])("%j %j at %i shows %i", (definition, runtime, now, value) => {
    expect(timerShownValue(definition, runtime, now)).toBe(value);
  });
});

describe("selection moves", () => {
  const cues = [mk("1"), mk("2", "hid"), mk("3"), mk("4"), mk("5"), mk("6")];
  const s = (selection: string[]) => state(cues, { selection, visibility: { hid: "hidden" } });
  it("moves down and up over visible cues", () => {
    expect(selectNext(s([]))).toEqual(["1"]);
    expect(selectNext(s(["1"]))).toEqual(["3"]);
    expect(selectNext(s(["6"]))).toBeNull();
    expect(selectPrevious(s(["3"]))).toEqual(["1"]);
    expect(selectPrevious(s([]))).toBeNull();
  });
  it("extends with Shift+Down twice and shrinks back with Shift+Up", () => {
    let selection = ["3"];
    const toggle = (down: boolean) => {
      const id = extendOrShrink(s(selection), down);
      if (id) selection = selection.includes(id) ? selection.filter((x) => x !== id) : [...selection, id];
    };
    toggle(true);
    toggle(true);
    expect(selection).toEqual(["3", "4", "5"]);
    toggle(false);
    expect(selection).toEqual(["3", "4"]);
    toggle(false);
    expect(selection).toEqual(["3"]);
  });
});

describe("following", () => {
  const base = { targetY: 1000, companionYs: [], scrollTop: 0, viewHeight: 600 };
  it.each([
    ["manualScrolling", 0, base, null],
    ["alwaysFollow", 0, base, 950],
    ["alwaysFollow", 1, base, 450],
    ["alwaysFollow", 0.5, base, 700],
    ["jumpWhenOffScreen", 0, { ...base, scrollTop: 800 }, null],
    ["jumpWhenOffScreen", 0, base, 950],
    ["alwaysFollow", 0, { ...base, targetY: 20 }, 0],
    ["alwaysFollow", 1, { ...base, companionYs: [900] }, 450],
    ["alwaysFollow", 0, { ...base, companionYs: [700] }, 675],
  ] as const)("%s at %f", (mode, position, input, top) => {
    expect(followScrollTop({ ...input, mode, position })).toBe(top);
  });
});

describe("the f, c and x keys", () => {
  const page = (y: number) => ({ pagePosition: { x: 10, y, page: 1 }, highlightPosition: null });
  const cats = (vis: Record<string, CategoryVisibility> = {}) =>
    ["lx", "sd"].map((id) => ({ ...placeholderCategory(id), visibility: vis[id] ?? "visible" }));
  const cues = [
    mk("a", "lx", { cueDestination: page(100), cueDestinationShape: "circle" }),
    mk("b", "lx", { cueDestination: { cueId: "a" } }),
    mk("c", "sd", { cueDestination: page(200), cueDestinationStrikethrough: true }),
    mk("d", "sd"),
    mk("e", "lx", { cueExtensions: [{ flag: { flagged: true, note: "keep" } }] }),
  ];
  const keys = (selection: string[], vis?: Record<string, CategoryVisibility>) => ({ cues, selection, categories: cats(vis) });

  it.each([
    // A linked cue stands for its anchor's label, counted once; cues without a page destination are left out.
    [["b", "a", "d"], { ids: ["a"], shape: "none" }],
    [["a", "c"], { ids: ["a", "c"], shape: "circle" }],
    [["d"], null],
  ] as const)("c on %j", (selection, plan) => {
    expect(planCircle(keys([...selection]))).toEqual(plan);
  });

  it.each([
    [["c"], { ids: ["c"], strike: false }],
    [["c", "a"], { ids: ["c", "a"], strike: true }],
    [["d"], null],
  ] as const)("x on %j", (selection, plan) => {
    expect(planStrikethrough(keys([...selection]))).toEqual(plan);
  });

  it.each([
    [["c", "a"], { sd: "hidden" }, { cueId: "a", setFlag: true }],
    // A skipped category's cues are drawn and run when selected: f flags them.
    [["c", "a"], { sd: "skipped" }, { cueId: "c", setFlag: true }],
    [["d"], {}, { cueId: "d", setFlag: true }],
    [["e", "a"], {}, { cueId: "e", setFlag: false }],
    [["c"], { sd: "hidden" }, null],
    [[], {}, null],
  ] as const)("f on %j with %j", (selection, vis, plan) => {
    expect(planFlag(keys([...selection], vis))).toEqual(plan);
  });
});
