// The performance layout over the script: fixed in performance mode (only the widgets' own
// controls take the pointer), movable in customize mode.
import type { DocumentModel } from "../documentWindow/documentModel";
import { useDocumentWidgetCommands, type PerformanceControls } from "./useDocumentWidgetCommands";
import { WidgetCommandsProvider } from "./WidgetCommands";
import { WidgetArea } from "./WidgetArea";

export function PerformanceWidgetLayer({ model, performance, linkedGroup }: { model: DocumentModel; performance: PerformanceControls; linkedGroup: (ids: readonly string[]) => string[] }) {
  const commands = useDocumentWidgetCommands(model, performance, linkedGroup);
  return (
    <WidgetCommandsProvider value={commands}>
      <WidgetArea layoutTarget="performance" editable={model.mode === "customizeViewMode"} passThrough />
    </WidgetCommandsProvider>
  );
}
