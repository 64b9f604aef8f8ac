import { act, cleanup, render } from "@testing-library/react";
import { lazy } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { WhenOpened } from "./WhenOpened";

// A dialog whose code never arrives: the window sees only the loading stage.
const NeverLoaded = lazy(() => new Promise<{ default: () => null }>(() => undefined));
const escape = () => act(() => void document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true })));

describe("a dialog whose code is still loading", () => {
  afterEach(cleanup);

  it.each([
    { open: true, withClose: true, closes: 1 },
    { open: false, withClose: true, closes: 0 },
    { open: true, withClose: false, closes: 0 },
  ])("open $open, closer given $withClose: Escape closes it $closes time(s)", ({ open, withClose, closes }) => {
    const onClose = vi.fn();
    render(
      <WhenOpened open={open} onClose={withClose ? onClose : undefined}>
        <NeverLoaded />
      </WhenOpened>,
    );
    escape();
    expect(onClose).toHaveBeenCalledTimes(closes);
  });

  it("leaves an Escape that something else already took", () => {
    const onClose = vi.fn();
    render(
      <WhenOpened open onClose={onClose}>
        <NeverLoaded />
      </WhenOpened>,
    );
    const taken = (event: KeyboardEvent) => event.preventDefault();
    document.addEventListener("keydown", taken, { capture: true });
    escape();
    document.removeEventListener("keydown", taken, { capture: true });
    expect(onClose).not.toHaveBeenCalled();
  });
});
