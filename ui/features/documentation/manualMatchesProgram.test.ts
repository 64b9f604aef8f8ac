// The manual against the program's own tables: its page list is the core's list of manual
// pages, every menu choice it names (written **Menu > Item**) is in the program's menu bar, and
// every place in the settings it names (**Show File Settings > Section > Label**) is in the
// settings dialog, and every other label it writes in bold (a button, a warning's name, a default
// category) is a text of the program's. A renamed menu item, section or button then fails here,
// not in a reader's hands. What the manual says the program does is held against the program's
// own tables and texts where it once said otherwise: Go and standby, the clock extension, Go To
// Cue's matches, the widgets Add Widget offers and the viewer's annotation tools.
import { describe, expect, it } from "vitest";
import { SETTINGS_SECTIONS } from "../settings/settingsSections";
import { DOCUMENTATION_PAGES } from "./documentationPages";
import { matchMessage, normaliseSearchText } from "../appBar/cueLookup";
import { ADD_WIDGET_MENU, widgetDefinition } from "../widgets/widgetKinds";

const coreSources = import.meta.glob<string>("../../../common/preferences/documentation_pages.cpp", { query: "?raw", import: "default", eager: true });
const menuBars = import.meta.glob<string>("../../../app/menus/tests/data/*.json", { query: "?raw", import: "default", eager: true });
const sectionSources = import.meta.glob<string>("../settings/sections/*Section.tsx", { query: "?raw", import: "default", eager: true });
const uiSources = import.meta.glob<string>(["../**/*.{ts,tsx}", "../../foundation/**/*.{ts,tsx}", "!../**/*.test.{ts,tsx}", "!../../foundation/**/*.test.{ts,tsx}"], { query: "?raw", import: "default", eager: true });
const categorySources = import.meta.glob<string>("../../../common/cues/cue_category.cpp", { query: "?raw", import: "default", eager: true });
const viewerPages = import.meta.glob<string>("../../pages/pdfjs/web/viewer.html", { query: "?raw", import: "default", eager: true });

// The core's page names, as its enumeration lists them.
function corePages(): string[] {
  const [source] = Object.values(coreSources);
  const list = /names\[\]\s*=\s*\{([^}]*)\}/.exec(source);
  expect(list, "the page names in documentation_pages.cpp").not.toBeNull();
  return [...list![1].matchAll(/"([^"]+)"/g)].map(([, name]) => name);
}

type MenuEntry = string | { submenu: string; items: MenuEntry[] } | { text: string; accelerator: string | null } | { predefined: string };
// Every menu path of the program's menu bars ("File > Import PDF", submenus included) with its
// accelerator. The bars are the ones the menu tests pin to the program's builders.
function menuPaths(): Map<string, string | null> {
  const paths = new Map<string, string | null>();
  const walk = (entries: MenuEntry[], above: string[]) => {
    for (const entry of entries) {
      if (typeof entry === "string" || "predefined" in entry) continue;
      if ("submenu" in entry) {
        paths.set([...above, entry.submenu].join(" > "), null);
        walk(entry.items, [...above, entry.submenu]);
      } else paths.set([...above, entry.text].join(" > "), entry.accelerator);
    }
  };
  const bars = Object.values(menuBars);
  expect(bars.length, "the menu bars the menu tests pin").toBeGreaterThan(0);
  for (const bar of bars) walk(JSON.parse(bar) as MenuEntry[], []);
  return paths;
}

const SETTINGS = "Show File Settings";
const sectionSource = (id: string) => sectionSources[`../settings/sections/${id[0].toUpperCase()}${id.slice(1)}Section.tsx`] ?? "";

// The bold texts of the manual that name a path, each with the shortcut written after it.
function quotedPaths(): { page: string; path: string[]; shortcut: string | null }[] {
  return DOCUMENTATION_PAGES.flatMap((page) =>
    [...page.markdown.matchAll(/\*\*([^*]+ > [^*]+)\*\*(?:\s*\(((?:Ctrl|Shift|Alt)\+[^)]+)\))?/g)].map(([, path, shortcut]) => ({
      page: page.id, path: path.split(" > "), shortcut: shortcut ?? null,
    })));
}

// The texts the program shows: its string literals and the text between its elements' tags.
function programTexts(): Set<string> {
  const texts = new Set<string>();
  for (const source of [...Object.values(uiSources), ...Object.values(categorySources), ...Object.values(viewerPages)]) {
    const literals = [/"((?:[^"\\\n]|\\.)*)"/g, /'((?:[^'\\\n]|\\.)*)'/g, /`([^`$\\]*)`/g, />([^<>{}]*[A-Za-z][^<>{}]*)</g];
    for (const pattern of literals) for (const [, text] of source.matchAll(pattern)) texts.add(text.replace(/\s+/g, " ").replace("&amp;", "&").trim());
  }
  return texts;
}

// Words the manual sets in bold that name no control: the steps of its walk-throughs (ending in
// a full stop) and the values a setting or a state takes, which the program writes in lower case.
const NOT_LABELS = /[.:]$/;

describe("the manual and the program", () => {
  it("has the core's pages, in any order, and no other", () => {
    expect(DOCUMENTATION_PAGES.map((p) => p.id).sort()).toEqual(corePages().sort());
  });

  it("names only menu choices the menu bar has, with their shortcuts", () => {
    const menus = menuPaths();
    const quoted = quotedPaths().filter((q) => q.path[0] !== SETTINGS);
    expect(quoted.length).toBeGreaterThan(10);
    const wrong = quoted.filter(({ path, shortcut }) => {
      const key = path.join(" > ");
      if (!menus.has(key)) return true;
      return shortcut !== null && menus.get(key)?.replace("CmdOrCtrl", "Ctrl") !== shortcut;
    }).map(({ page, path, shortcut }) => `${page}: ${path.join(" > ")} ${shortcut ?? ""}`);
    expect(wrong).toEqual([]);
  });

  it("names only settings sections and labels the settings dialog has", () => {
    const quoted = quotedPaths().filter((q) => q.path[0] === SETTINGS);
    expect(quoted.length).toBeGreaterThan(5);
    const wrong = quoted.filter(({ path: [, title, label, ...rest] }) => {
      const section = SETTINGS_SECTIONS.find((s) => s.title === title);
      if (!section || rest.length > 0) return true;
      return label !== undefined && !sectionSource(section.id).includes(label);
    }).map(({ page, path }) => `${page}: ${path.join(" > ")}`);
    expect(wrong).toEqual([]);
  });

  it("writes a shortcut only after a menu choice, and the settings dialog only by the menu's name", () => {
    const loose = DOCUMENTATION_PAGES.flatMap((page) =>
      [...page.markdown.matchAll(/\*\*([^*]+)\*\*\s*\(Ctrl\+/g)].filter(([, text]) => !text.includes(" > ")).map(([, text]) => `${page.id}: ${text}`));
    const bareSettings = DOCUMENTATION_PAGES.filter((page) => /\*\*Settings\*\*/.test(page.markdown)).map((page) => page.id);
    expect([loose, bareSettings]).toEqual([[], []]);
  });

  it("writes in bold only labels the program shows: buttons, warnings, categories and the like", () => {
    const texts = programTexts();
    const lower = new Set([...texts].map((t) => t.toLowerCase()));
    const menus = new Set([...menuPaths().keys()].flatMap((path) => path.split(" > ")));
    const quoted = DOCUMENTATION_PAGES.flatMap((page) =>
      [...page.markdown.matchAll(/\*\*([^*]+)\*\*/g)].map(([, text]) => ({ page: page.id, text })).filter(({ text }) => !text.includes(" > ") && !NOT_LABELS.test(text)));
    expect(quoted.length).toBeGreaterThan(50);
    // Buttons draw their labels in capitals: the manual may write them either way.
    const unknown = quoted.filter(({ text }) => !texts.has(text) && !menus.has(text) && !lower.has(text.toLowerCase())).map(({ page, text }) => `${page}: ${text}`);
    expect(unknown).toEqual([]);
  });

  it("names cues and categories in its OSC examples by the short hands of a new show's categories", () => {
    const [source] = Object.values(categorySources);
    const shortHands = [...source.matchAll(/\{"[0-9a-f-]{36}", "[^"]+", "([^"]+)", "#[0-9a-f]{6}"\}/g)].map(([, shortHand]) => shortHand);
    expect(shortHands).toEqual(["LX", "SX", "AV", "SM"]);
    const named = DOCUMENTATION_PAGES.flatMap((page) =>
      [...page.markdown.matchAll(/\/wrenfold\/(?:cue\/name\/([A-Za-z]+)-|cue-category\/shorthand\/([A-Za-z]+)\b)/g)].map(([, cue, category]) => ({ page: page.id, shortHand: cue ?? category })));
    expect(named.length).toBeGreaterThan(1);
    expect(named.filter(({ shortHand }) => !shortHands.includes(shortHand)).map(({ page, shortHand }) => `${page}: ${shortHand}`)).toEqual([]);
  });

  describe("says what the program does", () => {
    const markdown = (id: string) => DOCUMENTATION_PAGES.find((page) => page.id === id)?.markdown ?? "";
    const all = DOCUMENTATION_PAGES.map((page) => `${page.id}: ${page.markdown}`).join("\n");

    it("Go selects the next cue; standby is the OSC mark with its yellow triangle", () => {
      // Go marks complete and selects; the session's standby state is only set from outside.
      expect(all).not.toMatch(/standby cue|makes the next one standby|becomes the standby/i);
      expect(markdown("PerformanceMode")).toMatch(/marks it complete and selects the next ready cue/);
      expect(markdown("PerformanceMode")).toMatch(/\*standby\* over OSC[^.]*yellow triangle/);
    });

    it("a clock cue records the time it fired, and sets no clock", () => {
      expect(all).not.toMatch(/clock cue sets the clock/i);
      expect(markdown("PerformanceMode")).toMatch(/clock cue records the time of day at which it fired/);
    });

    it("Go To Cue steps through several matches with the program's own message; apostrophes are Find's", () => {
      expect(markdown("GoToCue")).not.toMatch(/lists every cue/);
      expect(markdown("GoToCue")).toContain(`"${matchMessage(0, 3)}"`);
      // Find's normalisation lets apostrophes match; Go To Cue compares short hands and numbers.
      expect(normaliseSearchText("Juliet's")).toBe(normaliseSearchText("Juliet\u2019s"));
      expect(markdown("GoToCue")).not.toMatch(/apostroph/i);
      expect(markdown("Find")).toMatch(/apostrophes match each other/);
    });

    it("lists as widgets to place exactly those Add Widget offers", () => {
      const offered = ADD_WIDGET_MENU.flatMap((entry) => entry.items.map((item) => item.label));
      const kinds = ["goButton", "backButton", "goButtonPair", "digitalClock", "nextPageButton", "previousPageButton", "pageButtonPair", "lastCompleteCue", "lastCompleteCuesList",
        "nextUpcomingCue", "nextUpcomingCuesList", "flaggedCuesList", "collaborationUsers", "timerList", { stopwatch: { timerId: "" } }, { oscLog: { mode: "incoming" } }] as const;
      const labels = new Set(kinds.map((kind) => widgetDefinition(kind as Parameters<typeof widgetDefinition>[0]).label));
      const listed = [...markdown("Widgets").matchAll(/\*\*([^*]+)\*\*/g)].map(([, text]) => text).filter((text) => labels.has(text));
      expect(new Set(listed)).toEqual(new Set(offered));
    });

    it("names each of the viewer's annotation tools", () => {
      const [viewer] = Object.values(viewerPages);
      const group = /<div id="editorModeButtons"[^>]*>([\s\S]*?)<\/div>/.exec(viewer)?.[1] ?? "";
      const tools = [...group.matchAll(/<button[^>]*title="([^"]+)"/g)].map(([, title]) => title);
      expect(tools).toEqual(["Highlight", "Text", "Draw"]);
      for (const tool of tools) expect(markdown("Annotation")).toContain(`**${tool}**`);
    });
  });
});
