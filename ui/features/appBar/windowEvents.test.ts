// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { listen } from "../../bridge/bridge";
import { documentWindowEventHandlers, listenToWindowEvents, type DocumentWindowCommands } from "./windowEvents";

const LABEL = "Document:1-Pdf";

// Every command records what it was asked, so the table's routing is seen end to end.
function recordingCommands(heard: string[]): DocumentWindowCommands {
  return new Proxy({} as DocumentWindowCommands, {
    get: (_t, name) => (...args: unknown[]) => heard.push(`${String(name)}${args.length ? " " + JSON.stringify(args) : ""}`),
  });
}

async function windowWithTable() {
  const heard: string[] = [];
  const stop = listenToWindowEvents((event, handle) => listen(event, (e) => handle(e.payload), { target: LABEL }), documentWindowEventHandlers(recordingCommands(heard)));
  await Promise.resolve();
  const deliver = (event: string, payload: unknown, fromCore: boolean, target: string | null = LABEL) =>
    window.__wrenfoldBridge!.receive({ kind: "event", event, payload: payload as never, target, fromCore });
  return { heard, stop, deliver };
}

describe("the document window's events", () => {
  it.each([
    ["SaveShowFile", null, ["save [false]"]],
    ["SaveAsShowFile", null, ["save [true]"]],
    ["OpenPreferences", null, ["toggleSettings"]],
    ["OpenAboutShowFile", null, ["toggleFileSummary"]],
    ["ExportPdf", null, ['openModal ["printSettings"]']],
    ["EditPerformanceLayout", null, ["customizeLayout"]],
    ["ToggleEditPerformanceMode", null, ["toggleEditPerformance"]],
    ["Undo", null, ["undo"]],
    ["Redo", null, ["redo"]],
    ["ZoomIn", null, ["zoom [1]"]],
    ["ZoomOut", null, ["zoom [-1]"]],
    ["SelectAll", null, ["selectAll"]],
    ["ClearCueSelection", null, ["clearSelection"]],
    ["OpenFind", null, ["openFind"]],
    ["GotoCue", null, ["toggleGoToCue"]],
    ["AddCue", "cat-1", ['addCue ["cat-1"]']],
    ["AddCue", 7, []],
    ["osc_ui_behavior", { behavior: "go" }, ['oscUiBehaviour [{"behavior":"go"}]']],
    ["osc_ui_behavior", "go", []],
    ["SaveSuccess", { fileName: "Show.wfx", filePath: "/shows/Show.wfx" }, ['savedAs ["Show.wfx","/shows/Show.wfx"]']],
    ["SaveFailure", "disk full", ['snackbar ["error","Error saving file! disk full"]']],
    ["OpenedFile", null, ['snackbar ["success","Opened File"]']],
    ["OpenFailure", "bad file", ['snackbar ["error","Error opening file! bad file"]']],
    ["Message", "Hello", ['snackbar ["info","Hello"]']],
    ["DeletedFile", "/shows/Show.wfx", ['fileDeleted ["/shows/Show.wfx"]']],
  ])("%s from the core runs its command", async (event, payload, expected) => {
    const { heard, stop, deliver } = await windowWithTable();
    deliver(event, payload, true);
    // Addressed to another window, nothing runs.
    deliver(event, payload, true, "Document:2-Pdf");
    expect(heard).toEqual(expected);
    stop();
  });

  it.each(["SaveShowFile", "SaveAsShowFile", "OpenPreferences", "Undo", "ZoomIn", "SelectAll", "GotoCue", "OpenFind", "AddCue", "ExportPdf", "osc_ui_behavior", "ToggleEditPerformanceMode"])(
    "%s from another page (or unmarked) is refused",
    async (event) => {
      const { heard, stop, deliver } = await windowWithTable();
      deliver(event, event === "osc_ui_behavior" ? { behavior: "save" } : "x", false);
      window.__wrenfoldBridge!.receive({ kind: "event", event, payload: "x", target: LABEL });
      expect(heard).toEqual([]);
      stop();
    },
  );

  it("takes the widgets window's commands and a page's messages from pages", async () => {
    const { heard, stop, deliver } = await windowWithTable();
    deliver("ExternalPdfCommand", { command: "nextPage" }, false);
    deliver("SaveFailure", "the script could not be read", false);
    expect(heard).toEqual(['externalPdfCommand [{"command":"nextPage"}]', 'snackbar ["error","Error saving file! the script could not be read"]']);
    stop();
    await new Promise((r) => setTimeout(r, 0));
    deliver("ExternalPdfCommand", { command: "nextPage" }, false);
    expect(heard.length).toBe(2);
  });
});
