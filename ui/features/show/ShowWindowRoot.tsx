// The root of a page that shows a document (the document window and the widgets window): the
// page's engine, its replicas kept in step with the core, the state stores on them and the UI
// store; the screens render once the replicas hold the document.
import "../../foundation/crdt/pageEngine";

import { useCallback, useState, type ReactNode } from "react";
import { flushSync } from "react-dom";
import { Provider } from "react-redux";

import { WindowCrdtSync } from "../../foundation/crdt/CrdtSyncComponent";
import { showDoc, showUndoManager } from "../../foundation/crdt/replicas";
import { redoInOrder, undoCoordinator, undoInOrder } from "../../foundation/crdt/pageUndoCoordinator";
import { sortCuesByPosition } from "../cues/cueOrder";
import { computeWarnings } from "../warnings/computeWarnings";
import { createUiStore } from "../uiStore/uiStore";
import { attachStoresToReplicas } from "./pageStores";
import { ReplicasLoaded } from "./replicasLoaded";
import { ShowStartNotice, type LoadFailure } from "./ShowStartNotice";
import { showActions } from "./showActions";
import { editSelectionActions, performanceSelectionActions, standbyActions, timerRuntimeActions } from "./sessionActions";
import { networkDestinationActions, timerDefinitionActions, warningActions } from "./definitionActions";
import { userSettingsActions } from "./userSettingsActions";
import { ensureActiveUser, getSessionState, getShowState, showFileOfState } from "./stores";

attachStoresToReplicas();

// The page's named actions and state, for automation (the browser tests drive the real page
// through it, as a screen would).
Object.assign(globalThis, {
  wrenfoldState: {
    showActions,
    userSettingsActions,
    warningActions,
    timerDefinitionActions,
    networkDestinationActions,
    standbyActions,
    editSelectionActions,
    performanceSelectionActions,
    timerRuntimeActions,
    getShowState,
    getSessionState,
    showFile: () => showFileOfState(getShowState()),
    undo: () => showUndoManager()?.undo() ?? false,
    redo: () => showUndoManager()?.redo() ?? false,
    undoInOrder,
    redoInOrder,
    // Whether an edit made now would join the newest undo step (it is younger than the merge
    // interval).
    undoStepOpen: () => undoCoordinator.msUntilAppStepStandsAlone() > 0,
    showDoc,
    computeWarnings,
    sortCuesByPosition,
  },
});

// `early`: the children render at once, before the show-model module is loaded, and hold back
// what needs the document themselves (useReplicasLoaded); otherwise `loading` stands in for
// them until the replicas are loaded.
export function ShowWindowRoot({ children, loading, early = false }: { children: ReactNode; loading: ReactNode; early?: boolean }) {
  const [store] = useState(createUiStore);
  // The window's own UI state (open modal, arrow moves), for automation too.
  (globalThis as { wrenfoldState?: Record<string, unknown> }).wrenfoldState!.uiState = store.getState;
  const [initialized, setInitialized] = useState(false);
  // An early window renders the replicas' arrival at once (by then it only lifts its loading
  // text): rendered in a task of its own, it waited behind the script viewer's tasks, which come
  // by the hundred while the viewer opens the script.
  const setCrdtInitialized = useCallback((value: boolean) => (early && value ? flushSync(() => setInitialized(true)) : setInitialized(value)), [early]);
  const [loadFailure, setLoadFailure] = useState<LoadFailure | null>(null);
  return (
    <Provider store={store}>
      <WindowCrdtSync setCrdtInitialized={setCrdtInitialized} ensureActiveUser={ensureActiveUser} reportLoadFailure={setLoadFailure} />
      <ReplicasLoaded.Provider value={initialized}>{initialized || early ? children : loading}</ReplicasLoaded.Provider>
      {!initialized && <ShowStartNotice failure={loadFailure} loading={early} />}
    </Provider>
  );
}
