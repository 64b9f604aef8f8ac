import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { ensureActiveUser, getShowState, showFileOfState } from "../show/stores";
import { createTestStores, writeShow } from "../show/testStores";
import { MergeDialog, type MergeDialogProps } from "./MergeDialog";
import { fakeShellPerTest } from "../../foundation/testing/fakeShellPerTest";

const uuid = (n: number) => `00000000-0000-4000-8000-${String(n).padStart(12, "0")}`;
const cue = (id: number, category: string, cueNumber: string, page: number) => ({
  id: uuid(id), cueNumber, cueCategory: category, cueNotes: null, cueDestination: null, cuePosition: { x: 10, y: 500, page }, cueDescription: "",
});
const category = (id: string, fullName: string, color: string) => ({ id, fullName, shortHand: fullName.slice(0, 2), color });
const [LX, IN_LX, IN_SND] = [uuid(101), uuid(201), uuid(202)];

async function openWithIncoming(scriptPages?: () => { pages: { heights: number[]; widths: number[] }; zoom: number }, module?: MergeDialogProps["module"]) {
  await createTestStores((show) => writeShow(show, { cues: [cue(301, LX, "1", 1)], cueCategories: [category(LX, "Lighting", "#111111")] }));
  ensureActiveUser();
  const base = structuredClone(showFileOfState(getShowState())) as { settings: Record<string, unknown> };
  const incoming = {
    ...base,
    settings: { ...base.settings, timers: [], networkDestinations: [] },
    cues: [cue(401, IN_LX, "1", 2), cue(402, IN_LX, "2", 3), cue(403, IN_SND, "5", 4)],
    cueCategories: [category(IN_LX, "Lighting", "#ff0000"), category(IN_SND, "Sound", "#00ff00")],
  };
  const invoke = vi.fn(async (command: string) => (command === "prepare_merge_wfx_file" ? { showFile: incoming } : null));
  const onClose = vi.fn();
  render(<MergeDialog open onClose={onClose} invoke={invoke as never} scriptPages={scriptPages} module={module} />);
  fireEvent.click(screen.getByText("Drop a show file here or click to choose a file"));
  await screen.findByText("Merge Cue Categories:");
  return { onClose };
}

const mergeButton = () => screen.getByRole("button", { name: "Merge" }) as HTMLButtonElement;

describe("the merge dialog on the show's stores", () => {
  it("merges the chosen categories by their options: favour existing drops clashing cue numbers, and the category takes the incoming colour", async () => {
    const { onClose } = await openWithIncoming();
    // Nothing is chosen at first, and there are no timers or destinations to bring.
    expect(mergeButton().disabled).toBe(true);
    fireEvent.click(screen.getByRole("checkbox", { name: "Lighting" }));
    fireEvent.click(screen.getByRole("checkbox", { name: "Sound" }));
    // The existing Lighting offers its options; the new Sound only "Add as New".
    expect(within(screen.getByLabelText("Merge option for Sound").parentElement!).getByText("Add as New")).toBeTruthy();
    fireEvent.mouseDown(screen.getByLabelText("Merge option for Lighting"));
    fireEvent.click(await screen.findByText("Favor Existing"));
    fireEvent.click(mergeButton());
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    const state = getShowState();
    // Favouring the existing cues still draws the category as the incoming file does.
    expect(state.cueCategories.map((c) => [c.fullName, c.color])).toEqual([["Lighting", "#ff0000"], ["Sound", "#00ff00"]]);
    const sound = state.cueCategories[1].id;
    expect(state.cues.map((c) => [c.cueNumber, c.cueCategory === LX ? "Lighting" : c.cueCategory === sound ? "Sound" : "?"])).toEqual([
      ["1", "Lighting"], ["2", "Lighting"], ["5", "Sound"],
    ]);
    expect(state.cueCategories[0].id).toBe(LX);
  });

  it("brings nothing of a category left unchosen", async () => {
    await openWithIncoming();
    fireEvent.click(screen.getByRole("checkbox", { name: "Sound" }));
    fireEvent.click(mergeButton());
    await waitFor(() => expect(getShowState().cues.length).toBe(2));
    expect(getShowState().cues.map((c) => c.cueNumber)).toEqual(["1", "5"]);
    expect(getShowState().cueCategories.map((c) => [c.fullName, c.color])).toEqual([["Lighting", "#111111"], ["Sound", "#00ff00"]]);
  });

  it("fits the incoming cues onto this script's pages: a show with more pages lands on the last", async () => {
    await openWithIncoming(() => ({ pages: { heights: [842, 842], widths: [595, 595] }, zoom: 1 }));
    fireEvent.click(screen.getByRole("checkbox", { name: "Sound" }));
    fireEvent.click(mergeButton());
    await waitFor(() => expect(getShowState().cues.length).toBe(2));
    expect(getShowState().cues.map((c) => c.cuePosition.page)).toEqual([1, 2]);
  });

  describe("a merge that fails", () => {
    const shells = fakeShellPerTest();

    it("goes to the core's log as \"Merge failed:\", shows the error and leaves the show and the dialog as they were", async () => {
      vi.spyOn(console, "error").mockImplementation(() => undefined);
      const shell = shells.install({ label: "Document:1-Pdf" });
      const failing = () => ({
        apply_merge: () => {
          throw new Error("Failed to parse incoming show: missing field `cues`");
        },
      });
      const { onClose } = await openWithIncoming(undefined, failing as never);
      const before = structuredClone(getShowState().cues);
      fireEvent.click(screen.getByRole("checkbox", { name: "Sound" }));
      fireEvent.click(mergeButton());
      await waitFor(() => expect(shell.invocations.some((i) => i.command === "log_frontend")).toBe(true));
      const logged = shell.invocations.filter((i) => i.command === "log_frontend").map((i) => i.args as { level: string; message: string });
      expect(logged).toHaveLength(1);
      expect(logged[0].level).toBe("error");
      expect(logged[0].message).toMatch(/^Merge failed: Error: Failed to parse incoming show: missing field `cues`/);
      const shown = shell.invocations.find((i) => i.command === "plugin:event|emit_to");
      expect(JSON.stringify(shown?.args)).toContain("Error: Failed to parse incoming show: missing field `cues`");
      expect(onClose).not.toHaveBeenCalled();
      expect(getShowState().cues).toEqual(before);
      expect(screen.getByText("Merge Cue Categories:")).toBeTruthy();
    });
  });
});
