import { describe, expect, it } from "vitest";
import type { CueExtension } from "../../cues/cueTypes";
import {
  canAddExtension,
  canRemoveExtension,
  destinationName,
  extensionTargets,
  flagNoteToStore,
  flagTooltip,
  oscTestResultText,
  oscTestTarget,
  timerChoices,
  timerCommandTooltip,
  timerSelectedTooltip,
} from "./extensionRules";

const SHOW = "00000000-0000-4000-8000-000000000001";
const T2 = "00000000-0000-4000-8000-0000000000b2";
const flag: CueExtension = { flag: { flagged: false, note: null } };
const clock: CueExtension = { clock: { displayTime: null } };
const osc: CueExtension = { osc: { sendString: "/go", networkDestinationId: null } };
const timer = (timerId?: string): CueExtension => ({ timer: { command: "start", displayTime: null, timerId: timerId as string } });
const cue = (...cueExtensions: CueExtension[]) => ({ cueExtensions });

describe("extension limits", () => {
  it.each([
    ["a first flag", cue(), "flag", [SHOW], true],
    ["no second flag", cue(flag), "flag", [SHOW], false],
    ["a first clock", cue(flag), "clock", [SHOW], true],
    ["no second clock", cue(clock), "clock", [SHOW], false],
    ["any number of OSC messages", cue(osc, osc, osc), "osc", [], true],
    ["a timer while a definition is free", cue(timer(SHOW)), "timer", [SHOW, T2], true],
    ["no timer once every definition is used", cue(timer(SHOW), timer(T2)), "timer", [SHOW, T2], false],
    ["a timer without its id uses the show timer", cue(timer()), "timer", [SHOW], false],
    ["no timer in a show without timers", cue(), "timer", [], false],
  ] as const)("%s", (_, c, kind, timers, expected) => {
    expect(canAddExtension(c, kind, timers)).toBe(expected);
  });

  it("removing needs an extension of that kind", () => {
    expect(canRemoveExtension(cue(flag, osc), "osc")).toBe(true);
    expect(canRemoveExtension(cue(flag, osc), "timer")).toBe(false);
  });

  it("adding applies to the selection only when the cue is in it", () => {
    expect(extensionTargets("a", ["b", "a", "c"])).toEqual(["b", "a", "c"]);
    expect(extensionTargets("a", ["b", "c"])).toEqual(["a"]);
  });

  it("a timer extension cannot switch to a timer another of the cue's timer extensions uses", () => {
    const timers = [{ id: SHOW, name: "Show" }, { id: T2, name: "Act" }, { id: "t3", name: "Interval" }];
    const choices = timerChoices(cue(timer(SHOW), osc, timer(T2)), 0, timers);
    expect(choices.map((c) => [c.id, c.disabled])).toEqual([[SHOW, false], [T2, true], ["t3", false]]);
  });
});

describe("extension texts", () => {
  it.each([
    [timerCommandTooltip("pause", "Show"), "When triggered, this cue will pause the Show timer"],
    [timerCommandTooltip("start", null), "When triggered, this cue will start the timer timer"],
    [timerSelectedTooltip("Act"), "Act timer selected"],
    [timerSelectedTooltip("  "), "timer timer selected"],
    [flagTooltip("Check the door", false), "Check the door"],
    [flagTooltip("Check the door", true), "Hold shift and click to clear flag"],
    [destinationName({ id: "d1", name: "  Desk  " }), "Desk"],
    [destinationName({ id: "d1", name: "   " }), "Destination d1"],
  ])("%s", (text, expected) => expect(text).toBe(expected));

  it.each([
    ["  note  ", "note"],
    ["   ", null],
    ["", null],
  ])("the flag note %j is stored as %j", (text, expected) => expect(flagNoteToStore(text)).toBe(expected));
});

describe("OSC test run", () => {
  const destinations = [
    { id: "good", name: "Desk", ipAddress: "127.0.0.1", port: 53000 },
    { id: "noip", name: "Broken", ipAddress: "desk.local", port: 53000 },
    { id: "noport", name: "Broken", ipAddress: "10.0.0.1", port: 70000 },
  ];
  it.each([
    ["a usable destination", destinations, "good", { ok: true, ip: "127.0.0.1", port: 53000 }],
    ["none chosen", destinations, null, { ok: false, reason: "No network destination selected" }],
    ["a destination that is gone", destinations, "gone", { ok: false, reason: "No network destination selected" }],
    ["no destinations at all", [], "good", { ok: false, reason: "No network destinations configured" }],
    ["no valid address", destinations, "noip", { ok: false, reason: "Selected network destination has no valid IP address" }],
    ["no valid port", destinations, "noport", { ok: false, reason: "Selected network destination has no valid port" }],
  ])("%s", (_, list, id, expected) => expect(oscTestTarget(list, id)).toEqual(expected));

  it("the core's answer decides the colour and text", () => {
    expect(oscTestResultText("success")).toEqual({ ok: true, text: "OSC sent successfully" });
    expect(oscTestResultText("Invalid OSC address")).toEqual({ ok: false, text: "Invalid OSC address" });
  });
});
