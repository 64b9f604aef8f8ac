import { describe, expect, it } from "vitest";
import { clockFiredText, timerBadgePopoverText, timerBadgeTooltip } from "./badgeTexts";

describe("extension badge texts", () => {
  it.each([
    ["start", "Show", null, "When triggered, this cue will start the Show timer"],
    ["start", "", 5432, "When triggered, this cue will start the timer timer\nRecorded Time: 00:05.43"],
    ["pause", "Act", 3723000, "When triggered, this cue will pause the Act timer\nTimer paused on 01:02:03"],
    ["record", "Show", -1500, "When triggered, this cue will record the Show timer\nRecorded Time: -00:01.50"],
    ["reset", "Show", Number.NaN, "When triggered, this cue will reset the Show timer"],
  ] as const)("timer %s on %j with time %j", (command, name, time, tooltip) => {
    expect(timerBadgeTooltip(command, name, time)).toBe(tooltip);
  });

  it("gives the popover the pause text or the time alone, and the clock its time of day", () => {
    expect(timerBadgePopoverText("pause", 90061000)).toBe("Timer paused on 1d 01:01:01");
    expect(timerBadgePopoverText("start", 5432)).toBe("00:05.43");
    const fired = new Date(2026, 0, 2, 7, 5, 9).getTime();
    expect(clockFiredText(fired, "en-GB")).toBe("Cue fired at 07:05:09");
    expect(clockFiredText(new Date(2026, 0, 2, 19, 0, 0).getTime(), "en-US")).toBe("Cue fired at 19:00:00");
    expect(clockFiredText(null)).toBeNull();
  });
});
