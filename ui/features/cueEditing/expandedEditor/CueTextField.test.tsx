// @vitest-environment jsdom
import { act, fireEvent, render, waitFor } from "@testing-library/react";
import { Profiler, createRef } from "react";
import { describe, expect, it } from "vitest";
import { showActions } from "../../show/showActions";
import { getShowState } from "../../show/stores";
import { createOneCueStores } from "../../show/testStores";
import { storeWaitingText } from "../waitingText";
import { CueTextField } from "./CueTextField";

const ID = "0190aaaa-0000-7000-8000-000000000002";

async function notesField() {
  await createOneCueStores({ id: ID, cueNumber: "7", cueNotes: "Fade" });
  const renders = { count: 0 };
  const ref = createRef<HTMLInputElement>();
  const shown = render(
    <Profiler id="notes" onRender={() => (renders.count += 1)}>
      <CueTextField cueId={ID} field="cueNotes" inputRef={ref} onKeyDown={() => undefined} label="Cue notes" id="notes" width={140} />
    </Profiler>,
  );
  return { field: ref.current!, renders, unmount: shown.unmount };
}

const storedNotes = () => getShowState().cues.find((c) => c.id === ID)?.cueNotes;

describe("a cue's notes field", () => {
  it("stores the keys typed once they pause, without rendering, and shows the stored notes changed elsewhere", async () => {
    const { field, renders } = await notesField();
    expect(field.value).toBe("Fade");
    const before = renders.count;
    for (const text of ["Fade ", "Fade u", "Fade up"]) fireEvent.change(field, { target: { value: text } });
    // Until the keys pause the element holds them: a change of the show meanwhile keeps them.
    expect(storedNotes()).toBe("Fade");
    act(() => showActions.updateCueNumber(ID, "8"));
    expect(field.value).toBe("Fade up");
    await waitFor(() => expect(storedNotes()).toBe("Fade up"));
    expect(field.value).toBe("Fade up");
    expect(renders.count).toBe(before);
    // An undo, another window, keys that came in after a click: the field shows what is stored.
    act(() => showActions.updateCueNote(ID, "Snap to black"));
    expect(field.value).toBe("Snap to black");
  });

  // Whatever acts on the notes next finds the keys typed before it stored.
  it.each([
    ["Enter", (field: HTMLInputElement) => fireEvent.keyDown(field, { key: "Enter" })],
    ["an undo", (field: HTMLInputElement) => fireEvent.keyDown(field, { key: "z", ctrlKey: true })],
    ["leaving the field", (field: HTMLInputElement) => fireEvent.blur(field)],
  ])("stores the waiting keys at once on %s", async (_, act) => {
    const { field } = await notesField();
    fireEvent.change(field, { target: { value: "Fade out" } });
    fireEvent.keyDown(field, { key: "t" });
    expect(storedNotes()).toBe("Fade");
    act(field);
    expect(storedNotes()).toBe("Fade out");
  });

  it("stores the waiting keys when the field goes away, and when late keys are handed over", async () => {
    const { field, unmount } = await notesField();
    fireEvent.change(field, { target: { value: "Fade to" } });
    unmount();
    expect(storedNotes()).toBe("Fade to");
    const again = await notesField();
    fireEvent.change(again.field, { target: { value: "Fade in" } });
    storeWaitingText();
    expect(storedNotes()).toBe("Fade in");
  });
});
