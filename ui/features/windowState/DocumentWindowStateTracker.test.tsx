import { act, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Answer } from "../../foundation/testing/fakeShell";
import { fakeShellPerTest } from "../../foundation/testing/fakeShellPerTest";
import { getShowState } from "../show/stores";
import { createTestStores } from "../show/testStores";
import { userSettingsActions } from "../show/userSettingsActions";
import { DocumentWindowStateTracker, WINDOW_STATE_QUIET_MS } from "./DocumentWindowStateTracker";

const shells = fakeShellPerTest();
afterEach(() => {
  vi.useRealTimers();
});

// A window at physical (200 + 2t, 100) and 1600 x 1200 on a scale factor of 2.
function windowShell(label: string) {
  const at = { x: 200, y: 100 };
  shells.install({
    label,
    answer: (command): Answer => {
      if (command === "plugin:window|outer_position") return { ok: true, value: { ...at } };
      if (command === "plugin:window|inner_size") return { ok: true, value: { width: 1600, height: 1201 } };
      if (command === "plugin:window|scale_factor") return { ok: true, value: 2 };
      return { ok: true, value: null };
    },
  });
  return at;
}
const reports = () => shells.current().invocations.filter((i) => i.command === "set_document_window_state_command").map((i) => i.args);
const settle = () => act(async () => {
  for (let i = 0; i < 10; i++) await Promise.resolve();
});

describe("DocumentWindowStateTracker", () => {
  it("reports once after a 5-second drag, in logical pixels, to the core and the show", async () => {
    vi.useFakeTimers();
    await createTestStores();
    const at = windowShell("Document:1-Pdf");
    const stored = vi.fn(userSettingsActions.setDocumentWindowState);
    render(<DocumentWindowStateTracker windowType="Pdf" storeInShow={stored} />);
    await settle();
    // 60 moves a second for five seconds, each 2 px further.
    for (let t = 0; t < 300; t++) {
      at.x += 2;
      act(() => shells.current().emit("wrenfold://window/moved", null, "Document:1-Pdf"));
      await act(async () => void vi.advanceTimersByTime(16));
    }
    expect(reports()).toEqual([]);
    await act(async () => void vi.advanceTimersByTime(WINDOW_STATE_QUIET_MS));
    await settle();
    const state = { x: 400, y: 50, width: 800, height: 601, isOpen: true };
    expect(reports()).toEqual([{ windowType: "Pdf", windowState: state }]);
    expect(stored).toHaveBeenCalledTimes(1);
    expect(getShowState().userSettingsByUsername.__default__.viewSettings.documentWindowStates.Pdf).toEqual(state);
  });

  it("reports at mount, skips an unchanged geometry, and reports a close as closed", async () => {
    vi.useFakeTimers();
    windowShell("Document:1-OscLog");
    render(<DocumentWindowStateTracker windowType="OscLog" />);
    await settle();
    await act(async () => void vi.advanceTimersByTime(WINDOW_STATE_QUIET_MS));
    await settle();
    act(() => shells.current().emit("wrenfold://window/resized", null, "Document:1-OscLog"));
    await act(async () => void vi.advanceTimersByTime(WINDOW_STATE_QUIET_MS));
    await settle();
    act(() => shells.current().emit("wrenfold://window/close-requested", null, "Document:1-OscLog"));
    await settle();
    expect(reports().map((r) => (r.windowState as { isOpen: boolean }).isOpen)).toEqual([true, false]);
  });
});
