// The performance layout over the script: fixed in performance mode (only the widgets' own
// controls take the pointer), movable in customize mode.
import { memo } from "react";
import type { DocumentModel } from "../documentWindow/documentModel";
import { useDocumentWidgetCommands, type PerformanceControls } from "./useDocumentWidgetCommands";
import { WidgetCommandsProvider } from "./WidgetCommands";
import { WidgetArea } from "./WidgetArea";

// Memoised: the widgets read the session themselves, so a Go renders only those that show it.
export const PerformanceWidgetLayer = memo(function PerformanceWidgetLayer({ model, performance, linkedGroup }: { model: DocumentModel; performance: PerformanceControls; linkedGroup: (ids: readonly string[]) => string[] }) {
  const commands = useDocumentWidgetCommands(model, performance, linkedGroup);
  return (
    <WidgetCommandsProvider value={commands}>
      <WidgetArea layoutTarget="performance" editable={model.mode === "customizeViewMode"} passThrough />
    </WidgetCommandsProvider>
  );
});
