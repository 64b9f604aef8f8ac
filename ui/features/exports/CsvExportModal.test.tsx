import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { CsvExportSettings } from "../show/stateTypes";
import { ensureActiveUser, writeShowState } from "../show/stores";
import { createTestStores, writeShow } from "../show/testStores";
import { userSettingsActions } from "../show/userSettingsActions";
import { CsvExportModal } from "./CsvExportModal";

const LX = "00000000-0000-4000-8000-000000000101";
const cue = (n: number, cueNumber: string, cueNotes: string | null) => ({
  id: `00000000-0000-4000-8000-00000000030${n}`, cueNumber, cueCategory: LX, cueNotes, cueDestination: null,
  cuePosition: { x: 10, y: 500, page: n }, cueDescription: n === 1 ? "Sunrise, slow" : "",
});

async function openDialog(cues: unknown[], csvExportSettings?: CsvExportSettings) {
  await createTestStores((show) => writeShow(show, { cues, cueCategories: [{ id: LX, fullName: "Lighting", shortHand: "LX", color: "#f5b342" }] }));
  ensureActiveUser();
  if (csvExportSettings) writeShowState((draft) => void (Object.values(draft.userSettingsByUsername)[0].csvExportSettings = csvExportSettings));
  const chooseSavePath = vi.fn(async (name: string) => `/tmp/${name}`);
  const saveString = vi.fn(async (_text: string, _path: string) => null);
  render(<CsvExportModal open onClose={() => undefined} documentName="Hamlet" chooseSavePath={chooseSavePath} saveString={saveString} />);
  return { chooseSavePath, saveString };
}

const exportButton = () => screen.getByRole("button", { name: "Export as CSV" });

describe("the CSV export dialog on the show's stores", () => {
  it("writes the chosen columns of the standard table to the path the save dialog gave", async () => {
    const { chooseSavePath, saveString } = await openDialog([cue(1, "1", "Go"), cue(2, "2", null)]);
    for (const label of ["Cue Number", "Category", "Notes"]) fireEvent.click(screen.getByLabelText(label));
    await act(async () => fireEvent.click(exportButton()));
    await waitFor(() => expect(saveString).toHaveBeenCalled());
    expect(chooseSavePath).toHaveBeenCalledWith("Hamlet.csv");
    expect(saveString).toHaveBeenCalledWith('Description,Page Number\n"Sunrise, slow",1\n,2\n', "/tmp/Hamlet.csv");
  });

  it("writes the columns in the order they were ticked", async () => {
    const { saveString } = await openDialog([cue(1, "1", "Go")]);
    for (const label of ["Cue Number", "Category", "Notes", "Description", "Page Number"]) fireEvent.click(screen.getByLabelText(label));
    for (const label of ["Page Number", "Notes", "Cue Number"]) fireEvent.click(screen.getByLabelText(label));
    await act(async () => fireEvent.click(exportButton()));
    await waitFor(() => expect(saveString).toHaveBeenCalled());
    expect(saveString.mock.calls[0][0]).toBe("Page Number,Notes,Cue Number\n1,Go,1\n");
  });

  it("shows and writes a file's column order, repeated columns once, and ticks one column after none", async () => {
    const { saveString } = await openDialog([cue(1, "1", "Go")], {
      format: "standardTable",
      standardTable: { selectedColumns: ["notes", "cueNumber", "notes"], visibilityOption: "allCues" },
      etcEos: { cueListNumber: "1", visibilityOption: "allCues" },
    });
    const ticked = () => ["Cue Number", "Category", "Notes", "Description", "Page Number"].filter((label) => (screen.getByLabelText(label) as HTMLInputElement).checked);
    expect(ticked()).toEqual(["Cue Number", "Notes"]);
    await act(async () => fireEvent.click(exportButton()));
    await waitFor(() => expect(saveString).toHaveBeenCalled());
    expect(saveString.mock.calls[0][0]).toBe("Notes,Cue Number\nGo,1\n");
    for (const label of ["Cue Number", "Notes"]) fireEvent.click(screen.getByLabelText(label));
    expect(ticked()).toEqual([]);
    expect((exportButton() as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByLabelText("Page Number"));
    expect(ticked()).toEqual(["Page Number"]);
  });

  it("writes the cues and columns the stores hold when Export is pressed, not the last render's", async () => {
    const { saveString } = await openDialog([cue(1, "1", "Go")]);
    for (const label of ["Category", "Description", "Page Number"]) fireEvent.click(screen.getByLabelText(label));
    // In one task, with no render between: a note typed and a column ticked off.
    await act(async () => {
      writeShowState((draft) => void (draft.cues[0].cueNotes = "Blackout"));
      userSettingsActions.toggleCsvExportColumn("cueNumber");
      fireEvent.click(exportButton());
    });
    await waitFor(() => expect(saveString).toHaveBeenCalled());
    expect(saveString.mock.calls[0][0]).toBe("Notes\nBlackout\n");
  });

  it("holds the ETC export back on a cue problem or a bad list number", async () => {
    const { saveString } = await openDialog([cue(1, "1.5", "Go"), cue(2, "1.500", null)]);
    fireEvent.click(screen.getByRole("button", { name: "ETC Eos" }));
    expect((await screen.findByRole("alert")).textContent).toBe('Duplicate cue number "1.500" found after cue "1.5".');
    expect((exportButton() as HTMLButtonElement).disabled).toBe(true);
    const field = screen.getByLabelText("Cue List");
    fireEvent.change(field, { target: { value: "01" } });
    expect((screen.getByRole("alert")).textContent).toBe("Cue list number must be an integer from 1 to 9999.");
    // Five digits are ignored: the field keeps its value.
    fireEvent.change(field, { target: { value: "12345" } });
    expect((field as HTMLInputElement).value).toBe("01");
    expect(saveString).not.toHaveBeenCalled();
  });

  it("writes ETC cues that pass the check to the chosen list", async () => {
    const { saveString } = await openDialog([cue(1, "1", "Go"), cue(2, "1.5", "Lights up")]);
    fireEvent.click(screen.getByRole("button", { name: "ETC Eos" }));
    fireEvent.change(screen.getByLabelText("Cue List"), { target: { value: "3" } });
    expect(screen.queryByRole("alert")).toBeNull();
    await act(async () => fireEvent.click(exportButton()));
    await waitFor(() => expect(saveString).toHaveBeenCalled());
    expect(saveString.mock.calls[0][0]).toBe(
      "START_TARGETS,,,,,\nTARGET_TYPE,TARGET_TYPE_AS_TEXT,TARGET_LIST_NUMBER,TARGET_ID,LABEL,CUE_NOTES\n" +
      '1,Cue,3,1,Go,"Sunrise, slow"\n1,Cue,3,1.5,Lights up,\nEND_TARGETS,,,,,\n',
    );
  });
});
