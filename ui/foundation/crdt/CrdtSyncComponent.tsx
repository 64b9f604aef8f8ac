// The synchronisation component of the document and widgets pages: mounted inside the
// WebAssembly gate, it keeps the page's replicas in step with the core and tells the page when
// they hold the document. Renders nothing.
import { useEffect } from "react";

import { currentWindowLabel } from "../appInvoke";
import { currentPlatform } from "../platform";
import { defaultCueCategoriesSafe } from "../showModel";
import { pageSyncDeps } from "./pageSyncDeps";
import { startWindowCrdtSync, type SyncDeps } from "./windowCrdtSync";

// ensureActiveUser: the show store's normalisation of the active user, run once the replicas hold
// the document and after every change of the user name.
// reportLoadFailure: the window could not get its show (with a way to ask again), or got it after
// all (null).
export function WindowCrdtSync({
  setCrdtInitialized,
  ensureActiveUser,
  reportLoadFailure,
}: {
  setCrdtInitialized: (initialized: boolean) => void;
  ensureActiveUser?: () => void;
  reportLoadFailure?: SyncDeps["reportLoadFailure"];
}) {
  const label = currentWindowLabel();
  useEffect(() => {
    const deps = {
      ...pageSyncDeps,
      user: { ...pageSyncDeps.user!, ensureActiveUser },
      inShell: currentPlatform().isInShell,
      defaultCueCategories: defaultCueCategoriesSafe,
      reportLoadFailure,
    };
    const sync = startWindowCrdtSync(deps, label, setCrdtInitialized);
    return () => sync.stop();
  }, [label, setCrdtInitialized, ensureActiveUser, reportLoadFailure]);
  return null;
}
