// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { initialShowState } from "../../show/showDefaults";
import { performanceSelectionActions } from "../../show/sessionActions";
import { showActions } from "../../show/showActions";
import { userSettingsActions } from "../../show/userSettingsActions";
import { getShowState } from "../../show/stores";
import { createTestStores, showModelForTests, writeShow } from "../../show/testStores";
import { createGoActions, goStateNow, setPerformanceSelection } from "./goActions";
import { planFire } from "./go";
import { createShowCaller } from "./showCalling";

const cueId = (n: number) => `0190aaaa-0000-7000-8000-${String(n).padStart(12, "0")}`;

// What a Go reads is what the stores hold at its event, however the window last rendered: a
// selection made just before it, a cue linked just before it, the previous Go's result.
describe("the Go state now", () => {
  it("is the stores' state at the moment it is read", async () => {
    const model = await showModelForTests();
    const categories = model.get_default_cue_categories() as Array<{ id: string }>;
    const { settings } = initialShowState(model);
    const cue = (n: number) => ({
      id: cueId(n),
      cueNumber: String(n),
      cueCategory: categories[0].id,
      cueNotes: "",
      cueDescription: "",
      // Stored out of order: the state comes in the show's cue order.
      cuePosition: { x: 100, y: 100 + n * 50, page: 1 },
      cueDestination: null,
      cueExtensions: [],
      ignoredWarningTypes: [],
      cueDestinationShape: "none",
      cueDestinationStrikethrough: false,
    });
    await createTestStores((doc) => writeShow(doc, { cues: [cue(1), cue(2), cue(3), cue(4)], cueCategories: categories, settings }));
    expect(goStateNow().cues.map((c) => c.cueNumber)).toEqual(["4", "3", "2", "1"]);
    userSettingsActions.setShowViewMode("performanceMode");
    setPerformanceSelection([cueId(2)]);
    expect(goStateNow().selection).toEqual([cueId(2)]);
    showActions.updateCueDestination(cueId(2), { cueId: cueId(1) });
    expect(planFire(goStateNow()).fired).toEqual([cueId(2), cueId(1)]);

    // Two Gos before the window's own work ran: the second fires after the first's group.
    const sent: string[] = [];
    const tasks: (() => void)[] = [];
    const actions = { ...createGoActions(), sendOsc: (text: string) => void sent.push(text) };
    const caller = createShowCaller({
      read: goStateNow,
      actions: { ...actions, completeAndSelect: (fired, next) => {
        sent.push(`complete ${fired.map((id) => id.slice(-1)).join(",")}`);
        actions.completeAndSelect(fired, next);
      } },
      select: setPerformanceSelection,
      back: () => undefined,
      defer: (task) => void tasks.push(task),
    });
    caller.goCue(cueId(3));
    caller.go();
    tasks.splice(0).forEach((task) => task());
    expect(sent).toEqual(["complete 3", "complete 2,1"]);
    expect(performanceSelectionActions.getSelectedCues()).toEqual([]);
  });

  // A pause stores what the timer shows, which for a timer that never ran is its starting value;
  // a record of such a timer stores nothing.
  it("stores a never-started timer's starting value on pause, and nothing on record", async () => {
    const model = await showModelForTests();
    const categories = model.get_default_cue_categories() as Array<{ id: string }>;
    const { settings } = initialShowState(model);
    const timerId = settings.timers[0].id;
    settings.timers = [{ ...settings.timers[0], direction: "countDown", startingAt: 60000 }];
    const cue = (n: number, command: string) => ({
      id: cueId(n),
      cueNumber: String(n),
      cueCategory: categories[0].id,
      cueNotes: "",
      cueDescription: "",
      cuePosition: { x: 100, y: 700 - n * 50, page: 1 },
      cueDestination: null,
      cueExtensions: [{ timer: { command, displayTime: null, timerId } }],
      ignoredWarningTypes: [],
      cueDestinationShape: "none",
      cueDestinationStrikethrough: false,
    });
    await createTestStores((doc) => writeShow(doc, { cues: [cue(1, "record"), cue(2, "pause")], cueCategories: categories, settings }));
    userSettingsActions.setShowViewMode("performanceMode");
    const caller = createShowCaller({ read: goStateNow, actions: createGoActions(), select: setPerformanceSelection, back: () => undefined, defer: (task) => task() });
    caller.goCue(cueId(1));
    caller.goCue(cueId(2));
    const shown = (n: number) => (getShowState().cues.find((c) => c.id === cueId(n))!.cueExtensions[0] as { timer: { displayTime: number | null } }).timer.displayTime;
    expect([shown(1), shown(2)]).toEqual([null, 60000]);
  });
});
