import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { QlabPasteDialog } from "./QlabPasteDialog";

const categories = [
  { id: "lx", fullName: "Lighting", color: "#f5b342" },
  { id: "snd", fullName: "Sound", color: "#42a5f5" },
  { id: "fly", fullName: "Flys", color: "#66bb6a" },
];
const checked = () => (screen.getAllByRole("radio") as HTMLInputElement[]).map((r) => r.checked);

describe("the QLab paste dialog", () => {
  it("starts on the first category, moves round with the arrows and pastes into the choice", () => {
    const onPaste = vi.fn();
    render(<QlabPasteDialog open cueCount={2} categories={categories} onPaste={onPaste} onCancel={() => undefined} />);
    expect(screen.getByText("Paste 2 QLab cues as:")).toBeTruthy();
    expect(checked()).toEqual([true, false, false]);
    const radios = screen.getAllByRole("radio");
    fireEvent.keyDown(radios[0], { key: "ArrowUp" });
    expect(checked()).toEqual([false, false, true]);
    fireEvent.keyDown(radios[2], { key: "ArrowDown" });
    fireEvent.keyDown(radios[0], { key: "ArrowDown" });
    expect(checked()).toEqual([false, true, false]);
    fireEvent.keyDown(radios[1], { key: "Enter" });
    fireEvent.click(screen.getByLabelText("Flys"));
    fireEvent.click(screen.getByRole("button", { name: "Paste" }));
    expect(onPaste.mock.calls).toEqual([["snd"], ["fly"]]);
  });

  it("falls back to the first category when the chosen one disappears", () => {
    const props = { open: true, cueCount: 1, onPaste: () => undefined, onCancel: () => undefined };
    const { rerender } = render(<QlabPasteDialog {...props} categories={categories} />);
    fireEvent.click(screen.getByLabelText("Flys"));
    rerender(<QlabPasteDialog {...props} categories={categories.slice(1, 2)} />);
    expect(checked()).toEqual([true]);
    expect(screen.getByText("Paste 1 QLab cue as:")).toBeTruthy();
  });

  it("takes the keys on its own frame, where the focus is as it opens, and Escape still cancels", () => {
    const onPaste = vi.fn();
    const onCancel = vi.fn();
    render(<QlabPasteDialog open cueCount={1} categories={categories} onPaste={onPaste} onCancel={onCancel} />);
    const dialog = screen.getByRole("dialog");
    fireEvent.keyDown(dialog, { key: "ArrowDown" });
    expect(checked()).toEqual([false, true, false]);
    fireEvent.keyDown(dialog, { key: "Escape" });
    expect([onPaste.mock.calls.length, onCancel.mock.calls.length]).toEqual([0, 1]);
  });
});
