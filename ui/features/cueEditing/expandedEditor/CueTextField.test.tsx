// @vitest-environment jsdom
import { act, fireEvent, render } from "@testing-library/react";
import { Profiler, createRef } from "react";
import { describe, expect, it } from "vitest";
import { showActions } from "../../show/showActions";
import { getShowState } from "../../show/stores";
import { createOneCueStores } from "../../show/testStores";
import { CueTextField } from "./CueTextField";

const ID = "0190aaaa-0000-7000-8000-000000000002";

async function notesField() {
  await createOneCueStores({ id: ID, cueNumber: "7", cueNotes: "Fade" });
  const renders = { count: 0 };
  const ref = createRef<HTMLInputElement>();
  render(
    <Profiler id="notes" onRender={() => (renders.count += 1)}>
      <CueTextField cueId={ID} field="cueNotes" inputRef={ref} onKeyDown={() => undefined} label="Cue notes" id="notes" width={140} />
    </Profiler>,
  );
  return { field: ref.current!, renders };
}

const storedNotes = () => getShowState().cues.find((c) => c.id === ID)?.cueNotes;

describe("a cue's notes field", () => {
  it("stores every key typed without rendering, and shows the stored notes changed elsewhere", async () => {
    const { field, renders } = await notesField();
    expect(field.value).toBe("Fade");
    const before = renders.count;
    for (const text of ["Fade ", "Fade u", "Fade up"]) {
      fireEvent.change(field, { target: { value: text } });
      expect(storedNotes()).toBe(text);
    }
    expect(field.value).toBe("Fade up");
    expect(renders.count).toBe(before);
    // An undo, another window, keys that came in after a click: the field shows what is stored.
    act(() => showActions.updateCueNote(ID, "Snap to black"));
    expect(field.value).toBe("Snap to black");
  });
});
