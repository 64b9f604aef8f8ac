// The CSV export settings in their current form, from any of the forms older shows stored.
//
// The chosen columns keep the order they were chosen in (ticking a column puts it last, and the
// table is written in that order), where a reading that sorted them into the columns' fixed
// order would undo the user's order at every read; and in the dialog an empty list stays empty
// (none ticked) rather than turning into all five, so that unticking the last column does not
// tick them all again. The core's show-state transform reads the lists the same way.
import { CSV_COLUMNS, defaultCsvExportSettings } from "./showDefaults";
import type { CsvExportSettings } from "./stateTypes";

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const visibility = (section: unknown) => (isObject(section) && section.visibilityOption === "onlyVisibleCues" ? "onlyVisibleCues" : "allCues");
// The known columns of a list, each once, in the order chosen: the table is written in that
// order (ticking a column puts it last). `emptyMeansAll` for a given empty list.
export function chosenCsvColumns(given: unknown, emptyMeansAll: boolean): string[] {
  if (!Array.isArray(given)) return [...CSV_COLUMNS];
  if (given.length === 0) return emptyMeansAll ? [...CSV_COLUMNS] : [];
  return given.filter((column, i) => CSV_COLUMNS.includes(column) && given.indexOf(column) === i);
}
const columns = chosenCsvColumns;
const cueListNumber = (section: unknown) => (isObject(section) && typeof section.cueListNumber === "string" ? section.cueListNumber : "1");

export function normaliseCsvExportSettings(value: unknown): CsvExportSettings {
  return normalised(value, true);
}

// The settings as the CSV dialog shows them and its actions change them: normalised, except that
// a stored empty column list stays empty (the user unticked every column, and ticking one then
// selects that one alone).
export function editedCsvExportSettings(value: unknown): CsvExportSettings {
  return normalised(value, false);
}

function normalised(value: unknown, emptyColumnsMeanAll: boolean): CsvExportSettings {
  if (!isObject(value)) return defaultCsvExportSettings(null);
  const { standardTable, etcEos } = value;
  if ("format" in value || ("standardTable" in value && "etcEos" in value)) {
    return {
      format: value.format === "etcEos" ? "etcEos" : "standardTable",
      standardTable: {
        selectedColumns: columns(isObject(standardTable) ? standardTable.selectedColumns : undefined, emptyColumnsMeanAll),
        visibilityOption: visibility(standardTable),
      },
      etcEos: { cueListNumber: cueListNumber(etcEos), visibilityOption: visibility(etcEos) },
    };
  }
  const single = (format: string, chosen: string[], option: string, number: string): CsvExportSettings => ({
    format,
    standardTable: { selectedColumns: chosen, visibilityOption: option },
    etcEos: { cueListNumber: number, visibilityOption: option },
  });
  if ("standardTable" in value || "etcEos" in value) {
    if (isObject(standardTable)) return single("standardTable", columns(standardTable.selectedColumns, false), visibility(standardTable), "1");
    return single("etcEos", [...CSV_COLUMNS], visibility(etcEos), cueListNumber(etcEos));
  }
  if ("selectedColumns" in value || "visibilityOption" in value) {
    return single("standardTable", columns(value.selectedColumns, false), visibility(value), "1");
  }
  return defaultCsvExportSettings(null);
}
