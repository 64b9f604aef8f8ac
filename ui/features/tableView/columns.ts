// The two column sets of the table: editing cells in edit mode, read-only cells and Go buttons
// in performance and customize mode. Both share the ids they have in common, so one stored width
// map serves both.
import type { ColumnSpec } from "./columnWidths";

const column = (id: string, header: string, minWidth: number, flexible = false): ColumnSpec => ({ id, header, minWidth, flexible });

export const EDIT_COLUMNS: readonly ColumnSpec[] = [
  column("select", "Select", 70),
  column("cueType", "Category", 90),
  column("cueNumber", "Number", 80),
  column("cueNotes", "Notes", 100, true),
  column("cueDescription", "Description", 100, true),
  column("pageNumber", "Page", 50),
  column("cueExtensions", "Extensions", 100),
  column("goToButton", "Go To", 50),
  column("delete", "Delete", 50),
];

export const PERFORMANCE_COLUMNS: readonly ColumnSpec[] = [
  column("cueType", "Cue Type", 150),
  column("cueNumber", "Number", 100),
  column("cueNotes", "Notes", 100, true),
  column("cueDescription", "Description", 100, true),
  column("pageNumber", "Page", 100),
  column("cueExtensions", "Extensions", 140),
  column("executeCues", "Go", 80),
];

export const TABLE_ROW_HEIGHT = 48;
