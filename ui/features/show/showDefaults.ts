// The fixed identifiers and the defaults of a show and a session before the replica's content
// arrives, and the defaults of a user's settings.
import type { JsonValue } from "../../foundation/srcCommonModule";
import type { VisibleCueCategory } from "../cues/cueTypes";

export const SHOW_TIMER_ID = "00000000-0000-4000-8000-000000000001";
export const FIRST_NETWORK_DESTINATION_ID = "00000000-0000-4000-8000-000000000002";
export const DEFAULT_USER_KEY = "__default__";

export const CSV_COLUMNS = ["cueNumber", "category", "notes", "description", "pageNumber"] as const;
export type CsvColumn = (typeof CSV_COLUMNS)[number];
export const PRINT_WITH_CUES = ["seperatePageOdd", "pageLabelsOnly", "seperatePageEven", "none", "landscapePages"];

export const BUILT_IN_WIDGETS: JsonValue[] = [
  {
    id: "00000000-0000-4000-8000-000000000201",
    widgetType: "goButtonPair",
    position: { x: 330, y: 280, horizontalAnchor: "right", verticalAnchor: "bottom" },
    size: { width: 300, height: 200 },
  },
  {
    id: "00000000-0000-4000-8000-000000000202",
    widgetType: { stopwatch: { timerId: SHOW_TIMER_ID } },
    position: { x: 250, y: 50, horizontalAnchor: "right", verticalAnchor: "top" },
    size: { width: 0, height: 0 },
  },
];
export const BUILT_IN_PDF_EXPORT_SETTINGS = { printWithCues: "landscapePages", includeOnlyVisibleCues: true, generateTitlePage: true };
export const BUILT_IN_CSV_EXPORT_SETTINGS = {
  format: "standardTable",
  standardTable: { selectedColumns: [...CSV_COLUMNS] as string[], visibilityOption: "allCues" },
  etcEos: { cueListNumber: "1", visibilityOption: "allCues" },
};

// What the show-model module offers for the defaults (any of them may be missing or throw).
export interface DefaultsSource {
  get_default_widgets?(): unknown;
  get_default_pdf_export_settings?(): unknown;
  get_default_csv_export_settings?(): unknown;
  get_default_cue_category_settings?(): unknown;
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const visibilityOptions = new Set(["allCues", "onlyVisibleCues"]);

function attempt<T>(get: (() => unknown) | undefined): T | undefined {
  try {
    return get?.() as T | undefined;
  } catch {
    return undefined;
  }
}

export function defaultWidgets(source: DefaultsSource | null): JsonValue[] {
  const widgets = attempt<unknown>(source?.get_default_widgets?.bind(source));
  return structuredClone(Array.isArray(widgets) ? (widgets as JsonValue[]) : BUILT_IN_WIDGETS);
}

export function defaultPdfExportSettings(source: DefaultsSource | null) {
  const given = attempt<unknown>(source?.get_default_pdf_export_settings?.bind(source));
  if (
    isObject(given) &&
    PRINT_WITH_CUES.includes(given.printWithCues as string) &&
    typeof given.includeOnlyVisibleCues === "boolean" &&
    typeof given.generateTitlePage === "boolean"
  ) {
    return { printWithCues: given.printWithCues as string, includeOnlyVisibleCues: given.includeOnlyVisibleCues, generateTitlePage: given.generateTitlePage };
  }
  return { ...BUILT_IN_PDF_EXPORT_SETTINGS };
}

export function defaultCsvExportSettings(source: DefaultsSource | null): typeof BUILT_IN_CSV_EXPORT_SETTINGS {
  const given = attempt<unknown>(source?.get_default_csv_export_settings?.bind(source));
  if (isObject(given) && (given.format === "standardTable" || given.format === "etcEos")) {
    const table = given.standardTable;
    const eos = given.etcEos;
    if (
      isObject(table) &&
      Array.isArray(table.selectedColumns) &&
      visibilityOptions.has(table.visibilityOption as string) &&
      isObject(eos) &&
      typeof eos.cueListNumber === "string" &&
      visibilityOptions.has(eos.visibilityOption as string)
    ) {
      const chosen = CSV_COLUMNS.filter((c) => (table.selectedColumns as unknown[]).includes(c));
      return {
        format: given.format,
        standardTable: { selectedColumns: chosen.length ? chosen : [...CSV_COLUMNS], visibilityOption: table.visibilityOption as string },
        etcEos: { cueListNumber: eos.cueListNumber, visibilityOption: eos.visibilityOption as string },
      };
    }
  }
  return structuredClone(BUILT_IN_CSV_EXPORT_SETTINGS);
}

export const BUILT_IN_CATEGORY_SETTINGS = {
  arrowsHidden: false,
  hidePageLabel: false,
  notesHidden: false,
  pageLabelNumber: true,
  pageLabelCategory: true,
};
export function defaultCueCategorySettings(source: DefaultsSource | null): Record<string, unknown> {
  const given = attempt<unknown>(source?.get_default_cue_category_settings?.bind(source));
  return isObject(given) ? structuredClone(given) : { ...BUILT_IN_CATEGORY_SETTINGS };
}
// A category that is missing from the show: screens draw its cues with this until the
// reference is repaired.
export function placeholderCategory(id: string): VisibleCueCategory {
  return {
    id,
    fullName: `Cue category ${id}`,
    shortHand: "??",
    color: "#f44336",
    settings: { arrowsHidden: false, hidePageLabel: false, notesHidden: false, pageLabelNumber: false, pageLabelCategory: false },
    defaultCueExtensions: [],
    visibility: "visible",
    visible: true,
  };
}

export const defaultViewSettings = () => ({
  currentWindow: "pdf",
  zoomLevel: 1,
  tableViewOptions: { zoomLevel: 1, columnWidths: {} },
  documentWindowStates: {},
  cueCategoryVisibility: {},
  showViewMode: "editMode",
});

export function defaultUserSettings(source: DefaultsSource | null): Record<string, unknown> {
  return {
    viewSettings: defaultViewSettings(),
    performanceLayout: { widgets: defaultWidgets(source) },
    widgetsWindowLayout: { widgets: [] },
    pdfExportSettings: defaultPdfExportSettings(source),
    csvExportSettings: defaultCsvExportSettings(source),
    disableHorizontalSnapping: false,
    disableVerticalSnapping: false,
    performanceCueFollowMode: "alwaysFollow",
    performanceCueJumpPosition: 0,
    activeSettingsSection: null,
  };
}

// Each root of a show before the replica's content arrives, made when first asked for: the
// users' defaults ask the show-model module, and a replica that holds the users never needs them.
export function initialShowRoots(source: DefaultsSource | null) {
  return {
    cues: (): JsonValue[] => [],
    cueCategories: (): JsonValue[] => [],
    settings: () => ({
      cueScale: 1,
      cueDestinationScale: 1,
      // Only where a show holds no value: the file readers' migrations keep what stored files say.
      independantNumbersForCueCategories: true,
      networkDestinations: [{ id: FIRST_NETWORK_DESTINATION_ID, name: "Device 1", ipAddress: null, port: null }],
      timers: [{ id: SHOW_TIMER_ID, name: "Show", color: "#7033FF", direction: "countUp", startingAt: 0, allowNegative: false }],
      disabledWarningTypes: [],
    }),
    userSettingsByUsername: () => ({ [DEFAULT_USER_KEY]: defaultUserSettings(source) }),
    root: () => ({ defaultUsername: null }),
  };
}

export function initialSessionRoots() {
  return {
    selectedCuesEditByUsername: (): Record<string, string[]> => ({ [DEFAULT_USER_KEY]: [] }),
    selectedCuesPerformanceByUsername: (): Record<string, string[]> => ({ [DEFAULT_USER_KEY]: [] }),
    cueStandbyStates: () => ({}),
    root: () => ({ timers: { [SHOW_TIMER_ID]: { running: false, startTime: 0, stashedTime: 0 } } }),
  };
}

// The whole value of roots made on demand.
type Made<R> = { [K in keyof R]: R[K] extends () => infer V ? V : never };
const made = <R extends Record<string, () => unknown>>(roots: R): Made<R> =>
  Object.fromEntries(Object.entries(roots).map(([key, make]) => [key, make()])) as Made<R>;

export const initialShowState = (source: DefaultsSource | null) => made(initialShowRoots(source));
export const initialSessionState = () => made(initialSessionRoots());
