import { useAppEvent } from "./useAppEvent";
import { currentWindowLabel } from "./appInvoke";

// Files dragged from the desktop over this window, as the shell reports them: the page never
// sees a file's path in a DOM drop, so the shell takes such drags itself and tells the window.
export interface FileDragPayload {
  paths: string[];
  position: { x: number; y: number };
}

export interface FileDragHandlers {
  // A file drag entered or moved over the window (true) or left it (false).
  onActive(active: boolean): void;
  onDrop(paths: string[]): void;
}

const PREFIX = "wrenfold://window/drag-";

// Hears the window's file drags while mounted; the handlers are the latest render's.
export function useFileDrag(handlers: FileDragHandlers): void {
  const target = { target: { kind: "Window" as const, label: currentWindowLabel() } };
  useAppEvent(`${PREFIX}enter`, () => handlers.onActive(true), target);
  useAppEvent(`${PREFIX}over`, () => handlers.onActive(true), target);
  useAppEvent(`${PREFIX}leave`, () => handlers.onActive(false), target);
  useAppEvent<FileDragPayload>(`${PREFIX}drop`, (e) => {
    handlers.onActive(false);
    handlers.onDrop(e.payload?.paths ?? []);
  }, target);
}

const carriesFiles = (event: DragEvent) => Array.from(event.dataTransfer?.types ?? []).includes("Files");

// A file dropped on the page outside the shell (a browser, or a drop the shell let through) must
// not replace the page with the file, which is what browsers do with an unhandled file drop.
export function keepFileDropsOnPage(target: Window = window): void {
  const refuse = (event: DragEvent) => {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    if (event.dataTransfer && event.type === "dragover") event.dataTransfer.dropEffect = "none";
  };
  target.addEventListener("dragover", refuse);
  target.addEventListener("drop", refuse);
}
