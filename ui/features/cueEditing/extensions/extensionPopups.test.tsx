import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { Provider } from "react-redux";
import { afterEach, describe, expect, it } from "vitest";
import type { CueExtension, CueState } from "../../cues/cueTypes";
import { initialShowState } from "../../show/showDefaults";
import { DEFAULT_OSC_SEND_STRING } from "../../show/showActions";
import { getShowState } from "../../show/stores";
import { createTestStores, showModelForTests, writeShow } from "../../show/testStores";
import { createUiStore } from "../../uiStore/uiStore";
import { OscPopover } from "./extensionPopups";
import { ExtensionControls } from "./ExtensionControls";

const CUE_ID = "0190cccc-0000-7000-8000-000000000001";

async function showWithOsc(sendString: string) {
  const model = await showModelForTests();
  const { settings } = initialShowState(model);
  const categories = model.get_default_cue_categories() as unknown as { id: string }[];
  const cue = {
    id: CUE_ID, cueNumber: "1", cueCategory: categories[0].id, cuePosition: { x: 0, y: 700, page: 1 }, cueDestination: null,
    cueNotes: "", cueDescription: "", ignoredWarningTypes: [], cueDestinationShape: "none", cueDestinationStrikethrough: false,
    cueExtensions: [{ osc: { sendString, networkDestinationId: null } }],
  };
  await createTestStores((doc) => writeShow(doc, { cues: [cue], cueCategories: categories, settings }));
}

const storedCue = () => getShowState().cues.find((c) => c.id === CUE_ID) as CueState;
const sent = () => (storedCue().cueExtensions[0] as CueExtension).osc!.sendString;

function openPopover(onClose = () => undefined) {
  const cue = storedCue();
  render(
    <Provider store={createUiStore()}>
      <OscPopover anchor={document.body} onClose={onClose} cue={cue} extension={cue.cueExtensions[0]} index={0} onTest={() => undefined} />
    </Provider>,
  );
  return screen.getByLabelText("OSC message") as HTMLInputElement;
}

describe("the OSC message field", () => {
  afterEach(cleanup);

  it("shows a new extension's example as a hint, not as text; keeping it unchanged stores nothing", async () => {
    await showWithOsc(DEFAULT_OSC_SEND_STRING);
    const field = openPopover();
    expect(field.value).toBe("");
    expect(field.placeholder).toBe(DEFAULT_OSC_SEND_STRING);
    act(() => void fireEvent.keyDown(field, { key: "Escape" }));
    expect(sent()).toBe(DEFAULT_OSC_SEND_STRING);
  });

  it.each([
    ["Escape", { key: "Escape" }],
    ["Enter", { key: "Enter" }],
  ])("keeps the message typed when it closes with %s", async (_name, key) => {
    await showWithOsc("/old 1");
    let closed = 0;
    const field = openPopover(() => void (closed += 1));
    expect(field.value).toBe("/old 1");
    act(() => void fireEvent.change(field, { target: { value: "/cue/go 12" } }));
    act(() => void fireEvent.keyDown(field, key));
    expect(sent()).toBe("/cue/go 12");
    expect(closed).toBe(1);
  });
});

// In edit mode the clock is its icon alone: the time it records is the Go's, never typed in.
describe("the clock in edit mode", () => {
  afterEach(cleanup);

  it("is an icon with its tooltip and opens nothing", async () => {
    const cue = { id: CUE_ID, cueNumber: "1", cueExtensions: [{ clock: { displayTime: null } }] } as unknown as CueState;
    const { container } = render(
      <Provider store={createUiStore()}>
        <ExtensionControls cue={cue} />
      </Provider>,
    );
    const clock = container.querySelector("[data-extension=clock]") as HTMLElement;
    expect(clock.tagName).not.toBe("BUTTON");
    act(() => void fireEvent.click(clock));
    act(() => void fireEvent.focus(clock.parentElement!));
    expect(await screen.findByText("Record the current time when this cue is triggered")).toBeTruthy();
    expect(screen.queryByRole("textbox")).toBeNull();
  });
});
