import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { installFakeShell, type FakeShell } from "../../foundation/testing/fakeShell";
import { clampPercent } from "../../foundation/ProgressBar";
import { applyDownloadFinish, applyDownloadProgress, initialDownloadState } from "./downloadProgress";
import { UpdatePage } from "./UpdatePage";

const flush = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));

describe("download progress", () => {
  it.each([
    [{ progressedSize: 26214400, totalSize: 52428800 }, { percent: 50, receivedMb: 25, totalMb: 50}],
    [{ progressedSize: 1234567, totalSize: 7654321 }, { percent: (1234567 / 7654321) * 100, receivedMb: 1.18, totalMb: 7.3}],
    [{ progressedSize: 52428800, totalSize: 52428800 }, { percent: 100, receivedMb: 50, totalMb: 50}],
    [{ progressedSize: 100 }, initialDownloadState],
    [{ progressedSize: 100, totalSize: 0 }, initialDownloadState],
    [{ progressedSize: 100, totalSize: null }, initialDownloadState],
    [null, initialDownloadState],
  ])("%j gives %j", (payload, state) => {
    expect(applyDownloadProgress(initialDownloadState, payload)).toEqual(state);
  });

  it("finishing fills the bar and keeps the sizes", () => {
    const half = applyDownloadProgress(initialDownloadState, { progressedSize: 26214400, totalSize: 52428800 });
    expect(applyDownloadFinish(half)).toEqual({ percent: 100, receivedMb: 25, totalMb: 50 });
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

  it("shows progress, offers the restart once every byte arrived, and shows the release notes as text", async () => {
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
    // Every byte arrived: the download is complete, whether or not "DownloadFinish" came yet.
    act(() => shell.emit("DownloadProgress", { progressedSize: 52428800, totalSize: 52428800 }, "Update"));
    expect(screen.getByRole("progressbar").getAttribute("aria-valuenow")).toBe("100");
    expect(screen.getByText("Download Complete")).toBeTruthy();
    fireEvent.keyDown(window, { key: "Enter" });
    fireEvent.click(screen.getByText("Restart to Update"));
    await flush();
    expect(shell.commands().filter((c) => c === "restart_app")).toHaveLength(2);
    act(() => shell.emit("DownloadFinish", null, "Update"));
    expect(screen.getByText("Download Complete")).toBeTruthy();
    fireEvent.keyDown(window, { key: "Enter" });
    await flush();
    expect(shell.commands().filter((c) => c === "restart_app")).toHaveLength(3);
  });

  it("finishing before a progress report of every byte completes the download too", async () => {
    shell = installFakeShell({ label: "Update" });
    render(<UpdatePage />);
    await flush();
    act(() => shell.emit("DownloadProgress", { progressedSize: 1, totalSize: 52428800 }, "Update"));
    expect(screen.queryByText("Restart to Update")).toBeNull();
    act(() => shell.emit("DownloadFinish", null, "Update"));
    expect(screen.getByText("Download Complete")).toBeTruthy();
    fireEvent.keyDown(window, { key: "Enter" });
    await flush();
    expect(shell.commands()).toContain("restart_app");
  });

  it("without a changelog shows no What's New box", async () => {
    shell = installFakeShell({ label: "Update" });
    render(<UpdatePage />);
    await flush();
    expect(screen.queryByText("What's New:")).toBeNull();
    expect(screen.getByTestId("download-size").textContent).toBe("0 MB / 0 MB");
  });
});
