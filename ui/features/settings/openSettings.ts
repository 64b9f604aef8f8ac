// Opening and closing the settings dialog from anywhere in the page (app bar buttons, the
// add-cue column, the native menu's event): the dialog is the "settings" modal of the page's UI
// store, which the mounted dialog hands over here.
import { uiActions, type UiStore } from "../uiStore/uiStore";
import type { SettingsSectionId } from "./settingsSections";

let pageStore: UiStore | null = null;

/** Called by the mounted dialog; the returned function lets go of the store again. */
export function attachSettingsStore(store: UiStore): () => void {
  pageStore = store;
  return () => {
    if (pageStore === store) pageStore = null;
  };
}

export const settingsDialogOpen = () => pageStore?.getState().window.currentFullscreenModal === "settings";

/** Opens the dialog, on the given section or else on the one the user last had open. */
export function openSettingsDialog(sectionId?: SettingsSectionId | null): void {
  pageStore?.dispatch(uiActions.setFullscreenModal({ modal: "settings", settingsSection: sectionId ?? null }));
}

export function closeSettingsDialog(): void {
  if (settingsDialogOpen()) pageStore?.dispatch(uiActions.setFullscreenModal({ modal: "none" }));
}

/** The native menu's preferences item: a second press closes the dialog. */
export function toggleSettingsDialog(): void {
  if (settingsDialogOpen()) closeSettingsDialog();
  else openSettingsDialog();
}
