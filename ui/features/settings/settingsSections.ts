// The settings dialog's sections and the search that filters them.

export type SettingsSectionId = "display" | "cueCategories" | "timers" | "warnings" | "networking" | "global";

export interface SettingsSection {
  id: SettingsSectionId;
  title: string;
  description: string;
  keywords: string;
  /** Only inside the desktop shell. */
  shellOnly: boolean;
}

export const SETTINGS_SECTIONS: readonly SettingsSection[] = [
  { id: "display", title: "Display", description: "Scaling, snapping & follow behaviour", keywords: "display cue size page label zoom snap scroll follow performance", shellOnly: false },
  { id: "cueCategories", title: "Cue Categories", description: "Types, colours & numbering", keywords: "cue category categories color colour shorthand visible extension independent numbers", shellOnly: false },
  { id: "timers", title: "Timers", description: "Add, remove & configure timers", keywords: "timer stopwatch name duration direction negative countdown", shellOnly: false },
  { id: "warnings", title: "Warnings", description: "Overlap & layout checks", keywords: "warning overlap layout offscreen ignored enable disable", shellOnly: false },
  { id: "networking", title: "Networking", description: "OSC, collaboration & destinations", keywords: "network osc collaboration server port ip destination send lan wifi", shellOnly: true },
  { id: "global", title: "Global", description: "Theme, updates & app defaults", keywords: "global theme dark light mode pdf content appearance update autoupdate", shellOnly: true },
];

/** The sections offered, filtered by the search text (case-insensitive over title, description and keywords). */
export function searchSettingsSections(query: string, insideShell: boolean): SettingsSection[] {
  const needle = query.trim().toLowerCase();
  return SETTINGS_SECTIONS.filter(
    (section) =>
      (insideShell || !section.shellOnly) &&
      (needle === "" || [section.title, section.description, section.keywords].some((text) => text.toLowerCase().includes(needle))),
  );
}

/** The section to show: the chosen one while it remains, else the first remaining one. */
export function shownSection(chosen: SettingsSectionId | null, remaining: readonly SettingsSection[]): SettingsSectionId | null {
  if (chosen && remaining.some((section) => section.id === chosen)) return chosen;
  return remaining[0]?.id ?? null;
}
