// The repair of a show's dangling references, through the shared show-model module (the same
// code the core runs after every file read).
import { defaultViewSettings } from "./showDefaults";
import type { ShowState } from "./stateTypes";
import { ensureActiveUserSettings, showModel } from "./stores";

export function repairShowReferences(state: ShowState): void {
  ensureActiveUserSettings(state);
  const categoryIds = new Set(state.cueCategories.map((category) => category.id));
  for (const user of Object.values(state.userSettingsByUsername)) {
    user.viewSettings ??= defaultViewSettings() as never;
    const visibility = (user.viewSettings.cueCategoryVisibility ??= {});
    for (const id of categoryIds) visibility[id] ??= "visible";
    for (const id of Object.keys(visibility)) if (!categoryIds.has(id)) delete visibility[id];
  }
  const module = showModel();
  if (!module) throw new Error("the show-model module is not loaded");
  const repaired = module.sanitize_show_file_references(
    JSON.parse(
      JSON.stringify({
        cues: state.cues,
        cueCategories: state.cueCategories,
        defaultUsername: state.root.defaultUsername,
        userSettingsByUsername: state.userSettingsByUsername,
        settings: state.settings,
      }),
    ),
  ) as Partial<ShowState>;
  state.cues = repaired.cues as ShowState["cues"];
  state.cueCategories = repaired.cueCategories as ShowState["cueCategories"];
  state.userSettingsByUsername = repaired.userSettingsByUsername as ShowState["userSettingsByUsername"];
  state.settings = repaired.settings as ShowState["settings"];
  ensureActiveUserSettings(state);
}
