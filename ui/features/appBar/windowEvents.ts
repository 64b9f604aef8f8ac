// The events the document window answers (from its native menu, the core, the widgets window
// and the OSC server), each to one command of the window. The menu's commands, the OSC UI
// behaviours and the save requests are heard only from the core: the bridge drops copies that
// another page emits.
import type { JsonValue } from "../../bridge/bridge";

export type SnackbarKind = "success" | "info" | "error";

export interface DocumentWindowCommands {
  save(asNewFile: boolean): void;
  savedAs(fileName: string, filePath: string): void;
  snackbar(kind: SnackbarKind, text: string): void;
  fileDeleted(path: string): void;
  toggleFileSummary(): void;
  toggleSettings(): void;
  openModal(modal: "printSettings" | "exportTable" | "merge"): void;
  customizeLayout(): void;
  toggleEditPerformance(): void;
  undo(): void;
  redo(): void;
  zoom(direction: 1 | -1): void;
  selectAll(): void;
  clearSelection(): void;
  openFind(): void;
  toggleGoToCue(): void;
  addCue(categoryId: string): void;
  externalPdfCommand(command: Record<string, JsonValue>): void;
  oscUiBehaviour(behaviour: Record<string, JsonValue>): void;
}

type Handler = (payload: JsonValue) => void;

const text = (payload: JsonValue) => (typeof payload === "string" ? payload : payload === null ? "" : JSON.stringify(payload));
const record = (payload: JsonValue): Record<string, JsonValue> | null =>
  payload !== null && typeof payload === "object" && !Array.isArray(payload) ? payload : null;

export function documentWindowEventHandlers(c: DocumentWindowCommands): Record<string, Handler> {
  return {
    SaveShowFile: () => c.save(false),
    SaveAsShowFile: () => c.save(true),
    SaveSuccess: (p) => {
      const r = record(p);
      c.savedAs(String(r?.fileName ?? ""), String(r?.filePath ?? ""));
    },
    SaveFailure: (p) => c.snackbar("error", "Error saving file! " + text(p)),
    OpenedFile: () => c.snackbar("success", "Opened File"),
    OpenFailure: (p) => c.snackbar("error", "Error opening file! " + text(p)),
    SuccessMessage: (p) => c.snackbar("success", text(p)),
    Message: (p) => c.snackbar("info", text(p)),
    DeletedFile: (p) => c.fileDeleted(text(p)),
    OpenAboutShowFile: () => c.toggleFileSummary(),
    OpenPreferences: () => c.toggleSettings(),
    ExportPdf: () => c.openModal("printSettings"),
    EditPerformanceLayout: () => c.customizeLayout(),
    ToggleEditPerformanceMode: () => c.toggleEditPerformance(),
    Undo: () => c.undo(),
    Redo: () => c.redo(),
    ZoomIn: () => c.zoom(1),
    ZoomOut: () => c.zoom(-1),
    SelectAll: () => c.selectAll(),
    ClearCueSelection: () => c.clearSelection(),
    OpenFind: () => c.openFind(),
    GotoCue: () => c.toggleGoToCue(),
    AddCue: (p) => {
      if (typeof p === "string") c.addCue(p);
    },
    ExternalPdfCommand: (p) => {
      const r = record(p);
      if (r) c.externalPdfCommand(r);
    },
    osc_ui_behavior: (p) => {
      const r = record(p);
      if (r) c.oscUiBehaviour(r);
    },
  };
}

type Listen = (event: string, handler: (payload: JsonValue) => void) => Promise<() => void>;

/** Hears every event of the table; the returned function stops them all. */
export function listenToWindowEvents(listen: Listen, handlers: Record<string, Handler>): () => void {
  const stops = Object.entries(handlers).map(([event, handle]) => listen(event, handle));
  return () => stops.forEach((stop) => void stop.then((f) => f()).catch(() => undefined));
}
