import { describe, expect, it } from "vitest";
import type { Cue, StandbyState } from "../showTypes";
import type { GoActions, GoState } from "./go";
import { createShowCaller, nextTask } from "./showCalling";

const cue = (n: number, over: Partial<Cue> = {}): Cue => ({
  id: String(n),
  cueNumber: String(n),
  cueCategory: "lx",
  cueNotes: null,
  cueDescription: "",
  cuePosition: { x: 0, y: 700 - n, page: 1 },
  cueDestination: null,
  cueExtensions: [{ osc: { sendString: `/cue ${n}`, networkDestinationId: "d" } }],
  ignoredWarningTypes: [],
  cueDestinationShape: "none",
  cueDestinationStrikethrough: false,
  ...over,
});

// A window's stores in miniature: the session a Go writes and Back restores, the OSC sent, and
// the tasks the caller leaves for after the event (run only when the test says).
function showOf(cues: Cue[]) {
  let session = { selection: [] as string[], standby: {} as Record<string, StandbyState> };
  const history: (typeof session)[] = [];
  const sent: string[] = [];
  // What the caller did, in order: the messages sent and the session changes written.
  const log: string[] = [];
  const tasks: (() => void)[] = [];
  const read = (): GoState => {
    const now = session;
    return {
      cues,
      selection: now.selection,
      linkedGroup: (ids) => {
        const wanted = new Set(ids);
        for (const c of cues) if (c.cueDestination && "cueId" in c.cueDestination && wanted.has(c.id)) wanted.add(c.cueDestination.cueId);
        return cues.filter((c) => wanted.has(c.id)).map((c) => c.id);
      },
      networkDestinations: [{ id: "d", name: "Desk", ipAddress: "127.0.0.1", port: 9000 }],
      visibilityOf: () => "visible",
      standbyOf: (id) => now.standby[id] ?? "ready",
    };
  };
  const actions: GoActions = {
    startTimer: () => undefined,
    stopTimer: () => undefined,
    resetTimer: () => undefined,
    timerValue: () => 0,
    timerStarted: () => false,
    setExtensionDisplayTime: () => undefined,
    sendOsc: (text) => {
      sent.push(text);
      log.push(`send ${text}`);
    },
    completeAndSelect: (fired, next) => {
      log.push(`write ${fired.join(",")}`);
      history.push(session);
      session = { selection: [...next], standby: { ...session.standby, ...Object.fromEntries(fired.map((id) => [id, "complete" as const])) } };
    },
    now: () => 0,
  };
  const caller = createShowCaller({
    read,
    actions,
    select: (ids) => void (session = { ...session, selection: [...ids] }),
    back: () => void (session = history.pop() ?? session),
    defer: (task) => void tasks.push(task),
  });
  return {
    caller,
    sent,
    log,
    session: () => session,
    runTasks: () => tasks.splice(0).forEach((task) => task()),
  };
}

describe("show calling", () => {
  const cues = Array.from({ length: 6 }, (_, i) => cue(i + 1));

  it("sends a Go's messages in its event and writes the session after it", () => {
    const show = showOf(cues);
    show.caller.go();
    expect(show.sent).toEqual(["/cue 1"]);
    expect(show.session().selection).toEqual([]);
    show.runTasks();
    expect(show.session()).toEqual({ selection: ["2"], standby: { "1": "complete" } });
  });

  // Presses that come faster than the window gets to its own work each fire the next cue, once.
  it("counts every press, however close, each on the previous one's result", () => {
    const show = showOf(cues);
    for (let i = 0; i < 4; i += 1) show.caller.go();
    show.runTasks();
    show.caller.go();
    show.caller.go();
    expect(show.sent).toEqual(["/cue 1", "/cue 2", "/cue 3", "/cue 4", "/cue 5", "/cue 6"]);
    show.caller.go();
    show.runTasks();
    expect(show.sent).toHaveLength(6);
    expect(Object.keys(show.session().standby).sort()).toEqual(["1", "2", "3", "4", "5", "6"]);
  });

  // The earlier Go's session change waits: the window's own work never holds a Go's messages.
  it("sends a press's messages before it applies the Go still pending", () => {
    const show = showOf(cues);
    show.caller.go();
    show.caller.go();
    expect(show.sent).toEqual(["/cue 1", "/cue 2"]);
    expect(show.session()).toEqual({ selection: ["2"], standby: { "1": "complete" } });
    expect(show.log).toEqual(["send /cue 1", "send /cue 2", "write 1"]);
  });

  it("undoes exactly the last Go with Back, even one still being applied", () => {
    const show = showOf(cues);
    show.caller.go();
    show.caller.go();
    show.caller.back();
    expect(show.session()).toEqual({ selection: ["2"], standby: { "1": "complete" } });
    show.caller.go();
    show.runTasks();
    expect(show.sent).toEqual(["/cue 1", "/cue 2", "/cue 2"]);
    expect(show.session()).toEqual({ selection: ["3"], standby: { "1": "complete", "2": "complete" } });
  });

  // The table's Go button: the row's cue, whatever was selected before, then the ready cue after it.
  it("fires the given cue with goCue and selects the next ready cue after it", () => {
    const linked = [cue(1), cue(2), cue(3, { cueDestination: { cueId: "4" } as Cue["cueDestination"] }), cue(4), cue(5)];
    const show = showOf(linked);
    show.caller.go();
    show.caller.goCue("3");
    show.runTasks();
    expect(show.sent).toEqual(["/cue 1", "/cue 3", "/cue 4"]);
    expect(show.session().selection).toEqual(["5"]);
    expect(show.caller.stateNow().standbyOf("2")).toBe("ready");
  });
});

describe("the task after the event", () => {
  it("runs each task once, after the event that gave it, in the order given, one given from a task after it", async () => {
    const ran: string[] = [];
    nextTask(() => {
      ran.push("first");
      nextTask(() => ran.push("from first"));
    });
    nextTask(() => ran.push("second"));
    expect(ran).toEqual([]);
    // A task given now, which gives one more: it runs after all of the above.
    await new Promise<void>((resolve) => nextTask(() => nextTask(resolve)));
    expect(ran).toEqual(["first", "second", "from first"]);
  });
});
