// The synchronisation component of the document and widgets pages: mounted inside the
// WebAssembly gate, it keeps the page's replicas in step with the core and tells the page when
// they hold the document. Renders nothing.
import { useEffect } from "react";

import { appEmitTo, appInvoke, appListen, currentWindowLabel, FAILURE_MESSAGE_EVENT } from "../appInvoke";
import { frontendLogger } from "../frontendLogger";
import { currentPlatform } from "../platform";
import { defaultCueCategoriesSafe, loadSrcCommonModule } from "../showModel";
import { startGate } from "../pageStartGates";
import { loadEffectiveUsername, subscribeUsername } from "../state/usernameCache";
import { startWindowCrdtSync, type SyncDeps } from "./windowCrdtSync";

const pageDeps: SyncDeps = {
  invoke: (command, args, options) => appInvoke(command, args, options),
  listen: (event, handler) => appListen(event, (e) => handler(e.payload)),
  showFailure: (text) => void appEmitTo(currentWindowLabel(), FAILURE_MESSAGE_EVENT, text).catch(() => undefined),
  log: frontendLogger,
  user: { loadEffectiveUsername, subscribeUsername },
  showModelReady: loadSrcCommonModule,
  loadGate: () => startGate("replicaLoads"),
  nextTask: () => new Promise((resolve) => setTimeout(resolve, 0)),
};

// ensureActiveUser: the show store's normalisation of the active user, run once the replicas hold
// the document and after every change of the user name.
export function WindowCrdtSync({
  setCrdtInitialized,
  ensureActiveUser,
}: {
  setCrdtInitialized: (initialized: boolean) => void;
  ensureActiveUser?: () => void;
}) {
  const label = currentWindowLabel();
  useEffect(() => {
    const deps = {
      ...pageDeps,
      user: { ...pageDeps.user!, ensureActiveUser },
      inShell: currentPlatform().isInShell,
      defaultCueCategories: defaultCueCategoriesSafe,
    };
    const sync = startWindowCrdtSync(deps, label, setCrdtInitialized);
    return () => sync.stop();
  }, [label, setCrdtInitialized, ensureActiveUser]);
  return null;
}
