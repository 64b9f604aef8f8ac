// The page's state stores on the page's replica set: created again at every reset of the set.
import { onReplicasReset, prepareUndoFor, replicaView } from "../../foundation/crdt/replicas";
import { currentShowModel } from "../../foundation/showModel";
import { cachedUsername } from "../../foundation/state/usernameCache";
import type { MirrorDoc } from "./stateMirror";
import { createStateStores, type StoreContext } from "./stores";

const pageContext: StoreContext = {
  showDoc: () => replicaView("show") as unknown as MirrorDoc,
  sessionDoc: () => replicaView("session") as unknown as MirrorDoc,
  showModel: currentShowModel,
  cachedUsername,
  prepareUndo: prepareUndoFor,
};

let attached = false;
export function attachStoresToReplicas(): void {
  if (attached) return;
  attached = true;
  createStateStores(pageContext);
  onReplicasReset(() => createStateStores(pageContext));
}
