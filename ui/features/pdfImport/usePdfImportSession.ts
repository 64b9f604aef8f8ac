// The PDF import's session and what it hears: the menu's events, the job's progress and files
// dropped on the window. A window hears these from its start; the dialog that shows the session
// (PdfImportDialogView) is drawn only once it opens, so the document window loads it later.
import { useEffect, useMemo, useRef, useSyncExternalStore } from "react";
import { appInvoke, currentWindowLabel } from "../../foundation/appInvoke";
import { useAppEvent } from "../../foundation/useAppEvent";
import { useFileDrag } from "../../foundation/fileDrag";
import { LocalModalHost } from "./localModalHost";
import type { MigrationStage, OptimizeProgress, PdfImportState } from "./pdfImportModel";
import { PdfImportSession, type Invoke, type ModalHost, type ReplaceDocument } from "./pdfImportSession";

export interface PdfImportDialogProps {
  newDocument?: boolean;
  // The page's modal field; the welcome page, which has no document store, gets its own.
  modal?: ModalHost & { subscribe?: (listener: () => void) => () => void };
  // Replace mode: the open document's viewer and show actions.
  document?: ReplaceDocument;
  invoke?: Invoke;
  // Hands the dialog's session to a host that drives it from outside (another modal asked for).
  onSession?(session: PdfImportSession): void;
}

export interface PdfImportSessionView {
  session: PdfImportSession;
  state: PdfImportState;
  // Whether the page's modal field holds the import.
  open: boolean;
}

export function usePdfImportSession({ newDocument = false, modal, document, invoke = appInvoke, onSession }: PdfImportDialogProps): PdfImportSessionView {
  const host = useMemo(() => modal ?? new LocalModalHost(), [modal]);
  const session = useMemo(
    () => new PdfImportSession({ invoke, modal: host, newJobId: () => crypto.randomUUID(), now: () => Date.now(), document: newDocument ? undefined : document }),
    [invoke, host, document, newDocument],
  );
  useEffect(() => onSession?.(session), [onSession, session]);
  const state = useSyncExternalStore(session.subscribe, session.snapshot);
  const hostSubscribe = useMemo(() => host.subscribe ?? (() => () => undefined), [host]);
  const open = useSyncExternalStore(hostSubscribe, () => host.isOpen());
  const label = currentWindowLabel();

  useAppEvent<{ newDocumentDirectory?: string; path?: string } | null>("OpenPdfImport", (e) => void session.openFromEvent(e.payload ?? null), { target: { kind: "Window", label } });
  useAppEvent<{ stage: MigrationStage; progress: number }>("PdfMigrationProgress", (e) => session.onMigrationProgress(e.payload), { target: { kind: "Window", label } });
  useAppEvent<OptimizeProgress>("PdfOptimizationProgress", (e) => session.onOptimizationProgress(e.payload), { target: { kind: "Window", label } });

  useFileDrag({ onActive: (active) => session.onFileDrag(active), onDrop: (paths) => void session.onFileDrop(paths) });

  const tookPending = useRef(false);
  useEffect(() => {
    if (!newDocument || tookPending.current) return;
    tookPending.current = true;
    void session.takePendingPath();
  }, [newDocument, session]);
  useEffect(() => {
    if (open) session.scanCurrentPdf();
  }, [open, session]);
  return { session, state, open };
}
