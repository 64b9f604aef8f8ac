// The first step of a page that shows a document (the document and widgets windows), taken as
// soon as its first module runs, before its libraries and screens are evaluated: the show-model
// module and the first snapshots are asked for, so that they load, compile and cross the bridge
// while the page's own modules load.
import { currentWindowLabel } from "../appInvoke";
import { currentPlatform } from "../platform";
import { loadSrcCommonModule } from "../showModel";
import { pageSyncDeps } from "./pageSyncDeps";
import { askFirstSnapshotsEarly } from "./windowCrdtSync";

export function startShowPage(): void {
  // The screens' module gate takes the same load; a failed one it starts again and reports.
  loadSrcCommonModule().catch(() => undefined);
  if (currentPlatform().isInShell) askFirstSnapshotsEarly(pageSyncDeps, currentWindowLabel());
}
