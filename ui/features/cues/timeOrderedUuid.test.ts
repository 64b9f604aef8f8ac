import { timeOrderedUuid } from "./timeOrderedUuid";

const layout = /^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

function millisecondsOf(id: string): number {
  return parseInt(id.replace(/-/g, "").slice(0, 12), 16);
}

describe("timeOrderedUuid", () => {
  test("carries the version, the variant and the time in milliseconds", () => {
    const now = Date.UTC(2026, 11, 19, 7, 45, 0, 123);
    const id = timeOrderedUuid(now + 0.7);
    expect(id).toMatch(layout);
    expect(millisecondsOf(id)).toBe(now);
  });

  test.each([
    ["within one millisecond", [5_000_000_000_000, 5_000_000_000_000, 5_000_000_000_000, 5_000_000_000_000]],
    ["while the clock steps back", [5_000_000_001_000, 5_000_000_000_500, 5_000_000_000_000, 5_000_000_000_999]],
    ["as time passes", [5_000_000_002_000, 5_000_000_002_001, 5_000_000_003_000, 5_000_000_003_001]],
  ])("ids made %s increase", (_name, times) => {
    const ids = times.map((time) => timeOrderedUuid(time));
    for (const id of ids) expect(id).toMatch(layout);
    for (let i = 1; i < ids.length; i++) expect(ids[i] > ids[i - 1]).toBe(true);
  });
});
