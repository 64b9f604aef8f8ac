// What a page's replicas synchronise through: the page's bridge to the core, its failure
// message, its log, the user-name cache and the page's start gates.
import { appEmitTo, appInvoke, appListen, currentWindowLabel, FAILURE_MESSAGE_EVENT } from "../appInvoke";
import { frontendLogger } from "../frontendLogger";
import { startGate } from "../pageStartGates";
import { loadSrcCommonModule } from "../showModel";
import { loadEffectiveUsername, subscribeUsername } from "../state/usernameCache";
import type { SyncDeps } from "./windowCrdtSync";

const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

export const pageSyncDeps: SyncDeps = {
  invoke: (command, args, options) => appInvoke(command, args, options),
  listen: (event, handler) => appListen(event, (e) => handler(e.payload)),
  showFailure: (text) => void appEmitTo(currentWindowLabel(), FAILURE_MESSAGE_EVENT, text).catch(() => undefined),
  log: frontendLogger,
  user: { loadEffectiveUsername, subscribeUsername },
  showModelReady: loadSrcCommonModule,
  loadGate: () => startGate("replicaLoads"),
  // Asked once the tasks queued before it have run (the viewer's among them), and passed in a
  // task of its own.
  nextTask: () => nextTask().then(() => startGate("replicaReads")).then(nextTask),
};
