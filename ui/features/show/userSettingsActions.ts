// The active user's settings actions: never undone (origin "exclude-undo:userSettings:…").
import { chosenCsvColumns, editedCsvExportSettings } from "./csvExportSettings";
import { uniqueId } from "../cues/cueRelations";
import { DEFAULT_USER_KEY, defaultPdfExportSettings, defaultUserSettings, defaultWidgets } from "./showDefaults";
import type { Layout, ShowState, UserSettings, Widget, WidgetPosition, WidgetSize } from "./stateTypes";
import { ensureActiveUserSettings, showModel, writeShowState } from "./stores";

export type LayoutTarget = "performance" | "widgetsWindow";
const FOLLOW_MODES = new Set(["manualScrolling", "jumpWhenOffScreen", "pageByPage", "alwaysFollow"]);

const write = (suffix: string, edit: (user: UserSettings, state: ShowState) => void) =>
  writeShowState((state) => edit(ensureActiveUserSettings(state), state), { origin: `exclude-undo:userSettings:${suffix}` });

function layoutOf(user: UserSettings, target: LayoutTarget = "performance"): Layout {
  const key = target === "widgetsWindow" ? "widgetsWindowLayout" : "performanceLayout";
  if (!user[key] || !Array.isArray(user[key].widgets)) user[key] = { widgets: [] };
  return user[key];
}
const withWidget = (suffix: string, id: string, target: LayoutTarget | undefined, edit: (widget: Widget, layout: Layout) => void) =>
  write(suffix, (user) => {
    const layout = layoutOf(user, target);
    const widget = layout.widgets.find((w) => w.id === id);
    if (widget) edit(widget, layout);
  });

const deepClone = <T>(value: T): T => JSON.parse(JSON.stringify(value)) as T;

// Claims the show for a user: the default user's settings move to (or are copied for) the name.
export function claimDefaultUserIn(state: ShowState, given: string): void {
  const name = given.trim();
  if (!name) return;
  const all = state.userSettingsByUsername;
  const fallback = () => defaultUserSettings(showModel()) as UserSettings;
  if (state.root.defaultUsername) {
    if (!all[name]) {
      const source = all[state.root.defaultUsername] ?? all[DEFAULT_USER_KEY] ?? Object.values(all)[0] ?? fallback();
      all[name] = deepClone(source);
    }
    return;
  }
  const source = all[name] ?? all[DEFAULT_USER_KEY] ?? Object.values(all)[0] ?? fallback();
  all[name] = deepClone(source);
  state.root.defaultUsername = name;
  delete all[DEFAULT_USER_KEY];
}

const csv = (user: UserSettings) => editedCsvExportSettings(user.csvExportSettings);

export const userSettingsActions = {
  // Runs the claim without the normalisation first making an entry for a not-yet-cached name.
  claimDefaultUser: (name: string) =>
    writeShowState((state) => claimDefaultUserIn(state, name), { origin: "exclude-undo:userSettings:claimDefaultUser" }),
  loadUserSettings: (partial: Partial<UserSettings>) => write("load", (user) => void Object.assign(user, deepClone(partial))),
  setCurrentWindow: (window: "pdf" | "table") => write("currentWindow", (user) => void (user.viewSettings.currentWindow = window)),
  setShowViewMode: (mode: string) => write("showViewMode", (user) => void (user.viewSettings.showViewMode = mode)),
  setPdfZoomLevel: (zoom: number) => write("pdfZoomLevel", (user) => void (user.viewSettings.zoomLevel = zoom)),
  setTableViewZoomLevel: (zoom: number) =>
    write("tableViewZoomLevel", (user) => {
      (user.viewSettings.tableViewOptions ??= { zoomLevel: 1, columnWidths: {} }).zoomLevel = zoom;
    }),
  setTableViewColumnWidths: (widths: Record<string, number>) =>
    write("tableViewColumnWidths", (user) => {
      (user.viewSettings.tableViewOptions ??= { zoomLevel: 1, columnWidths: {} }).columnWidths = { ...widths };
    }),
  setHorizontalSnappingDisabled: (disabled: boolean) => write("horizontalSnapping", (user) => void (user.disableHorizontalSnapping = disabled)),
  setVerticalSnappingDisabled: (disabled: boolean) => write("verticalSnapping", (user) => void (user.disableVerticalSnapping = disabled)),
  setPerformanceCueFollowMode: (mode: string) => {
    if (FOLLOW_MODES.has(mode)) write("performanceCueFollowMode", (user) => void (user.performanceCueFollowMode = mode));
  },
  setPerformanceCueJumpPosition: (value: unknown) =>
    write("performanceCueJumpPosition", (user) => {
      user.performanceCueJumpPosition = typeof value === "number" && Number.isFinite(value) ? Math.min(1, Math.max(0, value)) : 0;
    }),
  setActiveSettingsSection: (section: unknown) =>
    write("activeSettingsSection", (user) => void (user.activeSettingsSection = typeof section === "string" ? section : null)),
  setDocumentWindowState: (windowType: string, windowState: UserSettings["viewSettings"]["documentWindowStates"][string]) =>
    write("documentWindowStates", (user) => void ((user.viewSettings.documentWindowStates ??= {})[windowType] = { ...windowState })),
  addWidget: (widgetType: unknown, id: string | undefined, position: WidgetPosition, size: WidgetSize, target?: LayoutTarget) =>
    write("addWidget", (user) => {
      const layout = layoutOf(user, target);
      const free = id && !layout.widgets.some((w) => w.id === id) ? id : uniqueId(layout.widgets);
      layout.widgets.push({ id: free, widgetType: deepClone(widgetType), position: { ...position }, size: { ...size } });
    }),
  deleteWidget: (id: string, target?: LayoutTarget) =>
    write("deleteWidget", (user) => {
      const layout = layoutOf(user, target);
      layout.widgets = layout.widgets.filter((w) => w.id !== id);
    }),
  setWidgetPosition: (id: string, position: WidgetPosition, target?: LayoutTarget) =>
    withWidget("setWidgetPosition", id, target, (widget) => void (widget.position = { ...position })),
  setWidgetSize: (id: string, size: WidgetSize, target?: LayoutTarget) =>
    withWidget("setWidgetSize", id, target, (widget) => void (widget.size = { ...size })),
  resetWidgets: () => write("resetWidgets", (user) => void (layoutOf(user).widgets = defaultWidgets(showModel()) as unknown as Widget[])),
  setWidgetType: (id: string, widgetType: unknown, target?: LayoutTarget) =>
    withWidget("setWidgetType", id, target, (widget) => void (widget.widgetType = deepClone(widgetType))),
  bringWidgetToFront: (id: string, target?: LayoutTarget) =>
    withWidget("bringWidgetToFront", id, target, (widget, layout) => {
      const at = layout.widgets.findIndex((w) => w.id === widget.id);
      if (at === layout.widgets.length - 1) return;
      const [moved] = layout.widgets.splice(at, 1);
      layout.widgets.push(moved);
    }),
  setPdfExportSettings: (partial: Partial<UserSettings["pdfExportSettings"]>) =>
    write("pdfExportSettings", (user) => {
      user.pdfExportSettings = { ...(user.pdfExportSettings ?? defaultPdfExportSettings(showModel())), ...partial };
    }),
  setPrintWithCues: (value: string) =>
    write("printWithCues", (user) => void ((user.pdfExportSettings ??= defaultPdfExportSettings(showModel())).printWithCues = value)),
  setPdfExportIncludeOnlyVisibleCues: (value: boolean) =>
    write("pdfExportIncludeOnlyVisibleCues", (user) => {
      (user.pdfExportSettings ??= defaultPdfExportSettings(showModel())).includeOnlyVisibleCues = value;
    }),
  setPdfExportGenerateTitlePage: (value: boolean) =>
    write("pdfExportGenerateTitlePage", (user) => {
      (user.pdfExportSettings ??= defaultPdfExportSettings(showModel())).generateTitlePage = value;
    }),
  setCsvExportSettings: (value: unknown) => write("csvExportSettings", (user) => void (user.csvExportSettings = editedCsvExportSettings(value))),
  setCsvExportVisibilityOption: (option: string) =>
    write("csvExportVisibilityOption", (user) => {
      const settings = csv(user);
      (settings.format === "etcEos" ? settings.etcEos : settings.standardTable).visibilityOption = option;
      user.csvExportSettings = settings;
    }),
  setCsvExportFormat: (format: string) =>
    write("csvExportFormat", (user) => void (user.csvExportSettings = { ...csv(user), format })),
  setCsvExportCueListNumber: (number: string) =>
    write("csvExportCueListNumber", (user) => {
      const settings = csv(user);
      settings.etcEos.cueListNumber = number;
      user.csvExportSettings = settings;
    }),
  setCsvExportSelectedColumns: (columns: string[]) =>
    write("csvExportSelectedColumns", (user) => {
      const settings = csv(user);
      settings.standardTable.selectedColumns = chosenCsvColumns(columns, false);
      user.csvExportSettings = settings;
    }),
  toggleCsvExportColumn: (column: string) =>
    write("toggleCsvExportColumn", (user) => {
      const settings = csv(user);
      const chosen = settings.standardTable.selectedColumns;
      const next = chosen.includes(column) ? chosen.filter((c) => c !== column) : [...chosen, column];
      settings.standardTable.selectedColumns = chosenCsvColumns(next, false);
      user.csvExportSettings = settings;
    }),
};
