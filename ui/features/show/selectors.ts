// The selectors the screens read the stores through. Memoised ones give back their previous
// result while the new one is equal, so screens re-render only on real changes.
import type { CueCategory, CueState, VisibleCueCategory } from "../cues/cueTypes";
import { normaliseCsvExportSettings } from "./csvExportSettings";
import { CSV_COLUMNS, defaultPdfExportSettings, BUILT_IN_CSV_EXPORT_SETTINGS } from "./showDefaults";
import type { Layout, ShowState, UserSettings } from "./stateTypes";
import { getShowState, showModel, showUserKey } from "./stores";

export type Equality<T> = (a: T, b: T) => boolean;
export const identity = <T>(a: T, b: T) => a === b;
export const shallowListEqual = <T>(a: readonly T[], b: readonly T[]) => a.length === b.length && a.every((item, i) => item === b[i]);
export function shallowObjectEqual(a: Record<string, unknown> | null | undefined, b: Record<string, unknown> | null | undefined): boolean {
  if (a === b) return true;
  if (!a || !b) return false;
  const keys = Object.keys(a);
  return keys.length === Object.keys(b).length && keys.every((key) => a[key] === b[key]);
}

export function memoised<I, O>(compute: (input: I) => O, equal: Equality<O> = identity): (input: I) => O {
  let last: { input: I; output: O } | null = null;
  return (input) => {
    if (last && last.input === input) return last.output;
    const output = compute(input);
    // The same output needs no comparison (some equalities serialise both sides).
    if (last && (last.output === output || equal(last.output, output))) {
      last = { input, output: last.output };
      return last.output;
    }
    last = { input, output };
    return output;
  };
}

const activeUser = (state: ShowState): UserSettings | undefined => state.userSettingsByUsername?.[showUserKey(state)];

const sameCategory = (a: VisibleCueCategory, b: VisibleCueCategory) =>
  a.id === b.id &&
  a.fullName === b.fullName &&
  a.shortHand === b.shortHand &&
  a.color === b.color &&
  a.settings === b.settings &&
  a.defaultCueExtensions === b.defaultCueExtensions &&
  a.visible === b.visible &&
  a.visibility === b.visibility;

export function withVisibility(categories: readonly CueCategory[], user: UserSettings | undefined): VisibleCueCategory[] {
  const visibility = user?.viewSettings?.cueCategoryVisibility ?? {};
  return categories.map((category) => {
    const seen = (visibility[category.id] ?? "visible") as VisibleCueCategory["visibility"];
    return { ...category, visibility: seen, visible: seen !== "hidden" };
  });
}

const categoriesOf = memoised(
  (state: ShowState) => withVisibility(state.cueCategories, activeUser(state)),
  (a, b) => a.length === b.length && a.every((item, i) => sameCategory(item, b[i])),
);

export const showSelectors = {
  cues: (state: ShowState = getShowState()): CueState[] => state.cues,
  cueCategories: (state: ShowState = getShowState()) => categoriesOf(state),
  settings: (state: ShowState = getShowState()) => state.settings,
  cueIds: memoisedDefault((state: ShowState) => state.cues.map((cue) => cue.id), shallowListEqual),
  cueIdsAndPages: memoisedDefault(
    (state: ShowState) => state.cues.flatMap((cue) => [cue.id, typeof cue.cuePosition?.page === "number" ? cue.cuePosition.page : -999]),
    shallowListEqual,
  ),
  cueIdsWithDestination: memoisedDefault(
    (state: ShowState) => state.cues.filter((cue) => cue.cueDestination !== null && cue.cueDestination !== undefined).map((cue) => cue.id),
    shallowListEqual,
  ),
  cueById: (id: string, state: ShowState = getShowState()) => state.cues.find((cue) => cue.id === id),
  cueCategoryById: (id: string, state: ShowState = getShowState()) => categoriesOf(state).find((category) => category.id === id),
};

// A memoised selector that reads the current show state when called without one.
function memoisedDefault<O>(compute: (state: ShowState) => O, equal: Equality<O>) {
  const select = memoised(compute, equal);
  return (state: ShowState = getShowState()) => select(state);
}

const user = (state: ShowState) => activeUser(state);
const viewSettings = (state: ShowState) => user(state)?.viewSettings;
const emptyLayout: Layout = { widgets: [] };
const pdfDefaults = () => defaultPdfExportSettings(showModel());

export const userSettingsSelectors = {
  userSettings: memoisedDefault((state) => user(state), identity),
  currentWindow: (state = getShowState()) => viewSettings(state)?.currentWindow ?? "pdf",
  zoomLevel: (state = getShowState()) => viewSettings(state)?.zoomLevel ?? 1,
  tableViewZoomLevel: (state = getShowState()) => viewSettings(state)?.tableViewOptions?.zoomLevel ?? 1,
  tableViewOptions: (state = getShowState()) => viewSettings(state)?.tableViewOptions ?? { zoomLevel: 1, columnWidths: {} },
  performanceLayout: memoisedDefault((state) => user(state)?.performanceLayout ?? emptyLayout, identity),
  widgetsWindowLayout: memoisedDefault((state) => user(state)?.widgetsWindowLayout ?? emptyLayout, identity),
  documentWindowStates: memoisedDefault((state) => viewSettings(state)?.documentWindowStates ?? {}, shallowObjectEqual),
  documentWindowState: (windowType: string, state = getShowState()) => viewSettings(state)?.documentWindowStates?.[windowType] ?? null,
  showViewMode: (state = getShowState()) => viewSettings(state)?.showViewMode ?? "editMode",
  pdfExportSettings: memoisedDefault((state) => user(state)?.pdfExportSettings ?? pdfDefaults(), (a, b) => JSON.stringify(a) === JSON.stringify(b)),
  printWithCues: (state = getShowState()) => user(state)?.pdfExportSettings?.printWithCues ?? pdfDefaults().printWithCues,
  pdfExportIncludeOnlyVisibleCues: (state = getShowState()) =>
    user(state)?.pdfExportSettings?.includeOnlyVisibleCues ?? pdfDefaults().includeOnlyVisibleCues,
  pdfExportGenerateTitlePage: (state = getShowState()) => user(state)?.pdfExportSettings?.generateTitlePage ?? pdfDefaults().generateTitlePage,
  csvExportSettings: memoisedDefault(
    (state) => user(state)?.csvExportSettings ?? structuredClone(BUILT_IN_CSV_EXPORT_SETTINGS),
    (a, b) => JSON.stringify(a) === JSON.stringify(b),
  ),
  csvExportSelectedColumns: memoisedDefault((state) => {
    const settings = user(state)?.csvExportSettings as unknown as Record<string, { selectedColumns?: unknown }> | undefined;
    const chosen = settings && "format" in settings ? settings.standardTable?.selectedColumns : undefined;
    return Array.isArray(chosen) ? (chosen as string[]) : [...CSV_COLUMNS];
  }, shallowListEqual),
  csvExportVisibilityOption: (state = getShowState()) => {
    const settings = user(state)?.csvExportSettings;
    if (!settings || !("format" in settings)) return "allCues";
    const normalised = normaliseCsvExportSettings(settings);
    return (normalised.format === "etcEos" ? normalised.etcEos : normalised.standardTable).visibilityOption;
  },
  csvExportFormat: (state = getShowState()) => user(state)?.csvExportSettings?.format ?? "standardTable",
  csvExportCueListNumber: (state = getShowState()) => user(state)?.csvExportSettings?.etcEos?.cueListNumber ?? "1",
};
