import { useEffect } from "react";
import { useStore } from "react-redux";
import type { UiStore } from "../uiStore/uiStore";
import { attachSettingsStore, openSettingsDialog } from "./openSettings";

/** Hands the page's store to the settings' opener while the component that calls it is mounted. */
export function useSettingsStore(): UiStore {
  const store = useStore() as UiStore;
  useEffect(() => {
    // For automation (the browser tests open the dialog and read the page's warnings as the
    // app bar would).
    Object.assign(globalThis, { wrenfoldSettings: { open: openSettingsDialog, uiState: () => store.getState() } });
    return attachSettingsStore(store);
  }, [store]);
  return store;
}
