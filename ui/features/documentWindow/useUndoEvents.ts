// The "Undo" and "Redo" events of the document window (the native menus' items and their
// keys): the newest step of the show or of the PDF annotations, as the coordinator orders them.
import { useEffect } from "react";
import { appListen } from "../../foundation/appInvoke";
import { undoCoordinator } from "../../foundation/crdt/pageUndoCoordinator";
import { showUndoManager } from "../../foundation/crdt/replicas";

export function undoNewest(): void {
  const target = undoCoordinator.nextUndoTarget();
  if (target === "pdf") undoCoordinator.pdfUndo();
  else if (target === "app") showUndoManager()?.undo();
}

export function redoNewest(): void {
  const target = undoCoordinator.nextRedoTarget();
  if (target === "pdf") undoCoordinator.pdfRedo();
  else if (target === "app") showUndoManager()?.redo();
}

export function useUndoEvents(): void {
  useEffect(() => {
    const stops = [appListen("Undo", undoNewest), appListen("Redo", redoNewest)];
    return () => stops.forEach((stop) => void stop.then((f) => f()));
  }, []);
}
