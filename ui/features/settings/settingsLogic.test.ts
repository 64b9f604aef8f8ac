import { describe, expect, it } from "vitest";
import { searchSettingsSections, shownSection } from "./settingsSections";
import { formatStartingTime, parseStartingTime } from "./startingTime";

describe("starting time", () => {
  it.each([
    ["90", 90_000],
    ["1:30", 90_000],
    [" 01:02:03 ", 3_723_000],
    ["0", 0],
    ["59:59", 3_599_000],
    ["1193:02:47", 4_294_967_000],
    ["1193:02:48", null],
    ["1:75", null],
    ["1:60:00", null],
    ["1:2:3:4", null],
    ["", null],
    ["1.5", null],
    ["-5", null],
    ["1::2", null],
    ["4294968", null],
    ["99999999999999999999", null],
  ])("%j → %s", (text, value) => expect(parseStartingTime(text)).toBe(value));

  it("shows hours, minutes and seconds", () => {
    expect(formatStartingTime(3_723_000)).toBe("01:02:03");
    expect(formatStartingTime(0)).toBe("00:00:00");
  });
});

describe("settings search", () => {
  const ids = (query: string, shell = true) => searchSettingsSections(query, shell).map((s) => s.id);
  it.each([
    ["", true, ["display", "cueCategories", "timers", "warnings", "networking", "global"]],
    ["", false, ["display", "cueCategories", "timers", "warnings"]],
    ["STOPWATCH", true, ["timers"]],
    ["colour", true, ["cueCategories"]],
    ["osc", true, ["networking"]],
    ["osc", false, []],
    ["theme", true, ["global"]],
    ["layout", true, ["warnings"]],
    ["zzz", true, []],
  ])("%j (inside the shell: %s)", (query, shell, expected) => expect(ids(query, shell)).toEqual(expected));

  it("a search that leaves only Timers shows Timers although another was open", () => {
    expect(shownSection("display", searchSettingsSections("countdown", true))).toBe("timers");
    expect(shownSection("timers", searchSettingsSections("timer", true))).toBe("timers");
    expect(shownSection("display", [])).toBeNull();
  });
});
