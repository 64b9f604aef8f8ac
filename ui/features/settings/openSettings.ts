// Opening the show settings dialog from anywhere in the document window (the app bar, the
// menu's preferences event, a help link): the dialog is the UI store's "settings" modal, opened
// at a section when one is named.
import type { UiStore } from "../uiStore/uiStore";
import { uiActions } from "../uiStore/uiStore";

let pageStore: UiStore | null = null;

/** The page's UI store, bound once by the page root. */
export function bindSettingsDialogStore(store: UiStore | null): void {
  pageStore = store;
}

export function openSettingsDialog(sectionId?: string | null): void {
  pageStore?.dispatch(uiActions.setFullscreenModal({ modal: "settings", settingsSection: sectionId ?? null }));
}

/** Opens the dialog when closed and closes it when open (the menu's preferences item). */
export function toggleSettingsDialog(): void {
  if (!pageStore) return;
  const open = pageStore.getState().window.currentFullscreenModal === "settings";
  if (open) pageStore.dispatch(uiActions.setFullscreenModal({ modal: "none" }));
  else openSettingsDialog();
}
