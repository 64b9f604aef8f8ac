// The viewer's own annotation tools are usable only in edit mode while the document takes no
// part in collaboration; otherwise they are hidden and switched off. Annotations are saved into
// the show's PDF, so a step made with them marks the document edited (at most every 250 ms).
import { useEffect, useState } from "react";
import { useStore } from "react-redux";
import { appInvoke } from "../../../foundation/appInvoke";
import { undoCoordinator } from "../../../foundation/crdt/pageUndoCoordinator";
import { attachAnnotationJournal, type AnnotationJournal } from "./annotationUndoJournal";
import { followAnnotationEditor } from "./annotationMode";
import type { UiStore } from "../../uiStore/uiStore";
import { useAppEvent } from "../../../foundation/useAppEvent";
import type { ShowViewMode } from "../documentModel";
import { pdfjs } from "./pdfjsAdapter";
import { useViewer } from "./ViewerContext";

export const COLLABORATION_ANNOTATION_STYLE_ID = "collaborationAnnotationStyle";
const DISABLED_CSS = `.annotationEditorLayer { pointer-events: none !important; }
#editorModeButtons, #editorModeSeparator, .editToolbar, .annotationCommentButton { display: none !important; }`;

export function useAnnotationGate(mode: ShowViewMode): void {
  const viewer = useViewer();
  const store = useStore() as UiStore;
  const [role, setRole] = useState<string>("none");
  useEffect(() => {
    void appInvoke<string>("get_collaboration_role_command", {}, { suppressFailureMessage: true }).then((r) => typeof r === "string" && setRole(r));
  }, []);
  useAppEvent<string>("CollaborationRoleChange", (e) => typeof e.payload === "string" && setRole(e.payload));
  const allowed = mode === "editMode" && role === "none";
  useEffect(() => {
    const doc = viewer.document;
    if (!doc) return;
    doc.body.classList.toggle("annotationsDisabled", !allowed);
    const present = doc.getElementById(COLLABORATION_ANNOTATION_STYLE_ID);
    if (allowed) present?.remove();
    else {
      if (!present) {
        const style = doc.createElement("style");
        style.id = COLLABORATION_ANNOTATION_STYLE_ID;
        style.textContent = DISABLED_CSS;
        doc.head.appendChild(style);
      }
      pdfjs.changeAnnotationEditorMode(viewer);
    }
  }, [viewer, allowed]);
  // The annotation editor's undo journal joins the window's undo order; its steps mark the
  // document edited through the coordinator.
  useEffect(() => {
    const app = viewer.window?.PDFViewerApplication;
    const bus = app?.eventBus;
    if (!app || !bus) return;
    const attach = (manager: unknown) => {
      if (manager && typeof manager === "object") attachAnnotationJournal(manager as AnnotationJournal, undoCoordinator);
    };
    attach(app.annotationEditorUIManager);
    const onManager = ({ uiManager }: { uiManager: unknown }) => attach(uiManager);
    bus.on("annotationeditoruimanager", onManager);
    return () => bus.off("annotationeditoruimanager", onManager);
  }, [viewer.window, viewer.ready]);
  // While a tool of the viewer is chosen the window is in annotation mode.
  useEffect(() => {
    const app = viewer.window?.PDFViewerApplication;
    const bus = app?.eventBus;
    if (!app || !bus) return;
    return followAnnotationEditor(
      {
        editorMode: () => app.pdfViewer.annotationEditorMode as unknown as number,
        onModeChange(listener) {
          const onMode = ({ mode }: { mode: number }) => listener(mode);
          bus.on("annotationeditormodechanged", onMode);
          return () => bus.off("annotationeditormodechanged", onMode);
        },
        switchOff: () => pdfjs.changeAnnotationEditorMode(viewer),
      },
      store,
    );
    // The viewer's application and its bus decide, not the context's other changes.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [viewer.window, viewer.ready, store]);
}
