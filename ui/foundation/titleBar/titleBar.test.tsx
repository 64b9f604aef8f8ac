import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { fakeShellPerTest } from "../testing/fakeShellPerTest";
import { SeamlessTitleBar } from "./SeamlessTitleBar";
import { DRAG_REGION_ATTRIBUTE, qualifiesAsDragRegion, startsWindowDrag, titleParts } from "./titleRules";

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("title rules", () => {
  it.each([
    ["Hamlet - edited", "Hamlet", " - edited"],
    ["Hamlet - Unsaved", "Hamlet", " - Unsaved"],
    // What the core sends for a show never saved.
    ["New File - unsaved", "New File", " - unsaved"],
    ["Hamlet", "Hamlet", null],
    ["Hamlet - edited - Unsaved", "Hamlet - edited", " - Unsaved"],
    [" - edited", "", " - edited"],
  ])("%j shows %j with suffix %j", (title, base, suffix) => {
    expect(titleParts(title)).toEqual({ base, suffix });
  });
});

function element(html: string): Element {
  const holder = document.createElement("div");
  holder.innerHTML = html;
  document.body.appendChild(holder);
  return holder;
}

// The path from the element with id "t" outwards.
function pathOf(root: Element): Element[] {
  const path: Element[] = [];
  for (let node: Element | null = root.querySelector("#t"); node; node = node.parentElement) path.push(node);
  return path;
}

describe("drag regions", () => {
  const d = DRAG_REGION_ATTRIBUTE;
  it.each([
    [`<div ${d}=""><span id="t"></span></div>`, false],
    [`<div ${d}="" id="t"></div>`, true],
    [`<div ${d}="true" id="t"></div>`, true],
    [`<div ${d}="deep"><span><b id="t"></b></span></div>`, true],
    [`<div ${d}="deep"><button id="t"></button></div>`, false],
    [`<div ${d}="deep"><span ${d}="false" id="t"></span></div>`, false],
    [`<div ${d}="deep"><span role="button" id="t"></span></div>`, false],
    [`<div ${d}="deep"><span tabindex="0" id="t"></span></div>`, false],
    [`<div ${d}="deep"><span tabindex="-1" id="t"></span></div>`, true],
    [`<div ${d}="deep"><span contenteditable="" id="t"></span></div>`, false],
    [`<div><span id="t"></span></div>`, false],
  ])("%s qualifies: %s", (html, expected) => {
    expect(qualifiesAsDragRegion(pathOf(element(html)))).toBe(expected);
  });

  it("starts a drag on empty space in the band, not on a control or below it", () => {
    const root = element(`<div><span id="space"></span><button><i id="icon"></i></button><div class="MuiPaper-root"><p id="paper"></p></div></div>`);
    const at = (id: string, over: object = {}) => ({ button: 0, detail: 1, clientY: 10, target: root.querySelector(`#${id}`), ...over });
    expect(startsWindowDrag(at("space"), 36)).toBe(true);
    expect(startsWindowDrag(at("icon"), 36)).toBe(false);
    expect(startsWindowDrag(at("paper"), 36)).toBe(false);
    expect(startsWindowDrag(at("space", { clientY: 37 }), 36)).toBe(false);
    expect(startsWindowDrag(at("space", { detail: 2 }), 36)).toBe(false);
    expect(startsWindowDrag(at("space", { button: 2 }), 36)).toBe(false);
  });
});

describe("SeamlessTitleBar", () => {
  const shells = fakeShellPerTest();

  it("on Linux draws the title, its suffix and the window controls", () => {
    shells.install({ platform: "linux" });
    render(<SeamlessTitleBar title="Hamlet - edited" />);
    expect(screen.getByTestId("title-base").textContent).toBe("Hamlet");
    expect(screen.getByTestId("title-suffix").textContent).toBe(" - edited");
    expect(screen.getByLabelText("Minimize")).toBeTruthy();
    expect(screen.getByLabelText("Close")).toBeTruthy();
    expect(screen.queryByTestId("macos-spacer")).toBeNull();
  });

  it("without a suffix keeps the hidden span for assistive technology", () => {
    shells.install({ platform: "linux" });
    render(<SeamlessTitleBar title="Wrenfold" />);
    expect(screen.getByTestId("title-suffix").getAttribute("aria-hidden")).toBe("true");
  });

  it("on Windows draws nothing unless forced", () => {
    shells.install({ platform: "windows" });
    const { container, rerender } = render(<SeamlessTitleBar title="Wrenfold" />);
    expect(container.innerHTML).toBe("");
    rerender(<SeamlessTitleBar title="Wrenfold" forceShow />);
    expect(screen.getByLabelText("Close")).toBeTruthy();
  });

  it("on macOS starts with the spacer and has no window controls", () => {
    shells.install({ platform: "macos" });
    render(<SeamlessTitleBar title="Wrenfold" />);
    expect(screen.getByTestId("macos-spacer")).toBeTruthy();
    expect(screen.queryByLabelText("Close")).toBeNull();
  });

  it("outside the shell draws nothing", () => {
    const { container } = render(<SeamlessTitleBar title="Wrenfold" />);
    expect(container.innerHTML).toBe("");
  });

  it("a double click toggles maximisation once, through the core, and falls back in the page", async () => {
    let fail = false;
    const shell = shells.install({ platform: "linux", answer: (c) => (c === "title_bar_double_click" && fail ? { ok: false, error: "no state" } : { ok: true, value: false }) });
    render(<SeamlessTitleBar title="Wrenfold" />);
    fireEvent.doubleClick(screen.getByTestId("seamless-title-bar"));
    await flush();
    expect(shell.commands().filter((c) => c.includes("toggle_maximize") || c === "title_bar_double_click")).toEqual(["title_bar_double_click"]);
    fail = true;
    fireEvent.doubleClick(screen.getByTestId("seamless-title-bar"));
    await flush();
    expect(shell.commands().filter((c) => c.includes("toggle_maximize") || c === "title_bar_double_click")).toEqual([
      "title_bar_double_click", "title_bar_double_click", "plugin:window|toggle_maximize",
    ]);
  });

  it("a double click on the window controls does not reach the bar", async () => {
    const shell = shells.install({ platform: "linux" });
    render(<SeamlessTitleBar title="Wrenfold" />);
    fireEvent.doubleClick(screen.getByLabelText("Close"));
    fireEvent.click(screen.getByLabelText("Minimize"));
    await flush();
    expect(shell.commands()).not.toContain("title_bar_double_click");
    expect(shell.commands()).toContain("plugin:window|minimize");
  });

  it("a press on empty band space starts dragging; a press on a button does not", async () => {
    const shell = shells.install({ platform: "linux" });
    render(<SeamlessTitleBar title="Wrenfold" />);
    fireEvent.mouseDown(screen.getByLabelText("Close"), { button: 0, detail: 1, clientY: 5 });
    await flush();
    expect(shell.commands()).not.toContain("plugin:window|start_dragging");
    fireEvent.mouseDown(screen.getByTestId("seamless-title-bar"), { button: 0, detail: 1, clientY: 5 });
    await flush();
    expect(shell.commands()).toContain("plugin:window|start_dragging");
  });
});
