// The document window's first steps, imported by its page before its other modules: the script
// is asked for at once, the replicas are loaded once the viewer has begun opening it, so that
// the viewer's worker parses the script while the page reads the show, and background work
// waits for the script's first page.
import { holdUntil } from "../../foundation/pageStartGates";
import { loadScriptPdfOnce, viewerDrewFirstPage, viewerOpening } from "./scriptPdf";

// How long a viewer that never gets that far holds each back: the replicas are waited for, the
// background work is not.
const LONGEST_REPLICA_HOLD_MS = 5000;
const LONGEST_BACKGROUND_HOLD_MS = 20000;

holdUntil("replicaLoads", viewerOpening, LONGEST_REPLICA_HOLD_MS);
holdUntil("backgroundWork", viewerDrewFirstPage, LONGEST_BACKGROUND_HOLD_MS);
void loadScriptPdfOnce();
