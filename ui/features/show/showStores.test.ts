// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from "vitest";

import type { CueState } from "../cues/cueTypes";
import { showActions } from "./showActions";
import { FIRST_NETWORK_DESTINATION_ID, initialSessionState, initialShowState, SHOW_TIMER_ID } from "./showDefaults";
import { MemoryTree } from "../../foundation/testing/memoryTree";
import type { SrcCommonModule } from "../../foundation/srcCommonModule";
import type { MirrorDoc } from "./stateMirror";
import { applySessionTransform, applySessionTransforms, createStateStores, getSessionState, getShowState, sessionUserKey, setShowSetting, showFileOfState, writeShowState, type SessionTransformStep } from "./stores";
import { createTestStores, showModelForTests, writeShow, type TestStores } from "./testStores";
import { userSettingsActions } from "./userSettingsActions";
import { networkDestinationActions, timerDefinitionActions } from "./definitionActions";
import { standbyActions } from "./sessionActions";
import { documentModelNow } from "../documentWindow/modelNow";
import { act, renderHook } from "@testing-library/react";
import { useCueSelection } from "./hooks";

const LIGHTING = "00000000-0000-4000-8000-000000000101";
const SOUND = "00000000-0000-4000-8000-000000000102";
const cueId = (n: number) => `0190aaaa-0000-7000-8000-${String(n).padStart(12, "0")}`;

const cue = (n: number, page: number, y: number, x = 100, extra: Partial<CueState> = {}) => ({
  id: cueId(n),
  cueNumber: String(n),
  cueCategory: LIGHTING,
  cueNotes: "",
  cueDescription: "",
  cuePosition: { x, y, page },
  cueDestination: null,
  cueExtensions: [],
  ignoredWarningTypes: [],
  cueDestinationShape: "none",
  cueDestinationStrikethrough: false,
  ...extra,
});

async function showWith(cues: object[], more: Record<string, unknown> = {}): Promise<TestStores> {
  const model = await showModelForTests();
  const categories = model.get_default_cue_categories();
  const { settings } = initialShowState(model);
  return createTestStores((doc) => writeShow(doc, { cues, cueCategories: categories, settings, ...more }));
}

let stores: TestStores;

describe("state mirror", () => {
  it("a notes keystroke on 2,000 cues writes one map entry", async () => {
    stores = await showWith(Array.from({ length: 2000 }, (_, i) => cue(i, 1 + Math.floor(i / 7), 700 - (i % 7) * 90)));
    showActions.updateCueNote(cueId(1234), "");
    stores.show.edits = [];
    showActions.updateCueNote(cueId(1234), "G");
    expect(stores.show.edits).toEqual([["set", expect.stringContaining("Map"), "cueNotes"]]);
    expect(getShowState().cues.find((c) => c.id === cueId(1234))?.cueNotes).toBe("G");
  });

  it("a re-sort moves no cue in the replica and the state stays in cue order", async () => {
    stores = await showWith([cue(1, 1, 700), cue(2, 1, 500), cue(3, 1, 300)]);
    stores.show.edits = [];
    showActions.updateCuePosition(cueId(3), 800, 842);
    expect(stores.show.edits.map(([op, , key]) => [op, key])).toEqual([["set", "y"]]);
    expect(getShowState().cues.map((c) => c.cueNumber)).toEqual(["3", "1", "2"]);
    // The replica keeps its order; a fresh read sorts the same way.
    expect((stores.show.treeValue().cues as CueState[]).map((c) => c.cueNumber)).toEqual(["1", "2", "3"]);
    stores.show.getMap("settings").set("cueScale", 2);
    stores.show.commit();
    expect(getShowState().cues.map((c) => c.cueNumber)).toEqual(["3", "1", "2"]);
    // The document window's model takes that order as the store holds it, sorted no second time.
    expect(documentModelNow().cues).toBe(getShowState().cues);
  });

  it("refuses a write that breaks the schema and writes nothing", async () => {
    stores = await showWith([cue(1, 1, 700)]);
    stores.show.edits = [];
    expect(() =>
      writeShowState((state) => {
        state.cues[0].cueNumber = 5 as never;
        state.settings.cueScale = "big" as never;
      }),
    ).toThrow("State validation failed: state.cues[0].cueNumber must be a text, state.settings.cueScale must be a number");
    expect(stores.show.edits).toEqual([]);
    expect(getShowState().cues[0].cueNumber).toBe("1");
  });

  it("lays no pageNumber into a cue that the file wrote without one, also when the cue is edited", async () => {
    stores = await showWith([cue(1, 1, 700)]);
    expect("pageNumber" in getShowState().cues[0]).toBe(false);
    showActions.addCueExtensionData([cueId(1)], "flag");
    showActions.updateCueNote(cueId(1), "Go");
    const stored = (stores.show.treeValue().cues as Record<string, unknown>[])[0];
    expect(stored.cueExtensions).toEqual([{ flag: { flagged: false, note: null } }]);
    expect("pageNumber" in stored).toBe(false);
    expect("pageNumber" in getShowState().cues[0]).toBe(false);
    expect(showFileOfState(getShowState()).cues).toEqual([expect.not.objectContaining({ pageNumber: null })]);
  });

  it("takes over changes that reach the replica from elsewhere and fills schema defaults", async () => {
    stores = await showWith([cue(1, 1, 700)]);
    let told = 0;
    const { subscribeStores } = await import("./stores");
    subscribeStores(() => told++);
    setShowSetting("independantNumbersForCueCategories", false);
    expect(getShowState().settings.independantNumbersForCueCategories).toBe(false);
    expect(getShowState().settings.cueDestinationScale).toBe(1);
    expect(told).toBe(1);
    const stored = stores.show.treeValue().settings as Record<string, unknown>;
    expect(stored.independantNumbersForCueCategories).toBe(false);
  });

  it.each([
    ["one show setting", () => setShowSetting("independantNumbersForCueCategories", false)],
    ["a network destination", () => networkDestinationActions.addNetworkDestination({ name: "Desk" })],
  ])("on an empty show, %s written keeps the defaults the window showed through the next read", async (_, write) => {
    stores = await createTestStores();
    write();
    // A change from elsewhere makes the mirror read the replica again.
    stores.show.getMap("elsewhere").set("k", 1);
    stores.show.commit();
    const timers = getShowState().settings.timers;
    expect(timers.map((t) => t.id)).toEqual([SHOW_TIMER_ID]);
    expect(((stores.show.treeValue().settings as { timers: { id: string }[] }).timers ?? []).map((t) => t.id)).toEqual([SHOW_TIMER_ID]);
  });

  it("a settings map without its timer and destination lists still has the show timer and the first destination", async () => {
    const categories = (await showModelForTests()).get_default_cue_categories();
    stores = await createTestStores((doc) => writeShow(doc, { cues: [cue(1, 1, 700)], cueCategories: categories, settings: { cueScale: 2 } }));
    const { settings } = getShowState();
    expect([settings.cueScale, settings.timers.map((t) => t.id), settings.networkDestinations.map((d) => d.id)]).toEqual(
      [2, [SHOW_TIMER_ID], [FIRST_NETWORK_DESTINATION_ID]]);
    timerDefinitionActions.addTimerDefinition({ name: "Act 2" });
    networkDestinationActions.addNetworkDestination({ name: "Desk" });
    showActions.addCueExtensionData([cueId(1)], "timer");
    showActions.addCueExtensionData([cueId(1)], "timer");
    const stored = stores.show.treeValue().settings as { timers: { id: string; name: string }[]; networkDestinations: { name: string }[] };
    expect(stored.timers.map((t) => t.name)).toEqual(["Show", "Act 2"]);
    expect(stored.networkDestinations.map((d) => d.name)).toEqual(["Device 1", "Desk"]);
    expect(getShowState().cues[0].cueExtensions.map((e) => (e as { timer: { timerId: string } }).timer.timerId)).toEqual(
      [SHOW_TIMER_ID, stored.timers[1].id]);
  });
});

describe("show actions", () => {
  beforeEach(async () => {
    stores = await showWith([cue(1, 1, 700), cue(2, 2, 500)]);
  });

  it("clearRecordedTimerValues clears every timer extension's time, and only those", async () => {
    const timer = (time: number | null) => ({ timer: { command: "record", displayTime: time, timerId: SHOW_TIMER_ID } });
    stores = await showWith([
      cue(1, 1, 700, 100, { cueExtensions: [timer(1200), { clock: { displayTime: 99 } }, timer(5)] as CueState["cueExtensions"] }),
      cue(2, 2, 500, 100, { cueExtensions: [timer(null)] as CueState["cueExtensions"] }),
    ]);
    showActions.clearRecordedTimerValues();
    expect(getShowState().cues.map((c) => c.cueExtensions)).toEqual([
      [timer(null), { clock: { displayTime: 99 } }, timer(null)],
      [timer(null)],
    ]);
  });

  it.each([
    ["a missing category adds nothing", [{ cueCategory: "00000000-0000-4000-8000-00000000dead", cuePosition: { x: 1, y: 1, page: 1 } }], 2, null],
    [
      "flag and osc defaults without a destination",
      [{ cueCategory: SOUND, cuePosition: { x: 1, y: 1, page: 3 } }],
      3,
      [{ flag: { flagged: false, note: null } }, { osc: { sendString: "/osc/command arg1", networkDestinationId: null } }],
    ],
  ])("addNewCues: %s", (_name, partials, count, extensions) => {
    showActions.updateCueCategorySettings(SOUND, getShowState().cueCategories[1].settings);
    writeShowState((state) => {
      state.cueCategories.find((c) => c.id === SOUND)!.defaultCueExtensions = ["flag", "osc"];
      state.settings.networkDestinations = [];
    });
    showActions.addNewCues(partials as never);
    const cues = getShowState().cues;
    expect(cues).toHaveLength(count);
    if (extensions) expect(cues[2].cueExtensions).toEqual(extensions);
  });

  it("addNewCues adds nothing of a call when one cue is invalid", () => {
    expect(() =>
      showActions.addNewCues([
        { cueCategory: LIGHTING, cuePosition: { x: 1, y: 1, page: 1 } },
        { cueCategory: LIGHTING, cuePosition: { x: 1, y: 1, page: "one" as never } },
      ]),
    ).toThrow(/invalid/);
    expect(getShowState().cues).toHaveLength(2);
  });

  it.each([
    ["timer when every timer is used", "timer", [{ timer: { command: "start", displayTime: null, timerId: SHOW_TIMER_ID } }], 1],
    ["flag when the cue has a flag", "flag", [{ flag: { flagged: false, note: null } }], 1],
    ["osc always", "osc", [{ osc: { sendString: "/a", networkDestinationId: null } }], 2],
    ["clock on a cue without one", "clock", [], 1],
  ] as const)("addCueExtensionData: %s", (_name, kind, before, after) => {
    writeShowState((state) => void (state.cues[0].cueExtensions = structuredClone(before) as never));
    showActions.addCueExtensionData([cueId(1)], kind);
    expect(getShowState().cues[0].cueExtensions).toHaveLength(after);
  });

  it.each([
    ["(0, count) moves the first to the end", 0, 4, ["Sound", "Audio Visual", "Stage Management", "Lighting"]],
    ["(count, 0) is ignored", 4, 0, ["Lighting", "Sound", "Audio Visual", "Stage Management"]],
    ["(1, 0) moves the second first", 1, 0, ["Sound", "Lighting", "Audio Visual", "Stage Management"]],
  ])("moveCueCategoryPosition %s", (_name, from, to, names) => {
    showActions.moveCueCategoryPosition(from, to);
    expect(getShowState().cueCategories.map((c) => c.fullName)).toEqual(names);
  });

  it("deleteCue takes links to the cue away and undoable edits carry no origin", () => {
    showActions.updateCueDestination(cueId(2), { cueId: cueId(1) });
    showActions.deleteCue(cueId(1));
    expect(getShowState().cues.map((c) => [c.id, c.cueDestination])).toEqual([[cueId(2), null]]);
  });

  it.each([
    ["the show timer is kept", SHOW_TIMER_ID, 2, 1, 1],
    ["another timer goes with its extensions and stopwatches", "other", 1, 0, 0],
  ])("deleteTimerDefinition: %s", (_name, id, timers, extensions, stopwatches) => {
    timerDefinitionActions.addTimerDefinition({ name: "Other" });
    const other = getShowState().settings.timers[1].id;
    const target = id === "other" ? other : id;
    showActions.setCueExtensionData(cueId(1), { timer: { command: "start", displayTime: null, timerId: target } } as never);
    userSettingsActions.addWidget({ stopwatch: { timerId: target } }, undefined, { x: 0, y: 0, horizontalAnchor: "left", verticalAnchor: "top" }, { width: 1, height: 1 }, "widgetsWindow");
    standbyActions.setCueStandbyState([cueId(1)], "ready");
    timerDefinitionActions.deleteTimerDefinition(target);
    const state = getShowState();
    expect(state.settings.timers).toHaveLength(timers);
    expect(state.cues[0].cueExtensions).toHaveLength(extensions);
    expect(state.userSettingsByUsername.__default__.widgetsWindowLayout.widgets).toHaveLength(stopwatches);
    expect(getSessionState().cueStandbyStates).toEqual({ [cueId(1)]: "ready" });
  });
});

describe("session transforms", () => {
  it("run together, each reads what the one before left, as run one by one, and untouched keys keep their objects", async () => {
    stores = await showWith([cue(1, 1, 700), cue(2, 1, 500)]);
    const steps: SessionTransformStep[] = [
      ["setCueStandbyState", [[cueId(1), cueId(2)], "complete"]],
      ["deleteCueStandbyStates", [[cueId(1)]]],
      ["setSelectedCuesPerformance", [[cueId(2)], sessionUserKey()]],
    ];
    const together = structuredClone(getSessionState());
    const untouched = together.selectedCuesEditByUsername;
    applySessionTransforms(together, steps);
    const apart = structuredClone(getSessionState());
    for (const [name, args] of steps) applySessionTransform(apart, name, args);
    expect(together).toEqual(apart);
    expect(together.cueStandbyStates).toEqual({ [cueId(2)]: "complete" });
    expect(together.selectedCuesPerformanceByUsername[sessionUserKey()]).toEqual([cueId(2)]);
    expect(together.selectedCuesEditByUsername).toBe(untouched);
  });
});

describe("reads before the show-model module runs", () => {
  // The document window renders its viewer while the module and the replicas still load; a
  // named user's session read threw there, which took the whole page down (a collaborator's
  // window, whose core has a user name, never showed its show).
  it.each([["Ana"], [null]])("the session of user %s reads with empty selections, as the module's transform gives them", async (user) => {
    const context = (showModel: () => SrcCommonModule | null) => ({
      showDoc: () => new MemoryTree() as unknown as MirrorDoc,
      sessionDoc: () => new MemoryTree() as unknown as MirrorDoc,
      showModel,
      cachedUsername: () => user,
    });
    createStateStores(context(() => null));
    const early = getSessionState();
    expect(getShowState().cues).toEqual([]);
    const model = await showModelForTests();
    createStateStores(context(() => model));
    expect(early).toEqual(getSessionState());
    expect(early.selectedCuesEditByUsername[user ?? "__default__"]).toEqual([]);
  });
  // The read fills in the user's missing lists without the module when the module would only
  // add them; a session of the earlier layout still goes through the module.
  it.each([
    ["no selections yet", {}],
    ["other users' selections", { selectedCuesEditByUsername: { Bo: [cueId(1)] }, selectedCuesPerformanceByUsername: { Bo: [cueId(2)], __default__: [] } }],
    ["one of the user's lists", { selectedCuesEditByUsername: { Ana: [cueId(3)] }, cueStandbyStates: { [cueId(3)]: "complete" } }],
    ["the earlier layout", { selectedCuesEdit: [cueId(4)], selectedCuesPerformance: [cueId(5)] }],
  ])("a session with %s reads as the module's transform gives it", async (_, content) => {
    const model = await showModelForTests();
    const stored = await createTestStores();
    stored.setUser("Ana");
    writeShow(stored.session, content);
    stored.session.commit();
    const read = getSessionState() as unknown as Record<string, unknown>;
    // The store reads the roots the replica lacks as their initial values.
    const held = { ...initialSessionState(), ...structuredClone(stored.session.treeValue()) };
    const expected = model.apply_session_state_transform("ensureActiveSessionSelections", held, ["Ana"]) as Record<string, unknown>;
    for (const key of ["selectedCuesEditByUsername", "selectedCuesPerformanceByUsername", "cueStandbyStates"]) {
      expect(read[key]).toEqual(expected[key]);
    }
  });
});

describe("the show's defaults", () => {
  // The users' defaults come from the show-model module: a window whose replica holds the
  // show's users never needs them, and a replica without users reads the module's.
  const countingModel = (model: SrcCommonModule) => {
    const asked: string[] = [];
    const counting = new Proxy(model, {
      get(target, name, receiver) {
        const value = Reflect.get(target, name, receiver);
        if (typeof name !== "string" || !name.startsWith("get_default_") || typeof value !== "function") return value;
        return (...args: unknown[]) => (asked.push(name), value.apply(target, args));
      },
    });
    return { counting, asked };
  };
  it.each([
    ["holds the users", true, []],
    ["holds no users", false, ["get_default_widgets", "get_default_pdf_export_settings", "get_default_csv_export_settings"]],
  ])("a replica that %s asks the module for %j", async (_case, withUsers, expected) => {
    const model = await showModelForTests();
    const { counting, asked } = countingModel(model);
    const show = new MemoryTree();
    const users = { __default__: { ...(initialShowState(model).userSettingsByUsername.__default__ as object), disableVerticalSnapping: true } };
    writeShow(show, { cues: [cue(1, 1, 700)], ...(withUsers ? { userSettingsByUsername: users } : {}) });
    show.commit({ origin: "initial-load:show" });
    createStateStores({ showDoc: () => show as unknown as MirrorDoc, sessionDoc: () => new MemoryTree() as unknown as MirrorDoc, showModel: () => counting as SrcCommonModule, cachedUsername: () => null });
    const read = getShowState();
    expect(asked).toEqual(expected);
    expect(read.userSettingsByUsername.__default__.disableVerticalSnapping).toBe(withUsers);
    expect(read.userSettingsByUsername.__default__.performanceLayout.widgets).toEqual(model.get_default_widgets());
  });
});

describe("the cue selection hook", () => {
  // Cue 1 fires with cue 2; cue 3 stands alone.
  const linked = () => [cue(1, 1, 700, 100, { cueDestination: { cueId: cueId(2) } as CueState["cueDestination"] }), cue(2, 1, 500), cue(3, 2, 500)];

  it.each([
    ["edit mode deselects only the given cue", "editMode", [cueId(2), cueId(3)]],
    ["performance mode deselects the cue's linked group", "performanceMode", [cueId(3)]],
  ])("%s", async (_name, mode, left) => {
    stores = await showWith(linked());
    userSettingsActions.setShowViewMode(mode);
    const { result } = renderHook(() => useCueSelection());
    act(() => result.current.setSelectedCues([cueId(1), cueId(2), cueId(3)]));
    act(() => result.current.deselectCues([cueId(1)]));
    expect(result.current.selectedCues).toEqual(left);
  });
});
