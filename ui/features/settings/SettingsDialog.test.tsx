import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { Provider } from "react-redux";
import { beforeEach, describe, expect, it } from "vitest";
import { ViewerProvider } from "../documentWindow/viewer/ViewerContext";
import { SHOW_TIMER_ID } from "../show/showDefaults";
import { ensureActiveUser, getShowState } from "../show/stores";
import { createTestStores, writeShow } from "../show/testStores";
import { timerDefinitionActions, networkDestinationActions } from "../show/definitionActions";
import { createUiStore } from "../uiStore/uiStore";
import { openSettingsDialog, toggleSettingsDialog } from "./openSettings";
import { SettingsDialog } from "./SettingsDialog";
import { NetworkingSection } from "./sections/NetworkingSection";

const LX = "00000000-0000-4000-8000-000000000101";
const SND = "00000000-0000-4000-8000-000000000102";
const category = (id: string, fullName: string, shortHand: string) => ({
  id, fullName, shortHand, color: "#f5b342", defaultCueExtensions: ["flag"],
  settings: { arrowsHidden: false, hidePageLabel: false, notesHidden: false, pageLabelNumber: true, pageLabelCategory: true },
});
const cue = (n: number, cueNumber: string) => ({
  id: `00000000-0000-4000-8000-00000000030${n}`, cueNumber, cueCategory: LX, cueNotes: null, cueDestination: null,
  cuePosition: { x: 10, y: 700 - n * 100, page: 1 }, cueDescription: "",
});

let store: ReturnType<typeof createUiStore>;
async function mount(cues: unknown[] = []) {
  await createTestStores((show) => writeShow(show, { cues, cueCategories: [category(LX, "Lighting", "LX"), category(SND, "Sound", "SND")] }));
  ensureActiveUser();
  store = createUiStore();
  render(
    <Provider store={store}>
      <ViewerProvider>
        <SettingsDialog />
      </ViewerProvider>
    </Provider>,
  );
}
const open = (section?: Parameters<typeof openSettingsDialog>[0]) => act(() => openSettingsDialog(section));
const dialog = () => screen.getByRole("dialog", { name: "Settings" });
const shownSection = () => dialog().querySelector("[data-section]")?.getAttribute("data-section");
const leave = (field: HTMLElement, value: string) => {
  fireEvent.change(field, { target: { value } });
  fireEvent.blur(field);
};

describe("the settings dialog on the show's stores", () => {
  beforeEach(() => mount([cue(1, "1"), cue(2, "1"), cue(3, "2")]));

  it("opens from outside on a section, remembers the last section for the user and toggles closed", async () => {
    await open("timers");
    expect(shownSection()).toBe("timers");
    fireEvent.click(within(dialog()).getByRole("tab", { name: "Warnings" }));
    expect(shownSection()).toBe("warnings");
    const user = Object.values(getShowState().userSettingsByUsername)[0];
    expect(user.activeSettingsSection).toBe("warnings");
    act(() => toggleSettingsDialog());
    expect(store.getState().window.currentFullscreenModal).toBe("none");
    await open();
    expect(shownSection()).toBe("warnings");
  });

  it("searches sections: a search matching only Timers shows it, no match says so", async () => {
    await open("display");
    const search = within(dialog()).getByLabelText("Search settings");
    fireEvent.change(search, { target: { value: "countdown" } });
    expect(within(dialog()).getAllByRole("tab").map((t) => t.getAttribute("aria-label"))).toEqual(["Timers"]);
    expect(shownSection()).toBe("timers");
    fireEvent.change(search, { target: { value: "zzz" } });
    expect(within(dialog()).getAllByText("No matches for “zzz”.").length).toBeGreaterThan(0);
    fireEvent.click(within(dialog()).getByRole("button", { name: "Clear search" }));
    expect(within(dialog()).getAllByRole("tab")).toHaveLength(4);
  });

  it("stores a starting time typed as seconds or MM:SS and reverts an invalid one", async () => {
    await open("timers");
    const field = within(dialog()).getByLabelText("Starting At") as HTMLInputElement;
    leave(field, "1:30");
    expect(getShowState().settings.timers[0].startingAt).toBe(90_000);
    expect(field.value).toBe("00:01:30");
    leave(field, "1:75");
    expect(getShowState().settings.timers[0].startingAt).toBe(90_000);
    expect(field.value).toBe("00:01:30");
    fireEvent.change(field, { target: { value: "45" } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(getShowState().settings.timers[0].startingAt).toBe(45_000);
  });

  it("never deletes the default timer; adds timers in the palette's colours", async () => {
    await open("timers");
    fireEvent.click(within(dialog()).getByRole("button", { name: "Default timer cannot be deleted" }));
    expect(getShowState().settings.timers.map((t) => t.id)).toEqual([SHOW_TIMER_ID]);
    fireEvent.click(within(dialog()).getByRole("button", { name: "Add Timer" }));
    const added = getShowState().settings.timers[1];
    expect(added).toMatchObject({ name: "New Timer", color: "#FF6D6A", direction: "countUp", startingAt: 0, allowNegative: false });
    fireEvent.click(within(dialog()).getByRole("button", { name: "Delete timer New Timer" }));
    expect(getShowState().settings.timers).toHaveLength(1);
  });

  it("reorders timers from the handle's keys", async () => {
    timerDefinitionActions.addTimerDefinition({ name: "Second" });
    await open("timers");
    const handles = within(dialog()).getAllByRole("button", { name: "Drag to reorder" });
    fireEvent.keyDown(handles[1], { key: "ArrowUp", altKey: true });
    expect(getShowState().settings.timers.map((t) => t.name)).toEqual(["Second", "Show"]);
  });

  it("hides the label options while page labels are off but keeps their values", async () => {
    await open("cueCategories");
    fireEvent.click(within(dialog()).getByRole("button", { name: "Display settings of Lighting" }));
    const popover = () => screen.getAllByRole("presentation").at(-1)!;
    fireEvent.click(within(popover()).getByLabelText("Category Labels"));
    expect(getShowState().cueCategories[0].settings.pageLabelCategory).toBe(false);
    fireEvent.click(within(popover()).getByLabelText("Page Labels"));
    expect(getShowState().cueCategories[0].settings).toMatchObject({ hidePageLabel: true, pageLabelCategory: false, pageLabelNumber: true });
    await act(() => new Promise((r) => setTimeout(r, 400)));
    expect(within(popover()).queryByLabelText("Category Labels")).toBeNull();
  });

  it("edits a category: name, colour, visibility, default extensions, and adds one", async () => {
    await open("cueCategories");
    const d = within(dialog());
    fireEvent.change(d.getAllByLabelText("Full Name")[1], { target: { value: "Audio" } });
    fireEvent.change(d.getAllByLabelText("Shorthand")[1], { target: { value: "AUDIO-1" } });
    const colour = d.getByLabelText("Colour of Audio") as HTMLInputElement;
    fireEvent.input(colour, { target: { value: "#12ab34" } });
    colour.dispatchEvent(new Event("change", { bubbles: true }));
    fireEvent.click(d.getAllByRole("button", { name: "Cue category visibility: Visible" })[1]);
    expect(getShowState().cueCategories[1]).toMatchObject({ fullName: "Audio", shortHand: "AUDIO-", color: "#12ab34" });
    const user = Object.values(getShowState().userSettingsByUsername)[0];
    expect(user.viewSettings.cueCategoryVisibility[SND]).toBe("hidden");
    fireEvent.click(d.getByRole("button", { name: "Default extensions of Audio" }));
    fireEvent.click(within(screen.getAllByRole("presentation").at(-1)!).getByLabelText("osc"));
    expect(getShowState().cueCategories[1].defaultCueExtensions).toEqual(["flag", "osc"]);
    fireEvent.keyDown(screen.getAllByRole("presentation").at(-1)!, { key: "Escape" });
    fireEvent.click(d.getByRole("button", { name: "Add Item" }));
    expect(getShowState().cueCategories[2]).toMatchObject({ fullName: "New Cue Type", shortHand: "X", color: "#EFBE7D" });
  });

  it("stores destinations on leaving: a blank name takes the id's, a bad port becomes null, a bad address stays as typed", async () => {
    networkDestinationActions.updateNetworkDestination(getShowState().settings.networkDestinations[0].id, { port: 5300 });
    // Networking is offered only inside the shell: its editor is drawn on its own here.
    render(<NetworkingSection recheckWarnings={() => undefined} />);
    const d = within(screen.getByRole("group", { name: "Connections" }));
    const id = getShowState().settings.networkDestinations[0].id;
    leave(d.getByLabelText("Destination name"), "  ");
    leave(d.getByLabelText("IP Address"), "10.0.0.300");
    leave(d.getByLabelText("Port"), "70000");
    expect(getShowState().settings.networkDestinations[0]).toMatchObject({ name: `Destination ${id}`, ipAddress: "10.0.0.300", port: null });
    expect(d.getByLabelText("Invalid IP Address")).toBeTruthy();
    expect(d.getByLabelText("Invalid Port")).toBeTruthy();
    leave(d.getByLabelText("IP Address"), "");
    leave(d.getByLabelText("Port"), "9000");
    expect(getShowState().settings.networkDestinations[0]).toMatchObject({ ipAddress: null, port: 9000 });
  });

  it("lists each warning type with its cue counts; disabling one takes it out of the page's warnings", async () => {
    await open("warnings");
    const row = (type: string) => within(dialog().querySelector(`[data-warning-type="${type}"]`) as HTMLElement);
    expect(row("duplicateCueNumber").getByTestId("warning-cue-count").textContent).toBe("2");
    fireEvent.click(row("duplicateCueNumber").getByLabelText("Duplicate Cue Number enabled"));
    expect(getShowState().settings.disabledWarningTypes).toEqual(["duplicateCueNumber"]);
    await act(() => new Promise((r) => setTimeout(r, 50)));
    const types = () => new Set(Object.values(store.getState().file.warnings).map((w) => w.warningType));
    expect(types().has("duplicateCueNumber")).toBe(false);
    // Still counted here while disabled, and back in the page's warnings when enabled again.
    expect(row("duplicateCueNumber").getByTestId("warning-cue-count").textContent).toBe("2");
    fireEvent.click(row("duplicateCueNumber").getByLabelText("Duplicate Cue Number enabled"));
    await act(() => new Promise((r) => setTimeout(r, 50)));
    expect(types().has("duplicateCueNumber")).toBe(true);
  });
});
