// The choices of the CSV export dialog that do not need the show-model module: the file name
// offered, the cue list number rules and when the export button is held back.
import type { CsvExportSettings } from "../show/stateTypes";

export const CSV_COLUMN_HEADERS: ReadonlyArray<readonly [string, string]> = [
  ["cueNumber", "Cue Number"],
  ["category", "Category"],
  ["notes", "Notes"],
  ["description", "Description"],
  ["pageNumber", "Page Number"],
];

export const CUE_LIST_NUMBER_PROBLEM = "Cue list number must be an integer from 1 to 9999.";

/**
 * The document's name as a CSV file's: a show's ".wfx" gives way to ".csv" (as the PDF export
 * names its file), and ".csv" is added unless the name already ends so, whatever the letter case.
 */
export function csvDefaultFileName(documentName: string): string {
  const name = /\.wfx$/i.test(documentName) ? documentName.slice(0, -4) : documentName;
  return name.toLowerCase().endsWith(".csv") ? name : `${name}.csv`;
}

/** A console cue list: 1 to 9999, written without a leading zero. */
export const isValidCueListNumber = (value: string) => /^[1-9]\d{0,3}$/.test(value);

/** Typing keeps only an empty field or one to four digits; anything else leaves the field as it was. */
export const acceptsCueListTyping = (value: string) => /^\d{0,4}$/.test(value);

/** The categories the user has not hidden: those the export keeps under "Follow Visibility Settings". */
export function visibleCategoryIds(cueCategoryVisibility: Record<string, string> | undefined): string[] {
  return Object.entries(cueCategoryVisibility ?? {}).filter(([, v]) => v !== "hidden").map(([id]) => id);
}

/** The visibility option of the format in force. */
export function csvVisibilityOption(settings: CsvExportSettings): string {
  return settings.format === "etcEos" ? settings.etcEos.visibilityOption : settings.standardTable.visibilityOption;
}

/** The options `cues_to_csv_string` and the ETC check read. */
export function csvExportOptions(settings: CsvExportSettings) {
  return {
    format: settings.format,
    cueListNumber: settings.etcEos.cueListNumber,
    selectedColumns: settings.standardTable.selectedColumns,
    visibilityOption: csvVisibilityOption(settings),
  };
}

/**
 * Why the export cannot run, or null when it can. `etcProblem` is the module's check of the
 * cues to export; it only counts for the ETC layout and after the list number is sound.
 */
export function csvExportBlocker(settings: CsvExportSettings, etcProblem: string | null): string | null {
  if (settings.format !== "etcEos") return settings.standardTable.selectedColumns.length === 0 ? "Select at least one column" : null;
  if (!isValidCueListNumber(settings.etcEos.cueListNumber)) return CUE_LIST_NUMBER_PROBLEM;
  return etcProblem;
}
