import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { LOADING_NOTICE_DELAY_MS, ShowStartNotice } from "./ShowStartNotice";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("a window without its show yet", () => {
  it("says the show is loading once that takes longer than a moment", async () => {
    vi.useFakeTimers();
    render(<ShowStartNotice failure={null} loading />);
    expect(screen.queryByTestId("show-loading")).toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(LOADING_NOTICE_DELAY_MS));
    expect(screen.getByTestId("show-loading").textContent).toContain("Loading the show...");
  });

  it("says it could not read the show and asks again on Retry", () => {
    const retry = vi.fn();
    render(<ShowStartNotice failure={{ text: "The show could not be read from the program.", retry }} loading />);
    expect(screen.getByTestId("show-load-failure").textContent).toContain("The show could not be read from the program.");
    expect(screen.queryByTestId("show-loading")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Retry" }));
    expect(retry).toHaveBeenCalledTimes(1);
  });
});
