// The document window's first steps, imported by its page before its other modules: the script
// and the first snapshots are asked for and the viewer's frame made at once, the replicas are
// loaded once the viewer has begun opening it, so that the viewer's worker parses the script
// while the page reads the show, and background work waits for the script's first page.
import { currentWindowLabel } from "../../foundation/appInvoke";
import { pageSyncDeps } from "../../foundation/crdt/pageSyncDeps";
import { askFirstSnapshotsEarly } from "../../foundation/crdt/windowCrdtSync";
import { holdUntil } from "../../foundation/pageStartGates";
import { currentPlatform } from "../../foundation/platform";
import { loadScriptPdfOnce, viewerDrewFirstPage, viewerOpening } from "./scriptPdf";
import { startViewerFrameEarly } from "./viewer/earlyViewerFrame";

// How long a viewer that never gets that far holds each back: the replicas are waited for, the
// background work is not.
const LONGEST_REPLICA_HOLD_MS = 5000;
const LONGEST_BACKGROUND_HOLD_MS = 20000;

holdUntil("replicaLoads", viewerOpening, LONGEST_REPLICA_HOLD_MS);
holdUntil("backgroundWork", viewerDrewFirstPage, LONGEST_BACKGROUND_HOLD_MS);
void loadScriptPdfOnce();
if (currentPlatform().isInShell) askFirstSnapshotsEarly(pageSyncDeps, currentWindowLabel());
startViewerFrameEarly();
