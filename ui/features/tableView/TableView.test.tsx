import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeAll, describe, expect, it } from "vitest";
import type { VisibleCueCategory } from "../cues/cueTypes";
import { initialShowState } from "../show/showDefaults";
import { getShowState } from "../show/stores";
import { createTestStores, showModelForTests, writeShow } from "../show/testStores";
import { userSettingsSelectors } from "../show/selectors";
import { TableView } from "./TableView";
import { Provider } from "react-redux";
import { useShowSelector } from "../show/hooks";
import { Profiler, type ReactNode } from "react";
import { showActions } from "../show/showActions";
import { useTypingPacedShow } from "../documentWindow/typingPace";
import { createUiStore, uiActions, type UiStore } from "../uiStore/uiStore";

// The table reads the window's UI store (the insertion marker, the new row's mark).
let uiStore: UiStore;
const inWindow = (children: ReactNode) => {
  uiStore = createUiStore();
  return <Provider store={uiStore}>{children}</Provider>;
};

// jsdom has no resize observer: this one reports only when a test says an element was resized.
class NoResize {
  static all = new Set<NoResize>();
  private targets = new Set<Element>();
  constructor(private readonly callback: (entries: { target: Element }[]) => void) {
    NoResize.all.add(this);
  }
  observe(target: Element) {
    this.targets.add(target);
  }
  unobserve(target: Element) {
    this.targets.delete(target);
  }
  disconnect() {
    this.targets.clear();
  }
  static resized(target: Element) {
    for (const observer of NoResize.all) if (observer.targets.has(target)) observer.callback([{ target }]);
  }
}

// jsdom lays nothing out: the scroll view reports a 480 px tall band.
function fakeLayout() {
  for (const [key, id, size] of [["offsetHeight", "TableViewScrollView", 480], ["offsetWidth", "TableViewScrollView", 1000], ["clientWidth", "TableView", 1000]] as const) {
    Object.defineProperty(HTMLElement.prototype, key, {
      configurable: true,
      get(this: HTMLElement) {
        return this.id === id ? size : 0;
      },
    });
  }
}

const cueId = (n: number) => `0190bbbb-0000-7000-8000-${String(n).padStart(12, "0")}`;

async function showOf(count: number) {
  const model = await showModelForTests();
  const categories = model.get_default_cue_categories() as unknown as VisibleCueCategory[];
  const { settings } = initialShowState(model);
  // Stored out of order: the table lists them in cue order (page, then top to bottom).
  const cues = Array.from({ length: count }, (_, i) => ({
    id: cueId(i),
    cueNumber: String(i + 1),
    cueCategory: categories[0].id,
    cueNotes: "",
    cueDescription: "",
    cuePosition: { x: 0, y: 700 - (i % 10) * 60, page: 1 + Math.floor(i / 10) },
    cueDestination: null,
    cueExtensions: [],
    ignoredWarningTypes: [],
    cueDestinationShape: "none",
    cueDestinationStrikethrough: false,
  }));
  await createTestStores((doc) => writeShow(doc, { cues: [...cues].reverse(), cueCategories: categories, settings }));
  return new Map(categories.map((c) => [c.id, { ...c, visibility: "visible", visible: true } as VisibleCueCategory]));
}

describe("the table view", () => {
  beforeAll(() => {
    (globalThis as unknown as { ResizeObserver: unknown }).ResizeObserver = NoResize;
    fakeLayout();
  });

  it("mounts only a screenful of 2,000 rows, in cue order, and edits write the show", async () => {
    const categories = await showOf(2000);
    const selected: string[][] = [];
    render(inWindow(<TableView cues={getShowState().cues} categories={categories} mode="editMode" selection={[]} onSelect={(ids) => selected.push(ids)} />));
    const rows = document.querySelectorAll(".TableViewRow");
    // 480 px show 10 rows; the virtualiser adds a few above and below.
    expect(rows.length).toBeGreaterThanOrEqual(10);
    expect(rows.length).toBeLessThanOrEqual(16);
    expect([...rows].slice(0, 3).map((row) => row.id)).toEqual([0, 1, 2].map((i) => `TableViewRow${cueId(i)}`));

    for (const [id, text] of [[`TableCueNumber${cueId(0)}`, "1A"], [`TablecueNotes${cueId(1)}`, "Blackout"], [`TablecueDescription${cueId(1)}`, "Act end"]]) {
      const input = document.getElementById(id)!;
      fireEvent.change(input, { target: { value: text } });
      fireEvent.blur(input);
    }
    const stored = getShowState().cues;
    expect(stored.find((c) => c.id === cueId(0))?.cueNumber).toBe("1A");
    expect(stored.find((c) => c.id === cueId(1))).toMatchObject({ cueNotes: "Blackout", cueDescription: "Act end" });

    fireEvent.click(screen.getByLabelText("Select cue 3"));
    expect(selected).toEqual([[cueId(2)]]);
    act(() => fireEvent.click(screen.getByLabelText("Delete cue 2")));
    expect(getShowState().cues.some((c) => c.id === cueId(1))).toBe(false);
   }, 90_000);

  it("keeps keys typed into a row's number, notes or description in the field: they are stored when the field is left, and render no row until the keys pause", async () => {
    const categories = await showOf(3);
    const renders = { count: 0 };
    // The window's table reads the show as the window draws it (typed text once the keys pause).
    function WindowTable() {
      const { cues } = useTypingPacedShow();
      return <TableView cues={cues} categories={categories} mode="editMode" selection={[]} onSelect={() => undefined} />;
    }
    render(inWindow(<Profiler id="table" onRender={() => (renders.count += 1)}><WindowTable /></Profiler>));
    const stored = (id: string) => getShowState().cues.find((c) => c.id === id);
    const before = renders.count;
    for (const [field, key, texts] of [
      [`TablecueNotes${cueId(1)}`, "cueNotes", ["B", "Bl", "Bla"]],
      [`TablecueDescription${cueId(1)}`, "cueDescription", ["A", "Ac"]],
      [`TableCueNumber${cueId(0)}`, "cueNumber", ["1A", "1AB"]],
    ] as const) {
      const input = document.getElementById(field) as HTMLInputElement;
      const before = stored(field.endsWith(cueId(0)) ? cueId(0) : cueId(1))?.[key];
      for (const text of texts) {
        fireEvent.change(input, { target: { value: text } });
        expect(stored(field.endsWith(cueId(0)) ? cueId(0) : cueId(1))?.[key]).toBe(before);
      }
      fireEvent.blur(input);
      expect(stored(field.endsWith(cueId(0)) ? cueId(0) : cueId(1))?.[key]).toBe(texts[texts.length - 1]);
      expect(input.value).toBe(texts[texts.length - 1]);
    }
    expect(renders.count).toBe(before);
    // A change made elsewhere (an undo, another window) is shown in the field.
    act(() => showActions.updateCueNote(cueId(1), "Blackout"));
    expect((document.getElementById(`TablecueNotes${cueId(1)}`) as HTMLInputElement).value).toBe("Blackout");
  });

  it("stores the widths when a divider moves by keyboard, taking them from the next column", async () => {
    const categories = await showOf(3);
    render(inWindow(<TableView cues={getShowState().cues} categories={categories} mode="performanceMode" selection={[]} onSelect={() => undefined} />));
    expect(screen.getAllByRole("button", { name: /^Go cue / })).toHaveLength(3);
    // 1000 px: the notes and description share the 430 px above the minimums. The number column
    // has no room above its minimum, so widening the category takes from the notes.
    fireEvent.keyDown(screen.getByLabelText("Resize cueType column"), { key: "ArrowRight" });
    const widths = () => userSettingsSelectors.tableViewOptions().columnWidths;
    expect(widths()).toEqual({ cueType: 160, cueNumber: 100, cueNotes: 205, cueDescription: 215, pageNumber: 100, cueExtensions: 140, executeCues: 80 });
    fireEvent.keyDown(screen.getByLabelText("Resize cueNumber column"), { key: "ArrowLeft" });
    expect(widths()).toMatchObject({ cueType: 150, cueNumber: 100, cueNotes: 215 });
    expect(document.getElementById("TableViewHeader")!.style.gridTemplateColumns || getComputedStyle(document.getElementById("TableViewHeader")!).gridTemplateColumns).toContain("150px 100px 215px");
  });
});

describe("the table's extension column and marks", () => {
  beforeAll(() => {
    (globalThis as unknown as { ResizeObserver: unknown }).ResizeObserver = NoResize;
    fakeLayout();
  });

  it("adds extensions within their limits, draws the insertion bar and flashes a new row", async () => {
    const categories = await showOf(3);
    const Live = () => <TableView cues={useShowSelector((state) => state.cues)} categories={categories} mode="editMode" selection={[]} onSelect={() => undefined} />;
    render(inWindow(<Live />));
    const row = document.getElementById(`TableViewRow${cueId(0)}`)!;
    const extensions = () => getShowState().cues.find((c) => c.id === cueId(0))!.cueExtensions.map((e) => Object.keys(e)[0]);
    fireEvent.click(row.querySelector('[aria-label="Add Cue Extension"]')!);
    const add = (label: string) => screen.getByRole("button", { name: label });
    act(() => fireEvent.click(add("Add OSC Message")));
    act(() => fireEvent.click(add("Add OSC Message")));
    // The show has one timer: one timer extension, then no more.
    act(() => fireEvent.click(add("Add Timer")));
    expect((add("Add Timer") as HTMLButtonElement).disabled).toBe(true);
    act(() => fireEvent.click(add("Add Clock")));
    expect((add("Add Clock") as HTMLButtonElement).disabled).toBe(true);
    expect(extensions()).toEqual(["osc", "osc", "timer", "clock"]);
    act(() => fireEvent.click(screen.getByRole("button", { name: "Remove OSC Message" })));
    expect(extensions()).toEqual(["osc", "timer", "clock"]);
    expect((screen.getByRole("button", { name: "Remove Flag" }) as HTMLButtonElement).disabled).toBe(true);

    const marker = () => document.getElementById("TableInsertionMarker");
    expect(marker()).toBeNull();
    act(() => void uiStore.dispatch(uiActions.setTableDropInsertion({ position: "after", cueId: cueId(1) })));
    expect(marker()!.style.top || getComputedStyle(marker()!).top).toBe("94px");
    act(() => void uiStore.dispatch(uiActions.setTableDropInsertion({ position: "start", cueId: "" })));
    expect(getComputedStyle(marker()!).top).toBe("0px");
    act(() => void uiStore.dispatch(uiActions.setTableDropInsertion(null)));
    expect(marker()).toBeNull();

    act(() => void uiStore.dispatch(uiActions.setTableNewCueId(cueId(2))));
    expect(document.getElementById(`TableViewRow${cueId(2)}`)!.querySelector(".TableNewCueFlash")).not.toBeNull();
    await act(() => new Promise((r) => setTimeout(r, 1600)));
    expect(uiStore.getState().window.tableNewCueId).toBeNull();
  }, 60_000);

  it("fades a pill strip at the edges with more pills beyond them, marked when the strip is laid out", async () => {
    const categories = await showOf(1);
    render(inWindow(<TableView cues={getShowState().cues} categories={categories} mode="editMode" selection={[]} onSelect={() => undefined} />));
    const strip = document.querySelector<HTMLElement>(".TablePillStrip")!;
    const cases: [left: number, width: number, content: number, fade: string][] = [
      [0, 100, 100, ""],
      [0, 100, 180, "r"],
      [40, 100, 180, "lr"],
      [80, 100, 180, "l"],
    ];
    for (const [left, width, content, fade] of cases) {
      for (const [key, value] of [["scrollLeft", left], ["clientWidth", width], ["scrollWidth", content]] as const) Object.defineProperty(strip, key, { configurable: true, value });
      NoResize.resized(strip);
      expect([left, width, content, strip.dataset.fade]).toEqual([left, width, content, fade]);
    }
  });
});
