import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeShell, type FakeShell } from "../../foundation/testing/fakeShell";
import { DocMarkdown, WIDGET_PICTURES, WINDOW_PICTURES } from "./DocMarkdown";
import { DocumentationPage } from "./DocumentationPage";
import { DOCUMENTATION_PAGES } from "./documentationPages";
import { createDocSearcher, plainText, snippetFor } from "./docSearch";
import { startHistory, visit, step } from "./docHistory";
import { highlightParts } from "./highlight";
import { resultCountText } from "./DocSearchField";

describe("the manual's pages", () => {
  // That the pages are the core's is checked against its list (manualMatchesProgram.test.ts).
  it("has pages with text, and every link names one of them", () => {
    const ids = new Set(DOCUMENTATION_PAGES.map((p) => p.id));
    for (const page of DOCUMENTATION_PAGES) {
      expect(page.markdown.length, page.id).toBeGreaterThan(200);
      for (const [, target] of page.markdown.matchAll(/\]\(#([^)]+)\)/g)) expect(ids.has(decodeURIComponent(target)), `${page.id} -> ${target}`).toBe(true);
    }
  });

  it("shows only pictures that exist, the getting-started walkthrough's among them", () => {
    const named = DOCUMENTATION_PAGES.flatMap((p) => [...p.markdown.matchAll(/\]\(image\/([^)]+)\)/g)].map(([, name]) => `${p.id}: ${name}`));
    const missing = named.filter((entry) => {
      const name = entry.slice(entry.indexOf(": ") + 2);
      return !(name in WINDOW_PICTURES) && !(name in WIDGET_PICTURES);
    });
    expect(missing).toEqual([]);
    expect(named.filter((entry) => entry.startsWith("Overview: ")).length).toBeGreaterThanOrEqual(5);
  });

  it("uses only OSC addresses under the API's root", () => {
    for (const page of DOCUMENTATION_PAGES.filter((p) => p.id.startsWith("Osc")))
      for (const [address] of page.markdown.matchAll(/`\/[a-z-]+\/[^`\s]*`/g)) expect(address, page.id).toMatch(/^`\/wrenfold\//);
  });
});

describe("DocMarkdown", () => {
  afterEach(cleanup);
  it("renders raw HTML as nothing and keeps links inside the manual", () => {
    const seen: string[] = [];
    const { container } = render(
      <DocMarkdown markdown={'Text <img src=x onerror="alert(1)"> and <b>bold</b>\n\n[next](#Merging%20Shows) [js](javascript:alert(1))'}
        highlight="" onNavigate={(id) => seen.push(id)} />);
    expect(container.querySelector("img, b, script")).toBeNull();
    fireEvent.click(screen.getByRole("link", { name: "next" }));
    fireEvent.click(screen.getByText("js"));
    expect(screen.getByText("js").getAttribute("href") ?? "").not.toContain("javascript");
    expect(seen).toEqual(["Merging Shows"]);
  });

  it("draws a window's picture no wider than the page and a widget's small, both from the built pictures", () => {
    render(<DocMarkdown markdown={"![The welcome window](image/welcome-window.png) ![Clock](image/clock-widget.png)"} highlight="" onNavigate={() => {}} />);
    const [window, widget] = [screen.getByAltText("The welcome window"), screen.getByAltText("Clock")];
    expect(window.getAttribute("src")).toBe(WINDOW_PICTURES["welcome-window.png"]);
    expect(widget.getAttribute("src")).toBe(WIDGET_PICTURES["clock-widget.png"]);
    expect([getComputedStyle(window).maxWidth, getComputedStyle(widget).width]).toEqual(["100%", "25%"]);
  });
});

describe("search snippets", () => {
  const markdown = "# Heading\n\n" + "word ".repeat(30) + "the **needle** here " + "tail ".repeat(30);
  it.each([
    ["a word in the middle: 60 characters each side with marks", "needle", (s: string) => s.startsWith("...") && s.endsWith("...") && s.includes("needle here")],
    ["letter case is ignored", "NEEDLE", (s: string) => s.includes("needle")],
    ["a word only in the title: the first 120 characters", "zebra", (s: string) => s === plainText(markdown).slice(0, 120)],
    ["a word at the start has no leading marks", "Heading", (s: string) => s.startsWith("Heading") && s.endsWith("...")],
  ])("%s", (_name, query, ok) => {
    expect(ok(snippetFor(markdown, query))).toBe(true);
  });

  it("removes Markdown's marks and folds white space; a link or picture keeps its text, not its target", () => {
    expect(plainText("## A *b*  [c](#D)\n\n> `e` ~f~ !g_")).toBe("A b c e f g");
    expect(plainText("See [OSC API](#OscApi). ![The widgets window](widgets.png) (in brackets)")).toBe(
      "See OSC API. The widgets window in brackets");
    const page = DOCUMENTATION_PAGES.find((p) => p.markdown.includes("](#OscApi)"));
    expect(page).toBeTruthy();
    expect(snippetFor(page!.markdown, "OSC API")).not.toContain("OscApi");
  });

  it("finds pages by title and text, at most ten", () => {
    const searcher = createDocSearcher(DOCUMENTATION_PAGES);
    expect(searcher.search("merging").map((r) => r.id)).toContain("MergingShows");
    expect(searcher.search("subscribe").map((r) => r.id)).toContain("OscResources");
    expect(searcher.search("cue").length).toBeLessThanOrEqual(10);
    expect(searcher.search("   ")).toEqual([]);
  });

  it.each([[1, null, "1 result"], [3, null, "3 results"], [3, 1, "2 of 3 results"], [1, 0, "1 of 1 result"]])(
    "%d results, selected %s: %s", (n, selected, text) => expect(resultCountText(n, selected)).toBe(text));
});

describe("highlighting", () => {
  it.each([
    ["letter case ignored", "Merge and MERGE", "merge", ["Merge", "MERGE"]],
    ["a plus sign literally", "C++ and C", "c++", ["C++"]],
    ["a bracket literally", "a [b] c", "[b]", ["[b]"]],
    ["a dot literally", "a.b axb", "a.b", ["a.b"]],
    ["blank highlights nothing", "text", "  ", []],
  ])("%s", (_name, text, highlight, marked) => {
    const parts = highlightParts(text, highlight);
    expect(parts.filter((p) => p.marked).map((p) => p.text)).toEqual(marked);
    expect(parts.map((p) => p.text).join("")).toBe(text);
  });
});

describe("page history", () => {
  it("drops the forward entries when a link is followed after going back", () => {
    let h = visit(visit(startHistory("Overview"), "Cues"), "Find");
    h = step(h, -1);
    expect(h.entries[h.position]).toBe("Cues");
    h = visit(h, "Clock");
    expect(h).toEqual({ entries: ["Overview", "Cues", "Clock"], position: 2 });
    expect(visit(h, "Clock")).toBe(h);
    expect(step(h, 1)).toBe(h);
  });
});

describe("DocumentationPage", () => {
  let shell: FakeShell;
  beforeEach(() => {
    shell = installFakeShell({ label: "Documentation" });
  });
  afterEach(() => {
    cleanup();
    shell.uninstall();
    window.history.replaceState(null, "", "#");
  });
  const title = () => screen.getByTestId("doc-page-title").textContent;
  const flush = () => act(() => new Promise((r) => setTimeout(r, 0)));

  it.each([["#MergingShows", "Merging Shows"], ["#NoSuchPage", "Overview"], ["#%E0%A4", "Overview"], ["", "Overview"]])(
    "opens %j on %j", async (hash, shown) => {
      window.history.replaceState(null, "", hash || "#");
      render(<DocumentationPage />);
      await flush();
      expect(title()).toBe(shown);
      expect(shell.invocations.find((i) => i.command === "set_documentation_last_page_command")?.args)
        .toEqual({ page: DOCUMENTATION_PAGES.find((p) => p.title === shown)!.id });
    });

  it("follows links, goes back and forward, and ignores an unknown page from the core", async () => {
    window.history.replaceState(null, "", "#MergingShows");
    render(<DocumentationPage />);
    await flush();
    fireEvent.click(within(screen.getByTestId("doc-content")).getByRole("link", { name: "Copy/Paste" }));
    expect(title()).toBe("Copy/Paste");
    expect(window.location.hash).toBe("#CopyPaste");
    fireEvent.click(screen.getByRole("button", { name: "Go back" }));
    expect(title()).toBe("Merging Shows");
    fireEvent.click(screen.getByRole("button", { name: "Go forward" }));
    expect(title()).toBe("Copy/Paste");
    act(() => shell.emit("OpenDocumentation", "Nope", "Documentation"));
    await flush();
    expect(title()).toBe("Copy/Paste");
    act(() => shell.emit("OpenDocumentation", "Clock", "Documentation"));
    await flush();
    expect(title()).toBe("Clock");
  });

  it("searches with snippets, and Enter opens the results in turn with the words marked", async () => {
    render(<DocumentationPage />);
    const field = screen.getByTestId("doc-search");
    fireEvent.change(field, { target: { value: "subscription" } });
    await flush();
    const results = screen.getAllByTestId("doc-search-result");
    expect(results.length).toBeGreaterThan(1);
    expect(within(results[0]).getByTestId("doc-search-snippet").textContent?.toLowerCase()).toContain("subscription");
    fireEvent.keyDown(field, { key: "Enter" });
    const first = title();
    expect(screen.getByTestId("doc-search-count").textContent).toMatch(/^1 of \d+ results$/);
    const marks = within(screen.getByTestId("doc-content")).getAllByTestId("doc-highlight");
    expect(marks.length).toBeGreaterThan(0);
    expect(marks.every((m) => m.textContent?.toLowerCase() === "subscription")).toBe(true);
    fireEvent.keyDown(field, { key: "Enter" });
    expect(title()).not.toBe(first);
    fireEvent.keyDown(field, { key: "Enter", shiftKey: true });
    expect(title()).toBe(first);
    fireEvent.click(screen.getByRole("button", { name: "Clear search" }));
    expect(within(screen.getByTestId("doc-content")).queryAllByTestId("doc-highlight")).toHaveLength(0);
  });
});
