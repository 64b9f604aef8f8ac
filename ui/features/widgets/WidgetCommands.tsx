// What a widget's controls do depends on the window showing it: the document window runs them
// itself; the widgets window runs Go and Back itself and asks the document window for the rest.
import { createContext, useContext } from "react";
import type { JsonValue } from "../../bridge/bridge";
import { appEmitTo, currentWindowLabel } from "../../foundation/appInvoke";

export interface WidgetCommands {
  go(): void;
  back(): void;
  nextPage(): void;
  previousPage(): void;
  goToCue(cueId: string, openFlagNote: boolean): void;
}

/** The label of the same document's PDF window; null when this window is not a document's. */
export function documentPdfLabel(label: string): string | null {
  const match = /^Document:(\d+)-[A-Za-z]+$/.exec(label);
  return match ? `Document:${match[1]}-Pdf` : null;
}

export function sendExternalPdfCommand(payload: { [key: string]: JsonValue }): void {
  const target = documentPdfLabel(currentWindowLabel());
  if (target) void appEmitTo(target, "ExternalPdfCommand", payload);
}

const nothing = () => undefined;
const WidgetCommandsContext = createContext<WidgetCommands>({ go: nothing, back: nothing, nextPage: nothing, previousPage: nothing, goToCue: nothing });
export const WidgetCommandsProvider = WidgetCommandsContext.Provider;
export const useWidgetCommands = () => useContext(WidgetCommandsContext);
