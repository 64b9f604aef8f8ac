import { describe, expect, it } from "vitest";
import type { CsvExportSettings } from "../show/stateTypes";
import {
  acceptsCueListTyping, csvDefaultFileName, csvExportBlocker, csvExportOptions, CUE_LIST_NUMBER_PROBLEM, isValidCueListNumber, visibleCategoryIds,
} from "./csvExportModel";

const settings = (format: string, columns: string[], cueListNumber = "1"): CsvExportSettings => ({
  format,
  standardTable: { selectedColumns: columns, visibilityOption: "allCues" },
  etcEos: { cueListNumber, visibilityOption: "onlyVisibleCues" },
});

describe("CSV export choices", () => {
  it.each([["Hamlet", "Hamlet.csv"], ["Hamlet.csv", "Hamlet.csv"], ["Hamlet.CSV", "Hamlet.CSV"], ["Hamlet.wfx", "Hamlet.csv"],
    ["Hamlet.WFX", "Hamlet.csv"], ["notes.csv.wfx", "notes.csv"], ["Act 1.wfx.bak", "Act 1.wfx.bak.csv"]])(
    "offers %s as %s", (name, expected) => expect(csvDefaultFileName(name)).toBe(expected),
  );

  it.each([
    ["1", true, true], ["9999", true, true], ["0", false, true], ["01", false, true], ["10000", false, false], ["", false, true], ["1.5", false, false], ["-1", false, false],
  ])("cue list number %j: valid %s, kept while typing %s", (value, valid, kept) => {
    expect(isValidCueListNumber(value)).toBe(valid);
    expect(acceptsCueListTyping(value)).toBe(kept);
  });

  it("keeps the categories the user has not hidden", () => {
    expect(visibleCategoryIds({ a: "visible", b: "hidden", c: "dimmed" })).toEqual(["a", "c"]);
    expect(visibleCategoryIds(undefined)).toEqual([]);
  });

  it.each([
    ["a table without columns", settings("standardTable", []), "problem", "Select at least one column"],
    ["a table with columns ignores the ETC check", settings("standardTable", ["notes"]), "problem", null],
    ["ETC with a bad list number", settings("etcEos", [], "01"), null, CUE_LIST_NUMBER_PROBLEM],
    ["ETC with a cue problem", settings("etcEos", [], "3"), "Duplicate cue number \"1.500\" found after cue \"1\".", "Duplicate cue number \"1.500\" found after cue \"1\"."],
    ["ETC with sound cues", settings("etcEos", [], "3"), null, null],
  ])("%s", (_, given, etcProblem, expected) => {
    expect(csvExportBlocker(given, etcProblem)).toBe(expected);
  });

  it("passes the visibility of the format in force", () => {
    expect(csvExportOptions(settings("etcEos", ["notes"], "7"))).toEqual({ format: "etcEos", cueListNumber: "7", selectedColumns: ["notes"], visibilityOption: "onlyVisibleCues" });
    expect(csvExportOptions(settings("standardTable", ["notes"])).visibilityOption).toBe("allCues");
  });
});
