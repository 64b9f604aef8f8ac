// @vitest-environment jsdom
import { describe, expect, it } from "vitest";

import { DEFAULT_USER_KEY } from "./showDefaults";
import { getShowState, ensureActiveUser, writeShowState } from "./stores";
import { createTestStores } from "./testStores";
import { userSettingsActions } from "./userSettingsActions";

const users = () => Object.keys(getShowState().userSettingsByUsername).sort();

describe("the active user", () => {
  it("claimDefaultUser moves the default user's settings to the name; a second name gets a clone on its first write", async () => {
    const stores = await createTestStores();
    ensureActiveUser();
    userSettingsActions.setPdfZoomLevel(2);
    expect(users()).toEqual([DEFAULT_USER_KEY]);
    userSettingsActions.claimDefaultUser("  Ann ");
    expect(users()).toEqual(["Ann"]);
    expect(getShowState().root.defaultUsername).toBe("Ann");
    expect(getShowState().userSettingsByUsername.Ann.viewSettings.zoomLevel).toBe(2);
    stores.setUser("Bea");
    userSettingsActions.setShowViewMode("performanceMode");
    expect(users()).toEqual(["Ann", "Bea"]);
    expect(getShowState().userSettingsByUsername.Bea.viewSettings).toMatchObject({ zoomLevel: 2, showViewMode: "performanceMode" });
    expect(getShowState().userSettingsByUsername.Ann.viewSettings.showViewMode).toBe("editMode");
    // Per-user settings are never undoable and reach the replica as written.
    expect(Object.keys(stores.show.treeValue().userSettingsByUsername as object).sort()).toEqual(["Ann", "Bea"]);
  });

  it.each([
    ["an empty name changes nothing", null, "   ", [DEFAULT_USER_KEY], null],
    ["with a default user set, a new name gets a copy", "Ann", "Cy", ["Ann", "Cy"], "Ann"],
  ])("claimDefaultUser: %s", async (_name, first, name, expected, defaultUser) => {
    await createTestStores();
    ensureActiveUser();
    if (first) userSettingsActions.claimDefaultUser(first);
    userSettingsActions.claimDefaultUser(name);
    expect(users()).toEqual(expected);
    expect(getShowState().root.defaultUsername).toBe(defaultUser);
  });
});

describe("user settings actions", () => {
  const viewOf = () => getShowState().userSettingsByUsername[DEFAULT_USER_KEY];

  it.each([
    ["jump position 1.7 is clamped", () => userSettingsActions.setPerformanceCueJumpPosition(1.7), "performanceCueJumpPosition", 1],
    ["jump position 'x' is 0", () => userSettingsActions.setPerformanceCueJumpPosition("x"), "performanceCueJumpPosition", 0],
    ["jump position -3 is 0", () => userSettingsActions.setPerformanceCueJumpPosition(-3), "performanceCueJumpPosition", 0],
    ["follow mode 'sometimes' changes nothing", () => userSettingsActions.setPerformanceCueFollowMode("sometimes"), "performanceCueFollowMode", "alwaysFollow"],
    ["follow mode pageByPage", () => userSettingsActions.setPerformanceCueFollowMode("pageByPage"), "performanceCueFollowMode", "pageByPage"],
    ["settings section of a number is null", () => userSettingsActions.setActiveSettingsSection(3), "activeSettingsSection", null],
  ])("%s", async (_name, act, key, value) => {
    await createTestStores();
    userSettingsActions.setPerformanceCueJumpPosition(0.5);
    act();
    expect(viewOf()[key]).toEqual(value);
  });

  it.each([
    [
      "the oldest form, no columns",
      { selectedColumns: [], visibilityOption: "onlyVisibleCues" },
      {
        format: "standardTable",
        standardTable: { selectedColumns: [], visibilityOption: "onlyVisibleCues" },
        etcEos: { cueListNumber: "1", visibilityOption: "onlyVisibleCues" },
      },
    ],
    [
      "a current form with an empty list, which stays empty",
      { format: "etcEos", standardTable: { selectedColumns: [] }, etcEos: {} },
      {
        format: "etcEos",
        standardTable: { selectedColumns: [], visibilityOption: "allCues" },
        etcEos: { cueListNumber: "1", visibilityOption: "allCues" },
      },
    ],
    [
      "a current form without a column list",
      { format: "etcEos", standardTable: {}, etcEos: {} },
      {
        format: "etcEos",
        standardTable: { selectedColumns: ["cueNumber", "category", "notes", "description", "pageNumber"], visibilityOption: "allCues" },
        etcEos: { cueListNumber: "1", visibilityOption: "allCues" },
      },
    ],
    [
      "columns keep the order chosen, unknown and repeated ones dropped",
      { format: "standardTable", standardTable: { selectedColumns: ["notes", "cueNumber", "nope", "notes"] }, etcEos: { cueListNumber: "7" } },
      {
        format: "standardTable",
        standardTable: { selectedColumns: ["notes", "cueNumber"], visibilityOption: "allCues" },
        etcEos: { cueListNumber: "7", visibilityOption: "allCues" },
      },
    ],
  ])("setCsvExportSettings: %s", async (_name, given, stored) => {
    await createTestStores();
    userSettingsActions.setCsvExportSettings(given);
    expect(viewOf().csvExportSettings).toEqual(stored);
  });

  // The dialog's checkboxes choose the table's columns and their order: a column ticked comes
  // last, the known columns once each, an unticked-all list staying empty.
  it.each<[string, unknown[], () => void, string[]]>([
    ["a column ticked comes last", ["cueNumber", "notes"], () => userSettingsActions.toggleCsvExportColumn("category"), ["cueNumber", "notes", "category"]],
    ["a column unticked leaves", ["cueNumber", "notes"], () => userSettingsActions.toggleCsvExportColumn("notes"), ["cueNumber"]],
    ["a stored order is kept, repeats once", ["notes", "cueNumber", "notes"], () => userSettingsActions.toggleCsvExportColumn("pageNumber"), ["notes", "cueNumber", "pageNumber"]],
    ["unticked and ticked again, a column moves to the end", ["cueNumber", "category", "notes"], () => ["cueNumber", "cueNumber"].forEach((c) => userSettingsActions.toggleCsvExportColumn(c)), ["category", "notes", "cueNumber"]],
    ["the last column unticked leaves none", ["notes"], () => userSettingsActions.toggleCsvExportColumn("notes"), []],
    ["ticking one with none ticked selects that one", [], () => userSettingsActions.toggleCsvExportColumn("notes"), ["notes"]],
    ["choosing the format keeps an empty list empty", [], () => userSettingsActions.setCsvExportFormat("etcEos"), []],
    ["a chosen list is stored in its order", [], () => userSettingsActions.setCsvExportSelectedColumns(["pageNumber", "nope", "notes", "pageNumber"]), ["pageNumber", "notes"]],
  ])("CSV columns: %s", async (_name, stored, change, expected) => {
    await createTestStores();
    userSettingsActions.setCsvExportSettings({ format: "standardTable", standardTable: { selectedColumns: [] }, etcEos: {} });
    // As a file may hold them: the settings readers keep a stored order and repeats.
    writeShowState((draft) => void (draft.userSettingsByUsername[DEFAULT_USER_KEY].csvExportSettings.standardTable.selectedColumns = stored as string[]));
    change();
    expect(viewOf().csvExportSettings.standardTable.selectedColumns).toEqual(expected);
  });

  it("widgets: add to a layout, bring to front, reset the performance layout only", async () => {
    await createTestStores();
    const at = { x: 1, y: 2, horizontalAnchor: "left", verticalAnchor: "top" };
    userSettingsActions.addWidget("clock", "w1", at, { width: 1, height: 1 }, "widgetsWindow");
    userSettingsActions.addWidget("clock", "w1", at, { width: 1, height: 1 }, "widgetsWindow");
    userSettingsActions.addWidget("goButton", "w3", at, { width: 1, height: 1 }, "widgetsWindow");
    userSettingsActions.bringWidgetToFront("w1", "widgetsWindow");
    const ids = viewOf().widgetsWindowLayout.widgets.map((w) => w.id);
    expect(ids[0]).not.toBe("w1");
    expect(ids.slice(1)).toEqual(["w3", "w1"]);
    userSettingsActions.deleteWidget("00000000-0000-4000-8000-000000000201");
    expect(viewOf().performanceLayout.widgets).toHaveLength(1);
    userSettingsActions.resetWidgets();
    expect(viewOf().performanceLayout.widgets).toHaveLength(2);
    expect(viewOf().widgetsWindowLayout.widgets).toHaveLength(3);
  });

  it("widgets: a record of a kind this build does not know is kept, whole, through edits of its layout", async () => {
    await createTestStores();
    const at = { x: 1, y: 2, horizontalAnchor: "left", verticalAnchor: "top" };
    const odd = { id: "odd", widgetType: { rocketLauncher: { fuel: 3, stages: ["a", "b"] } }, position: at, size: { width: 10, height: 20 } };
    userSettingsActions.addWidget(odd.widgetType, odd.id, odd.position, odd.size, "widgetsWindow");
    userSettingsActions.addWidget("digitalClock", "clock", at, { width: 115, height: 60 }, "widgetsWindow");
    userSettingsActions.setWidgetPosition("clock", { ...at, x: 300 }, "widgetsWindow");
    userSettingsActions.setWidgetSize("clock", { width: 200, height: 90 }, "widgetsWindow");
    userSettingsActions.bringWidgetToFront("odd", "widgetsWindow");
    userSettingsActions.deleteWidget("clock", "widgetsWindow");
    expect(viewOf().widgetsWindowLayout.widgets).toEqual([odd]);
  });
});
