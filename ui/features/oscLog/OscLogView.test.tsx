import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { fakeShellPerTest } from "../../foundation/testing/fakeShellPerTest";
import { entryTime } from "./logEntries";
import { OscLogView } from "./OscLogView";
import { ensureActiveUser } from "../show/stores";
import { createTestStores } from "../show/testStores";
import { userSettingsActions } from "../show/userSettingsActions";

const at = 1_700_000_000_125;
const outgoing = [
  { message: "/wrenfold/reply/cues/get []", destination: "127.0.0.1:9001", timestamp: at, status: "success", errorMessage: null },
  { message: "/wrenfold/error Unknown OSC API address: /wrenfold/nope", destination: "127.0.0.1:9001", timestamp: at, status: "success",
    errorMessage: "Unknown OSC API address: /wrenfold/nope" },
  { message: "/lights/go", destination: "10.0.0.9:53000", timestamp: at, status: { error: "Network is unreachable" }, errorMessage: null },
];

const shells = fakeShellPerTest();

const flush = () => act(() => new Promise((r) => setTimeout(r, 0)));

describe("OscLogView", () => {
  it("shows each status's mark, the destination and the time", async () => {
    shells.install({ label: "Document:1-OutgoingOscLog", answer: (c) => ({ ok: true, value: c === "get_osc_send_log_command" ? outgoing : null }) });
    render(<OscLogView mode="outgoing" title="OSC Log - Outgoing" />);
    await flush();
    const rows = screen.getAllByTestId("osc-log-row");
    expect(rows).toHaveLength(3);
    expect(within(rows[0]).queryByTestId("osc-log-success")).not.toBeNull();
    // An API error reply is marked although it was sent successfully.
    expect(within(rows[1]).queryByTestId("osc-log-error")).not.toBeNull();
    expect(within(rows[2]).queryByTestId("osc-log-error")).not.toBeNull();
    expect(within(rows[2]).getByText("10.0.0.9:53000")).toBeTruthy();
    expect(screen.getByText("Destination")).toBeTruthy();
    expect(within(rows[0]).getByText(entryTime(at))).toBeTruthy();
    expect(entryTime(at)).toMatch(/^\d\d:\d\d:\d\d\.125$/);
  });

  it.each([
    ["beyond the safe integers (clamped)", 1152921504606847000],
    ["a safe integer beyond the last date", Number.MAX_SAFE_INTEGER],
    ["before the first date", -1152921504606847000],
  ])("shows a timestamp %s as a time", (_, timestamp) => {
    expect(entryTime(timestamp)).toMatch(/^\d\d:\d\d:\d\d\.\d{3}$/);
  });

  it("follows the log event of its own window and empties with Clear", async () => {
    const shell = shells.install({ label: "Document:1-OscLog", answer: () => ({ ok: true, value: [] }) });
    render(<OscLogView />);
    await flush();
    expect(screen.getByText("No OSC messages received yet.")).toBeTruthy();
    expect((screen.getByRole("button", { name: "Clear" }) as HTMLButtonElement).disabled).toBe(true);
    const entry = { message: "/wrenfold/go", sourceAddress: "127.0.0.1:50000", timestamp: at, status: "ignored" };
    act(() => shell.emit("osc_log_message", [entry], "Document:2-OscLog"));
    await flush();
    expect(screen.queryAllByTestId("osc-log-row")).toHaveLength(0);
    act(() => shell.emit("osc_log_message", [entry, entry], "Document:1-OscLog"));
    await flush();
    expect(screen.getAllByTestId("osc-log-row")).toHaveLength(2);
    expect(screen.getAllByText("—").length).toBeGreaterThanOrEqual(2);
    fireEvent.click(screen.getByRole("button", { name: "Clear" }));
    expect(screen.getByRole("button", { name: "Clearing..." })).toBeTruthy();
    await flush();
    expect(shell.commands()).toContain("clear_osc_message_log_command");
    expect(screen.getByRole("button", { name: "Clear" })).toBeTruthy();
  });

  it("keeps \"Copied to clipboard\" on the entry copied while a full log drops its oldest row", async () => {
    const shell = shells.install({ label: "Document:1-OutgoingOscLog", answer: (c) => ({ ok: true, value: c === "get_osc_send_log_command" ? outgoing : null }) });
    const copied: string[] = [];
    Object.defineProperty(navigator, "clipboard", { configurable: true, value: { writeText: async (text: string) => void copied.push(text) } });
    try {
      render(<OscLogView mode="outgoing" />);
      await flush();
      const marks = () => screen.getAllByTestId("osc-log-error").map((mark) => mark.getAttribute("aria-label"));
      fireEvent.click(screen.getAllByTestId("osc-log-error")[0]);
      await flush();
      expect(copied).toEqual(["Unknown OSC API address: /wrenfold/nope"]);
      expect(marks()).toEqual(["Copied to clipboard", "Network is unreachable"]);
      // The next entry pushes the oldest out: the copied one moves up a row, and the row it
      // left shows its new entry's error.
      const next = { message: "/lights/back", destination: "10.0.0.9:53000", timestamp: at + 1, status: { error: "Host is down" }, errorMessage: null };
      act(() => shell.emit("osc_send_log_message", [outgoing[1], outgoing[2], next], "Document:1-OutgoingOscLog"));
      await flush();
      expect(marks()).toEqual(["Copied to clipboard", "Network is unreachable", "Host is down"]);
      act(() => shell.emit("osc_send_log_message", [outgoing[2], next], "Document:1-OutgoingOscLog"));
      await flush();
      expect(marks()).toEqual(["Network is unreachable", "Host is down"]);
    } finally {
      delete (navigator as { clipboard?: unknown }).clipboard;
    }
  });

  it("shows a widget's settings only while editable, and switching calls setWidgetType", async () => {
    shells.install({ label: "Document:1-Widgets", answer: () => ({ ok: true, value: [] }) });
    const calls: unknown[] = [];
    const { rerender } = render(<OscLogView widgetId="w1" editable={false} />);
    expect(screen.queryByRole("button", { name: "OSC log settings" })).toBeNull();
    rerender(<OscLogView widgetId="w1" editable onSetWidgetType={(...a) => calls.push(a)} />);
    fireEvent.click(screen.getByRole("button", { name: "OSC log settings" }));
    fireEvent.click(screen.getByRole("button", { name: "Incoming" }));
    expect(calls).toEqual([]);
    fireEvent.click(screen.getByRole("button", { name: "OSC log settings" }));
    fireEvent.click(screen.getByRole("button", { name: "Outgoing" }));
    expect(calls).toEqual([["w1", { oscLog: { mode: "outgoing" } }, "performance"]]);
    await flush();
  });
});

describe("a widget's settings without an editable flag", () => {
  it("follow the show's view mode", async () => {
    await createTestStores();
    ensureActiveUser();
    shells.install({ label: "Document:1-Widgets", answer: () => ({ ok: true, value: [] }) });
    render(<OscLogView widgetId="w1" />);
    expect(screen.getByRole("button", { name: "OSC log settings" })).toBeTruthy();
    act(() => userSettingsActions.setShowViewMode("performanceMode"));
    expect(screen.queryByRole("button", { name: "OSC log settings" })).toBeNull();
    act(() => userSettingsActions.setShowViewMode("editMode"));
    expect(screen.getByRole("button", { name: "OSC log settings" })).toBeTruthy();
    await flush();
  });
});

