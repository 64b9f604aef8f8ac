import { describe, expect, it } from "vitest";
import type { CueState, VisibleCueCategory } from "../cues/cueTypes";
import { lastCompleteCue, nextUpcomingCue } from "./cueProgress";
import { ADD_WIDGET_MENU, widgetDefinition, widgetKind } from "./widgetKinds";
import { anchoredPosition, drawnSize, placeWidget, resizedSize } from "./widgetGeometry";
import { cutName, formatTimerTime, timeOfDay, timerValue } from "./timeText";

describe("time text", () => {
  it.each([
    [83_450, "01:23.45"],
    [3_723_450, "01:02:03"],
    [-5_000, "-00:05.00"],
    [0, "00:00.00"],
    [59_999, "00:59.99"],
    [3_599_999, "59:59.99"],
    [3_600_000, "01:00:00"],
    [90_061_000, "1d 01:01:01"],
    [-90_061_000, "-1d 01:01:01"],
    [Number.NaN, "00:00.00"],
  ])("%d ms shows as %s", (ms, text) => expect(formatTimerTime(ms)).toBe(text));

  // The clocks count hours 00 to 23, in every locale (en-US with "hour12: false" said 24:05:07).
  it.each([undefined, "en-US", "en-GB", "de-DE"])("the time of day just after midnight in %s starts at 00", (locale) => {
    expect(timeOfDay(new Date(2026, 0, 1, 0, 5, 7), locale)).toBe("00:05:07");
    expect(timeOfDay(new Date(2026, 0, 1, 23, 59, 59).getTime(), locale)).toBe("23:59:59");
  });
});

describe("timer value", () => {
  const up = { direction: "countUp", startingAt: 1000, allowNegative: false };
  const down = { direction: "countDown", startingAt: 5000, allowNegative: false };
  it.each([
    ["a stopped count-up adds the stash", { running: false, startTime: 0, stashedTime: 500 }, up, 10_000, 1500],
    ["a running count-up adds the time since start", { running: true, startTime: 9000, stashedTime: 500 }, up, 10_000, 2500],
    ["a count-down subtracts", { running: true, startTime: 8000, stashedTime: 1000 }, down, 10_000, 2000],
    ["a count-down past zero stops at zero", { running: true, startTime: 0, stashedTime: 0 }, down, 10_000, 0],
    ["negatives allowed go below zero", { running: true, startTime: 0, stashedTime: 0 }, { ...down, allowNegative: true }, 10_000, -5000],
    ["no runtime counts as stopped", undefined, up, 10_000, 1000],
    ["no definition counts up from zero", { running: true, startTime: 4000, stashedTime: 0 }, undefined, 10_000, 6000],
  ])("%s", (_name, runtime, definition, now, value) => expect(timerValue(runtime, definition, now)).toBe(value));

  it("cuts long names", () => {
    expect(cutName("Intermission", 10)).toBe("Intermissi...");
    expect(cutName("Show", 10)).toBe("Show");
  });
});

describe("widget kinds", () => {
  it.each([
    ["goButton", "Go Button", true, 150, 60],
    ["backButton", "Back Button", true, 150, 60],
    ["goButtonPair", "Go Button Pair", true, 150, 120],
    ["digitalClock", "Digital Clock", false, 115, 60],
    ["nextPageButton", "Next Page", true, 150, 60],
    ["previousPageButton", "Previous Page", true, 150, 60],
    ["pageButtonPair", "Page Navigation", true, 160, 120],
    ["lastCompleteCue", "Last Complete Cue", true, 120, 80],
    ["lastCompleteCuesList", "Last Complete Cues List", true, 120, 80],
    ["nextUpcomingCue", "Next Upcoming Cue", true, 120, 80],
    ["nextUpcomingCuesList", "Next Upcoming Cues List", true, 120, 80],
    ["flaggedCuesList", "Flagged Cues List", true, 260, 200],
    ["collaborationUsers", "Collaboration Users", true, 220, 160],
    ["timerList", "Timer List", true, 260, 300],
    [{ stopwatch: { timerId: "t" } }, "Stopwatch", false, 220, 100],
    [{ oscLog: { mode: "incoming" } }, "OSC Log", true, 400, 300],
    [{ oscLog: { mode: "outgoing" } }, "Outgoing OSC Log", true, 400, 300],
    ["rocketLauncher", "Unknown Widget", false, 150, 60],
    [{ oscLog: { mode: "sideways" } }, "Unknown Widget", false, 150, 60],
    [{ stopwatch: {} }, "Unknown Widget", false, 150, 60],
    [null, "Unknown Widget", false, 150, 60],
    ["toString", "Unknown Widget", false, 150, 60],
  ])("%j is %s", (type, label, resizable, width, height) => {
    expect(widgetDefinition(type)).toEqual({ label, resizable, minimumSize: { width, height } });
  });

  it("the menu offers fifteen kinds, collaboration users not among them", () => {
    const offered = ADD_WIDGET_MENU.flatMap((entry) => entry.items.map((item) => widgetKind(item.widgetType)));
    expect(new Set(offered).size).toBe(15);
    expect(offered).not.toContain("collaborationUsers");
    expect(ADD_WIDGET_MENU.map((entry) => entry.label)).toEqual([
      "Go Buttons", "Page Buttons", "Last Complete", "Next Upcoming", "Stopwatch", "Timer List", "Digital Clock", "Flagged Cues List", "OSC Log",
    ]);
    expect(ADD_WIDGET_MENU[0].items.map((item) => item.label)).toEqual(["Back Button", "Go Button", "Go Button Pair"]);
  });
});

describe("anchored geometry", () => {
  const area = { width: 1000, height: 800 };
  it.each([
    ["a drop at 70 % of the width is right-anchored at 30 %", 700, 100, { horizontalAnchor: "right", verticalAnchor: "top", x: 300, y: 100 }],
    ["a drop in the lower half is bottom-anchored", 100, 600, { horizontalAnchor: "left", verticalAnchor: "bottom", x: 100, y: 200 }],
    ["the middle itself counts as the far half", 500, 400, { horizontalAnchor: "right", verticalAnchor: "bottom", x: 500, y: 400 }],
  ])("%s", (_name, left, top, position) => expect(anchoredPosition(left, top, area)).toEqual(position));

  it("a right-anchored widget keeps its distance to the right edge when the window widens", () => {
    const position = anchoredPosition(700, 100, area);
    const size = { width: 150, height: 60 };
    expect(placeWidget(position, size, area).left).toBe(700);
    expect(placeWidget(position, size, { width: 1400, height: 800 }).left).toBe(1100);
  });

  it("a widget stored outside its area is fitted back in", () => {
    const size = { width: 200, height: 100 };
    expect(placeWidget({ horizontalAnchor: "left", verticalAnchor: "top", x: 5000, y: -40 }, size, area)).toEqual({ left: 800, top: 0, width: 200, height: 100 });
    expect(placeWidget({ horizontalAnchor: "right", verticalAnchor: "bottom", x: -10, y: 9000 }, size, area)).toEqual({ left: 800, top: 0, width: 200, height: 100 });
    expect(placeWidget(undefined, size, { width: 100, height: 50 })).toEqual({ left: 0, top: 0, width: 200, height: 100 });
  });

  it.each([
    ["a go button pair resized small stays at its minimum", { width: 100, height: 50 }, { width: 150, height: 120 }, { width: 150, height: 120 }],
    ["a 0 × 0 stopwatch shows at its minimum", { width: 0, height: 0 }, { width: 220, height: 100 }, { width: 220, height: 100 }],
    ["a larger size is kept", { width: 400, height: 300 }, { width: 150, height: 60 }, { width: 400, height: 300 }],
  ])("%s", (_name, stored, minimum, drawn) => {
    expect(drawnSize(stored, minimum)).toEqual(drawn);
    expect(resizedSize(stored.width, stored.height, minimum)).toEqual(drawn);
  });
});

describe("next upcoming and last complete cues", () => {
  const category = (id: string, visibility: VisibleCueCategory["visibility"]) =>
    ({ id, shortHand: id.toUpperCase(), fullName: id, visibility, visible: visibility !== "hidden" }) as VisibleCueCategory;
  const cue = (id: string, cueCategory: string) => ({ id, cueCategory, cueNumber: id }) as CueState;
  const categories = [category("lx", "visible"), category("sq", "skipped"), category("sm", "hidden")];
  const cues = [cue("a", "lx"), cue("b", "sq"), cue("c", "lx"), cue("d", "sm"), cue("e", "sq"), cue("f", "lx")];

  it.each([
    ["with nothing complete the first ready cue of a visible category", {}, categories, "a"],
    ["after the last complete cue, skipping skipped categories", { a: "complete", b: "complete" }, categories, "c"],
    ["standby cues are passed over", { a: "complete", c: "standby" }, categories, "f"],
    ["only the given categories count", { a: "complete" }, [categories[1]], undefined],
    ["a hidden category is never upcoming", {}, [categories[2]], undefined],
    ["the last complete cue is searched among all cues", { e: "complete" }, [categories[0]], "f"],
    ["none when everything is done", { f: "complete" }, categories, undefined],
  ])("%s", (_name, states, given, expected) => expect(nextUpcomingCue(cues, states as Record<string, string>, given)?.id).toBe(expected));

  it("the last complete cue overall and per category", () => {
    const states = { a: "complete", b: "complete", c: "ready" };
    expect(lastCompleteCue(cues, states)?.id).toBe("b");
    expect(lastCompleteCue(cues, states, "lx")?.id).toBe("a");
    expect(lastCompleteCue(cues, {}, "lx")).toBeUndefined();
  });
});
