// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { initialShowState, SHOW_TIMER_ID } from "../../show/showDefaults";
import { performanceSelectionActions, standbyActions, timerRuntimeActions } from "../../show/sessionActions";
import { getSessionState, getShowState } from "../../show/stores";
import { createTestStores, showModelForTests, writeShow } from "../../show/testStores";
import { resetShow } from "./resetShow";

const cueId = (n: number) => `0190aaaa-0000-7000-8000-${String(n).padStart(12, "0")}`;

describe("reset show", () => {
  it("readies every cue, clears the performance selection, resets the timers and clears recorded times", async () => {
    const model = await showModelForTests();
    const categories = model.get_default_cue_categories() as Array<{ id: string }>;
    const { settings } = initialShowState(model);
    const cue = (n: number, cueExtensions: object[]) => ({
      id: cueId(n),
      cueNumber: String(n),
      cueCategory: categories[0].id,
      cueNotes: "",
      cueDescription: "",
      cuePosition: { x: 100, y: 700 - n * 50, page: 1 },
      cueDestination: null,
      cueExtensions,
      ignoredWarningTypes: [],
      cueDestinationShape: "none",
      cueDestinationStrikethrough: false,
    });
    const osc = { osc: { sendString: "/go", networkDestinationId: null } };
    await createTestStores((doc) =>
      writeShow(doc, {
        cues: [
          cue(1, [{ timer: { command: "pause", displayTime: "00:01:02", timerId: SHOW_TIMER_ID } }, osc]),
          cue(2, [{ clock: { displayTime: "20:15:00" } }]),
          cue(3, []),
        ],
        cueCategories: categories,
        settings,
      }),
    );
    standbyActions.setCueStandbyState([cueId(1), cueId(2)], "complete");
    standbyActions.setCueStandbyState([cueId(3)], "standby");
    performanceSelectionActions.setSelectedCues([cueId(3)]);
    timerRuntimeActions.StartTimer(SHOW_TIMER_ID);

    resetShow();

    const session = getSessionState();
    expect(session.cueStandbyStates).toEqual({ [cueId(1)]: "ready", [cueId(2)]: "ready", [cueId(3)]: "ready" });
    expect(performanceSelectionActions.getSelectedCues()).toEqual([]);
    expect(session.root?.timers?.[SHOW_TIMER_ID]).toMatchObject({ running: false, stashedTime: 0 });
    const extensions = getShowState().cues.map((c) => c.cueExtensions);
    expect(extensions).toEqual([
      [{ timer: { command: "pause", displayTime: null, timerId: SHOW_TIMER_ID } }, osc],
      [{ clock: { displayTime: null } }],
      [],
    ]);
  });
});
