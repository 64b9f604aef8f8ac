// @vitest-environment jsdom
import { act, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { useShowSelector } from "../show/hooks";
import { showActions } from "../show/showActions";
import { createOneCueStores } from "../show/testStores";
import type { ShowState } from "../show/stateTypes";
import { TYPING_LONGEST_WAIT_MS, TYPING_PAUSE_MS, useTypingPacedShow, writeTyped } from "./typingPace";

const ID = "0190aaaa-0000-7000-8000-000000000001";

async function oneCueShow() {
  await createOneCueStores({ id: ID });
  // What the window draws and what the store holds, side by side, and how often what reads only
  // the drawn show was rendered.
  const drawnRenders = { count: 0 };
  const drawn = renderHook(() => {
    drawnRenders.count += 1;
    return useTypingPacedShow();
  });
  const live = renderHook(() => useShowSelector((state: ShowState) => state));
  return {
    drawnRenders,
    result: {
      get current() {
        return { drawn: drawn.result.current.cues[0], live: live.result.current.cues[0] };
      },
    },
  };
}

const typeKey = (notes: string) => act(() => writeTyped(() => showActions.updateCueNote(ID, notes)));
const wait = (ms: number) => act(() => void vi.advanceTimersByTime(ms));

describe("typed text drawn by the rest of the window", () => {
  afterEach(() => vi.useRealTimers());

  it("comes once the keys pause, or after the longest wait while they keep coming; the store has every key at once", async () => {
    const { result, drawnRenders } = await oneCueShow();
    vi.useFakeTimers();
    const rendersBefore = drawnRenders.count;
    typeKey("F");
    expect(result.current.live.cueNotes).toBe("F");
    expect(result.current.drawn.cueNotes).toBe("");
    // A typed key does not render what draws the show until it is drawn.
    expect(drawnRenders.count).toBe(rendersBefore);
    await wait(TYPING_PAUSE_MS);
    expect(result.current.drawn.cueNotes).toBe("F");
    expect(drawnRenders.count).toBe(rendersBefore + 1);

    // Keys 20 ms apart: the text is drawn within the longest wait of the first one drawn late.
    let text = "F";
    let drawnAt: number | null = null;
    for (let at = 0; at <= 2 * TYPING_LONGEST_WAIT_MS; at += 20) {
      text += "a";
      typeKey(text);
      await wait(20);
      if (drawnAt === null && result.current.drawn.cueNotes !== "F") drawnAt = at + 20;
    }
    expect(drawnAt).not.toBeNull();
    expect(drawnAt!).toBeLessThanOrEqual(TYPING_LONGEST_WAIT_MS + 20);
    await wait(TYPING_PAUSE_MS);
    expect(result.current.drawn.cueNotes).toBe(text);
  });

  it("gives way to any other change, drawn at once with the text typed before it", async () => {
    const { result } = await oneCueShow();
    vi.useFakeTimers();
    typeKey("Snap");
    expect(result.current.drawn.cueNotes).toBe("");
    act(() => showActions.updateCuePosition(ID, 300, 842));
    expect(result.current.drawn).toBe(result.current.live);
    expect(result.current.drawn.cueNotes).toBe("Snap");
    // A key typed after it waits again, from that state on.
    typeKey("Snap!");
    expect(result.current.drawn.cueNotes).toBe("Snap");
    expect(result.current.drawn.cuePosition.y).toBe(300);
    await wait(TYPING_PAUSE_MS);
    expect(result.current.drawn.cueNotes).toBe("Snap!");
  });
});
