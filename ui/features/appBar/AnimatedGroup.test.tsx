import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AnimatedGroup } from "./AnimatedGroup";

// jsdom lays nothing out and runs no animations: every group is 220 px wide, and each animation
// is recorded and finished by hand (or never, as in a hidden window).
interface Played {
  keyframes: Keyframe[];
  options: KeyframeAnimationOptions;
  finish(): void;
}
let played: Played[] = [];
beforeEach(() => {
  played = [];
  vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockReturnValue({ width: 220 } as DOMRect);
  HTMLElement.prototype.getAnimations = () => [];
  HTMLElement.prototype.animate = function (keyframes: Keyframe[], options: KeyframeAnimationOptions) {
    const animation = { onfinish: null as null | (() => void), cancel: () => undefined };
    played.push({ keyframes, options, finish: () => act(() => animation.onfinish?.()) });
    return animation as unknown as Animation;
  } as typeof HTMLElement.prototype.animate;
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

const bar = (shown: boolean) => (
  <AnimatedGroup shown={shown}>
    <button>Undo</button>
  </AnimatedGroup>
);

describe("an app bar group", () => {
  it("is there at once when the bar first shows, and grows in when it appears later", () => {
    const { rerender } = render(bar(true));
    expect(played).toEqual([]);
    rerender(bar(false));
    played[0].finish();
    expect(screen.queryByText("Undo")).toBeNull();
    rerender(bar(true));
    expect(screen.getByText("Undo")).toBeTruthy();
    expect(played[1].keyframes).toEqual([{ width: "0px", opacity: 0 }, { width: "220px", opacity: 1 }]);
    expect(played[1].options).toMatchObject({ duration: 400, easing: "cubic-bezier(0.32, 0.72, 0, 1)" });
  });

  it("shrinks away and is removed when its animation ends", () => {
    const { rerender } = render(bar(true));
    rerender(bar(false));
    expect(played[0].keyframes).toEqual([{ width: "220px", opacity: 1 }, { width: "0px", opacity: 0 }]);
    expect(screen.getByText("Undo")).toBeTruthy();
    played[0].finish();
    expect(screen.queryByText("Undo")).toBeNull();
  });

  it("is removed 120 ms after its time even when the animation never reports its end", () => {
    vi.useFakeTimers();
    const { rerender } = render(bar(true));
    rerender(bar(false));
    act(() => void vi.advanceTimersByTime(400 + 119));
    expect(screen.getByText("Undo")).toBeTruthy();
    act(() => void vi.advanceTimersByTime(1));
    expect(screen.queryByText("Undo")).toBeNull();
  });

  it("comes and goes at once when the user prefers reduced motion", () => {
    window.matchMedia = ((query: string) => ({ matches: query.includes("reduce") })) as unknown as typeof window.matchMedia;
    try {
      const { rerender } = render(bar(true));
      rerender(bar(false));
      expect(screen.queryByText("Undo")).toBeNull();
      expect(played).toEqual([]);
    } finally {
      delete (window as { matchMedia?: unknown }).matchMedia;
    }
  });
});
