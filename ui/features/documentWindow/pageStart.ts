// The document window's first steps, imported by its page before its other modules: the script
// and the first snapshots are asked for and the viewer's frame made at once; the libraries are
// evaluated once the viewer has begun opening the script, the window's screens and the replicas
// once its worker reads the script, so that it parses the script while the page starts and
// reads the show (the stores' first read of it waits while the viewer lays out the script's
// pages); background work waits for the script's first page.
import { startShowPage } from "../../foundation/crdt/showPageStart";
import { holdUntil, holdWhile } from "../../foundation/pageStartGates";
import { loadScriptPdfOnce, viewerDrewFirstPage, viewerLayingOutPages, viewerOpening, viewerWorkerReading } from "./scriptPdf";
import { startViewerFrameEarly } from "./viewer/earlyViewerFrame";

// How long a viewer that never gets that far holds each back: the replicas are waited for, the
// background work is not.
const LONGEST_REPLICA_HOLD_MS = 5000;
const LONGEST_SCREENS_HOLD_MS = 2000;
const LONGEST_BACKGROUND_HOLD_MS = 20000;

holdUntil("replicaLoads", viewerWorkerReading, LONGEST_REPLICA_HOLD_MS);
holdWhile("replicaReads", viewerLayingOutPages);
holdUntil("backgroundWork", viewerDrewFirstPage, LONGEST_BACKGROUND_HOLD_MS);
void loadScriptPdfOnce();
startShowPage();
// A viewer made by the window's screens themselves cannot be waited for.
if (startViewerFrameEarly()) {
  holdUntil("libraries", viewerOpening, LONGEST_SCREENS_HOLD_MS);
  holdUntil("screens", viewerWorkerReading, LONGEST_SCREENS_HOLD_MS);
}
