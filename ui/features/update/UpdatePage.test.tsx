import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { installFakeShell, type FakeShell } from "../../foundation/testing/fakeShell";
import { clampPercent } from "../../foundation/ProgressBar";
import { applyDownloadFinish, applyDownloadProgress, initialDownloadState } from "./downloadProgress";
import { UpdatePage } from "./UpdatePage";

const flush = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));

describe("download progress", () => {
  it.each([
    [{ progressedSize: 26214400, totalSize: 52428800 }, { percent: 50, receivedMb: 25, totalMb: 50, finished: false }],
    [{ progressedSize: 1234567, totalSize: 7654321 }, { percent: (1234567 / 7654321) * 100, receivedMb: 1.18, totalMb: 7.3, finished: false }],
    [{ progressedSize: 52428800, totalSize: 52428800 }, { percent: 100, receivedMb: 50, totalMb: 50, finished: false }],
    [{ progressedSize: 100 }, initialDownloadState],
    [{ progressedSize: 100, totalSize: 0 }, initialDownloadState],
    [{ progressedSize: 100, totalSize: null }, initialDownloadState],
    [null, initialDownloadState],
  ])("%j gives %j", (payload, state) => {
    expect(applyDownloadProgress(initialDownloadState, payload)).toEqual(state);
  });

  it("finishing fills the bar and keeps the sizes", () => {
    const half = applyDownloadProgress(initialDownloadState, { progressedSize: 26214400, totalSize: 52428800 });
    expect(applyDownloadFinish(half)).toEqual({ percent: 100, receivedMb: 25, totalMb: 50, finished: true });
  });

  it.each([[130, 100], [-5, 0], [42, 42], [Number.NaN, 0]])("the bar shows %s as %s", (value, shown) => {
    expect(clampPercent(value)).toBe(shown);
  });
});

describe("UpdatePage", () => {
  let shell: FakeShell;
  afterEach(() => {
    shell.uninstall();
    window.history.replaceState(null, "", "/");
  });

  it("shows progress, restarts only after DownloadFinish, and shows the release notes as text", async () => {
    window.history.replaceState(null, "", "/update.html?changelog=" + encodeURIComponent("Faster cues\n<i>new</i> widgets"));
    shell = installFakeShell({ label: "Update" });
    render(<UpdatePage />);
    await flush();
    act(() => shell.emit("DownloadProgress", { progressedSize: 26214400, totalSize: 52428800 }, "Update"));
    expect(screen.getByTestId("download-size").textContent).toBe("25 MB / 50 MB");
    expect(screen.getByText("Downloading Update")).toBeTruthy();
    expect(screen.getByRole("progressbar").getAttribute("aria-valuenow")).toBe("50");
    expect(screen.getByTestId("release-notes").textContent).toBe("Faster cues\n<i>new</i> widgets");
    expect(document.querySelector("i")).toBeNull();
    fireEvent.keyDown(window, { key: "Enter" });
    await flush();
    expect(shell.commands()).not.toContain("restart_app");
    expect(screen.queryByText("Restart to Update")).toBeNull();
    // Every byte arrived, but the core has not said the package is complete.
    act(() => shell.emit("DownloadProgress", { progressedSize: 52428800, totalSize: 52428800 }, "Update"));
    expect(screen.getByRole("progressbar").getAttribute("aria-valuenow")).toBe("100");
    fireEvent.keyDown(window, { key: "Enter" });
    await flush();
    expect(shell.commands()).not.toContain("restart_app");
    expect(screen.queryByText("Restart to Update")).toBeNull();
    act(() => shell.emit("DownloadFinish", null, "Update"));
    expect(screen.getByText("Download Complete")).toBeTruthy();
    fireEvent.keyDown(window, { key: "Enter" });
    fireEvent.click(screen.getByText("Restart to Update"));
    await flush();
    expect(shell.commands().filter((c) => c === "restart_app")).toHaveLength(2);
  });

  it("without a changelog shows no What's New box", async () => {
    shell = installFakeShell({ label: "Update" });
    render(<UpdatePage />);
    await flush();
    expect(screen.queryByText("What's New:")).toBeNull();
    expect(screen.getByTestId("download-size").textContent).toBe("0 MB / 0 MB");
  });
});
