// Orders the app's undo steps (the show replica's undo manager) against the PDF annotation
// editor's own steps, so that undo takes back the newest step of either kind first. Both kinds
// take numbers from one counter; app edits within a second merge into the step they extend.
// Script steps (a script replacement whose cues all stayed) are the coordinator's own.
export const APP_MERGE_MS = 1000;
// Beyond the merge interval, for the show undo manager's clock and ours to agree.
const MERGE_CLOCK_MARGIN_MS = 50;
export const DOCUMENT_EDITED_DELAY_MS = 250;

export interface PdfUndoHandler {
  undo(): void;
  redo(): void;
}

interface PdfStep {
  seq: number;
  type: number;
}
interface AppStep {
  seq: number;
  startTime: number;
}
interface ScriptStep {
  seq: number;
  effect: StepSideEffect;
}

export type UndoTarget = "pdf" | "app" | "script" | null;

// What else an app step changed outside the show document (the script PDF a replacement put in
// the viewer): taken back and done again with the step.
export interface StepSideEffect {
  undo(): void;
  redo(): void;
}

export function createUndoCoordinator(markDocumentEdited: () => void) {
  let seq = 0;
  let appUndo: AppStep[] = [];
  let appRedo: number[] = [];
  let lastPoppedApp = 0;
  let repush = false;
  let pdfUndo: PdfStep[] = [];
  let pdfRedo: PdfStep[] = [];
  let depth = 0;
  let busy = false;
  let handler: PdfUndoHandler | null = null;
  const listeners = new Set<() => void>();
  let editedTimer: ReturnType<typeof setTimeout> | undefined;
  const sideEffects = new Map<number, StepSideEffect>();
  let scriptUndo: ScriptStep[] = [];
  let scriptRedo: ScriptStep[] = [];
  // When the show undo manager last began a step (a new edit or a redone one).
  let lastAppPushAt: number | null = null;

  const notify = () => {
    for (const listener of [...listeners]) listener();
  };
  const scheduleDocumentEdited = () => {
    if (editedTimer !== undefined) return;
    editedTimer = setTimeout(() => {
      editedTimer = undefined;
      markDocumentEdited();
    }, DOCUMENT_EDITED_DELAY_MS);
  };
  const clearPdf = () => {
    pdfUndo = [];
    pdfRedo = [];
  };
  const runScript = (kind: "undo" | "redo") => {
    const [from, to] = kind === "undo" ? [scriptUndo, scriptRedo] : [scriptRedo, scriptUndo];
    const step = from.pop();
    if (!step) return;
    to.push(step);
    step.effect[kind]();
    notify();
  };
  const runPdf = (kind: "undo" | "redo") => {
    if (!handler) return;
    try {
      handler[kind]();
    } catch {
      handler = null;
      clearPdf();
      notify();
    }
  };

  return {
    subscribe(listener: () => void): () => void {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },

    // The show undo manager's hooks. Each returns the value stored with the pushed step.
    appStepPushed(onUndoStack: boolean): number {
      let value = lastPoppedApp;
      if (onUndoStack) lastAppPushAt = Date.now();
      if (!onUndoStack) {
        if (lastPoppedApp !== 0) appRedo.push(lastPoppedApp);
      } else if (repush) {
        appUndo.push({ seq: lastPoppedApp, startTime: 0 });
        repush = false;
      } else {
        appRedo = [];
        scriptRedo = [];
        const newest = appUndo[appUndo.length - 1];
        const now = Date.now();
        if (newest && now - newest.startTime < APP_MERGE_MS) {
          const merged = sideEffects.get(newest.seq);
          sideEffects.delete(newest.seq);
          newest.seq = ++seq;
          value = newest.seq;
          if (merged) sideEffects.set(value, merged);
        } else {
          value = ++seq;
          appUndo.push({ seq: value, startTime: now });
        }
      }
      notify();
      return value;
    },
    appStepPopped(fromUndoStack: boolean): void {
      if (fromUndoStack) {
        lastPoppedApp = appUndo.pop()?.seq ?? 0;
      } else {
        lastPoppedApp = appRedo.pop() ?? 0;
        repush = true;
      }
      const effect = sideEffects.get(lastPoppedApp);
      if (effect) {
        if (fromUndoStack) effect.undo();
        else effect.redo();
      }
      notify();
    },
    // The number of the newest app step on the undo list, or null.
    newestAppStep(): number | null {
      return appUndo.length > 0 ? appUndo[appUndo.length - 1].seq : null;
    },
    attachSideEffect(step: number, effect: StepSideEffect): void {
      sideEffects.set(step, effect);
    },
    // How long until an app edit begins a step of its own instead of joining the newest one.
    msUntilAppStepStandsAlone(): number {
      if (lastAppPushAt === null) return 0;
      return Math.max(0, lastAppPushAt + APP_MERGE_MS + MERGE_CLOCK_MARGIN_MS - Date.now());
    },
    // The newest app step takes in no later edit (the show undo manager's step is closed with it).
    closeAppStep(): void {
      const newest = appUndo[appUndo.length - 1];
      if (newest) newest.startTime = Number.NEGATIVE_INFINITY;
      lastAppPushAt = null;
    },
    // A step that changed nothing of the show document, only what its effect changes.
    recordScriptStep(effect: StepSideEffect): void {
      scriptUndo.push({ seq: ++seq, effect });
      scriptRedo = [];
      notify();
    },
    scriptUndo: () => runScript("undo"),
    scriptRedo: () => runScript("redo"),
    scriptCanUndo: () => scriptUndo.length > 0,
    scriptCanRedo: () => scriptRedo.length > 0,
    clearAppLists(): void {
      sideEffects.clear();
      scriptUndo = [];
      scriptRedo = [];
      lastAppPushAt = null;
      appUndo = [];
      appRedo = [];
      lastPoppedApp = 0;
      repush = false;
      notify();
    },

    recordPdfUndoStep(type: number, overwriteIfSameType: boolean): void {
      if (depth > 0) return;
      scheduleDocumentEdited();
      const next = ++seq;
      const newest = pdfUndo[pdfUndo.length - 1];
      if (overwriteIfSameType && newest && newest.type === type) newest.seq = next;
      else {
        pdfUndo.push({ seq: next, type });
        pdfRedo = [];
      }
      notify();
    },
    dropPdfUndoSteps(type: number): void {
      let removed = false;
      while (pdfUndo.length > 0 && pdfUndo[pdfUndo.length - 1].type === type) {
        pdfUndo.pop();
        removed = true;
      }
      if (removed) notify();
    },
    registerPdfUndoHandler(next: PdfUndoHandler | null): void {
      if (next === handler) return;
      handler = next;
      clearPdf();
      depth = 0;
      busy = false;
      notify();
    },
    pdfUndo: () => runPdf("undo"),
    pdfRedo: () => runPdf("redo"),
    beginPdfOperation(): void {
      depth += 1;
      busy = true;
    },
    endPdfOperation(kind: "undo" | "redo" | null): void {
      depth = Math.max(0, depth - 1);
      const from = kind === "undo" ? pdfUndo : kind === "redo" ? pdfRedo : null;
      const to = kind === "undo" ? pdfRedo : pdfUndo;
      const moved = from?.pop();
      if (moved) {
        to.push(moved);
        scheduleDocumentEdited();
      }
      if (depth === 0)
        setTimeout(() => {
          if (depth === 0) busy = false;
        }, 0);
      notify();
    },
    isPdfOperationBusy: () => busy,
    pdfCanUndo: () => pdfUndo.length > 0,
    pdfCanRedo: () => pdfRedo.length > 0,

    // Undo takes the step with the highest number; redo the one undone last, the lowest.
    nextUndoTarget(): UndoTarget {
      return pick([
        ["app", appUndo[appUndo.length - 1]?.seq],
        ["pdf", pdfUndo[pdfUndo.length - 1]?.seq],
        ["script", scriptUndo[scriptUndo.length - 1]?.seq],
      ], (a, b) => a > b);
    },
    nextRedoTarget(): UndoTarget {
      return pick([
        ["pdf", pdfRedo[pdfRedo.length - 1]?.seq],
        ["app", appRedo[appRedo.length - 1]],
        ["script", scriptRedo[scriptRedo.length - 1]?.seq],
      ], (a, b) => a < b);
    },
  };
}

function pick(tops: [UndoTarget, number | undefined][], before: (a: number, b: number) => boolean): UndoTarget {
  let best: UndoTarget = null;
  let bestSeq = 0;
  for (const [target, top] of tops)
    if (top !== undefined && (best === null || before(top, bestSeq))) {
      best = target;
      bestSeq = top;
    }
  return best;
}

export type UndoCoordinator = ReturnType<typeof createUndoCoordinator>;
