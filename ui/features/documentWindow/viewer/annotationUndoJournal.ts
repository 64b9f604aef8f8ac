// The viewer's annotation editor keeps its own undo journal. Its steps are told to the page's
// undo coordinator, so that the window's undo takes back the newest step of either kind (a cue
// edit or an annotation) first, and an annotation step marks the document edited.
import type { UndoCoordinator } from "../../../foundation/crdt/undoCoordinator";

// What the annotation editor's manager offers (pdf.js's AnnotationEditorUIManager).
export interface AnnotationJournal {
  addCommands(params: { type?: number; overwriteIfSameType?: boolean }): void;
  undo(): void;
  redo(): void;
  cleanUndoStack(type: number): void;
}

type Coordinated = AnnotationJournal & { __wrenfoldUndoCoordinator?: UndoCoordinator };
type PatchedPrototype = AnnotationJournal & { __wrenfoldUndoJournalPatched?: boolean };

export const JOURNAL_PATCH_MARKER = "__wrenfoldUndoJournalPatched";

// Wraps the journal's methods once per prototype; each instance names the coordinator it tells.
function patchPrototype(proto: PatchedPrototype): void {
  if (proto.__wrenfoldUndoJournalPatched) return;
  const { addCommands, undo, redo, cleanUndoStack } = proto;
  proto.addCommands = function (this: Coordinated, params) {
    addCommands.call(this, params);
    this.__wrenfoldUndoCoordinator?.recordPdfUndoStep(params?.type ?? Number.NaN, params?.overwriteIfSameType === true);
  };
  const operation = (kind: "undo" | "redo", original: () => void) =>
    function (this: Coordinated) {
      const coordinator = this.__wrenfoldUndoCoordinator;
      coordinator?.beginPdfOperation();
      try {
        original.call(this);
      } finally {
        coordinator?.endPdfOperation(kind);
      }
    };
  proto.undo = operation("undo", undo);
  proto.redo = operation("redo", redo);
  proto.cleanUndoStack = function (this: Coordinated, type: number) {
    cleanUndoStack.call(this, type);
    this.__wrenfoldUndoCoordinator?.dropPdfUndoSteps(type);
  };
  Object.defineProperty(proto, JOURNAL_PATCH_MARKER, { value: true });
}

/** Hooks one annotation editor manager into the coordinator and makes it the PDF undo handler. */
export function attachAnnotationJournal(manager: AnnotationJournal, coordinator: UndoCoordinator): void {
  const proto = Object.getPrototypeOf(manager) as PatchedPrototype | null;
  if (!proto || typeof proto.addCommands !== "function" || typeof proto.undo !== "function") return;
  patchPrototype(proto);
  (manager as Coordinated).__wrenfoldUndoCoordinator = coordinator;
  coordinator.registerPdfUndoHandler(manager);
}
