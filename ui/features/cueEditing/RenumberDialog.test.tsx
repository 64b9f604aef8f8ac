import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { RenumberDialog } from "./RenumberDialog";

describe("the renumber dialog", () => {
  const request = { cueIds: ["a", "b", "c"], startNumber: "5", category: null };

  it("renumbers from the start in steps of the increment", () => {
    const onRenumber = vi.fn();
    const onClose = vi.fn();
    render(<RenumberDialog request={request} onClose={onClose} onRenumber={onRenumber} />);
    expect(screen.getByText("Renumber 3 Selected Cues")).toBeTruthy();
    fireEvent.change(screen.getByLabelText("Starting Number"), { target: { value: "1" } });
    fireEvent.change(screen.getByLabelText("Increment"), { target: { value: "0.1" } });
    fireEvent.click(screen.getByRole("button", { name: "Renumber" }));
    expect(onRenumber).toHaveBeenCalledWith(["a", "b", "c"], ["1", "1.1", "1.2"]);
    expect(onClose).toHaveBeenCalled();
  });

  it("shows the first problem and changes nothing", () => {
    const onRenumber = vi.fn();
    render(<RenumberDialog request={request} onClose={() => undefined} onRenumber={onRenumber} />);
    fireEvent.change(screen.getByLabelText("Increment"), { target: { value: "x" } });
    fireEvent.click(screen.getByRole("button", { name: "Renumber" }));
    expect(screen.getByText("Invalid increment")).toBeTruthy();
    expect(onRenumber).not.toHaveBeenCalled();
  });
});
