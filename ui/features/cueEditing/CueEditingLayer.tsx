// Edit-mode commands of the document window that work on the selection: the clipboard (copy,
// cut, paste), deleting, clearing the selection and renumbering; their messages show as snackbars.
//
// Ctrl+C and Ctrl+X put the edit selection's cues on the clipboard in every mode, except over a
// text selection: script text the person has selected (in the viewer or on the page) is copied
// as text, and Ctrl+X then cuts nothing (the script's text cannot be cut, and the cues are left
// alone); a text field keeps its own copy, cut and paste. Someone who has just marked words of
// the script and presses Ctrl+C asks for those words: putting cues selected earlier, perhaps out
// of sight, on the clipboard instead, or deleting them on Ctrl+X, would lose what was asked for.
import { Snackbar } from "@mui/material";
import { memo, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { appListen } from "../../foundation/appInvoke";
import { sortCuesByPosition } from "../cues/cueOrder";
import type { CueState } from "../cues/cueTypes";
import { categoryOf, type DocumentModel } from "../documentWindow/documentModel";
import { pdfjs } from "../documentWindow/viewer/pdfjsAdapter";
import { useViewer } from "../documentWindow/viewer/ViewerContext";
import { editSelectionActions } from "../show/sessionActions";
import { showActions } from "../show/showActions";
import { getShowState } from "../show/stores";
import { cuesToClipboardText, parseClipboardText, placePastedInScript, placePastedInTable, withNewIds } from "./clipboard";
import { RenumberDialog } from "./RenumberDialog";
import { addCuesToShow } from "./addToShow";
import { viewerPageGeometry } from "../tableView/tableAdd";
import type { PageGeometry } from "./positionNormalisation";
import { listenAll } from "./listenAll";
import { selectionAfterShiftStep } from "./clickSelection";
import { createDoubleTapDetector } from "./doubleTap";
import { qlabPasteCues } from "../qlabPaste/qlabLines";
import type { PasteView } from "../qlabPaste/qlabPlacement";
import { uiActions, uiOperations, useAppDispatch } from "../uiStore/uiStore";
import { PasteCategoryDialog } from "./PasteCategoryDialog";
import { isTypingTarget } from "../../foundation/textFields";

export interface CueEditingLayerProps {
  model: DocumentModel;
  /** The page point at the top of the visible part of the script, null while the viewer is not ready. */
  viewportTop(): { x: number; y: number; page: number } | null;
  /** The script's page sizes in points and the zoom, that pasted cues are fitted onto. */
  scriptPages(): PageGeometry & { zoom: number };
  tableShown: boolean;
  /** The viewer frame's document: its key and clipboard events count as the page's. */
  viewerDocument?: Document | null;
  /** Pasted text that is no cue list, for the other paste formats. */
  onOtherText?(text: string): void;
  /** Switches the viewer's annotation tools off (Escape ends annotating as it clears the selection). */
  endAnnotation?(): void;
}

// Selected script text is the user's to copy, not the cues. The viewer's nodes belong to its
// frame's realm, so they are known by their node type, not by `instanceof`.
const hasTextSelection = (target: EventTarget | null) => {
  const node = target as Node | null;
  const doc = node && typeof node.nodeType === "number" ? (node.ownerDocument ?? (node as Document)) : document;
  const selection = doc.getSelection?.();
  return !!selection && !selection.isCollapsed && selection.toString().length > 0;
};

// What is not an empty area for a double click: controls, popovers, menus, cues, destinations,
// table rows and editors.
const EMPTY_AREA_EXCLUDES =
  "button, input, textarea, select, a, [role=button], [role=menu], [role=dialog], [role=tooltip], .MuiPopover-root, .MuiPopper-root, [id^=CueBody], [id^=CueDestination], [id^=TableViewRow], [id^=EditContent], .CueDestinationFloatingControls, .CueHighlightHandle, .CueHighlightBox, .add-cue-button-drag-handle";

const MESSAGE_MS = 3000;

export function CueEditingLayer({ model, viewportTop, scriptPages, tableShown, viewerDocument, onOtherText, endAnnotation }: CueEditingLayerProps) {
  const latestModel = useRef(model);
  latestModel.current = model;
  // Messages wait their turn: a paste that misses two timers tells of both.
  const [messages, setMessages] = useState<readonly { id: number; text: string }[]>([]);
  const nextMessageId = useRef(0);
  const setMessage = useCallback((text: string) => setMessages((waiting) => [...waiting, { id: (nextMessageId.current += 1), text }]), []);
  const message = messages[0] ?? null;
  const dispatch = useAppDispatch();
  const editing = model.mode === "editMode";
  // Deleted cues leave both selections and their standby states, and the warnings are looked for
  // again.
  const deleteCues = useMemo(() => uiOperations((check) => dispatch(uiActions.checkWarnings(check))).deleteCuesAndCleanUp, [dispatch]);

  const selectedCues = useCallback((): CueState[] => {
    const ids = new Set(editSelectionActions.getSelectedCues());
    return getShowState().cues.filter((cue) => ids.has(cue.id));
  }, []);

  // Pasted cues join the show as any added cues do (fitted onto the script, other editors
  // closed, the warnings looked for), under new ids, selected; a failure and each timer this show
  // lacks are told, and neither stops the rest.
  const addPasted = useCallback(
    (cues: readonly CueState[], missingTimerNames: readonly string[], timerMessageEnd: string) => {
      const fresh = withNewIds(cues, getShowState().cues);
      try {
        const { zoom, ...pages } = scriptPages();
        addCuesToShow(fresh, { pages, zoom, openForEditing: false, selectNew: true, dispatch });
      } catch (error) {
        setMessage(`Couldn't paste cues: ${error instanceof Error ? error.message : String(error)}`);
      }
      for (const name of missingTimerNames) setMessage(`Couldn't find the timer ${name} in this document${timerMessageEnd}`);
    },
    [setMessage, scriptPages, dispatch],
  );

  const paste = useCallback(
    (text: string) => {
      const state = getShowState();
      const context = { cueCategories: state.cueCategories, timers: state.settings.timers, networkDestinations: state.settings.networkDestinations };
      const parsed = parseClipboardText(text, context);
      // Text that is no cue list is left for the other paste formats.
      if (parsed.kind === "notCueList") return onOtherText?.(text);
      if (parsed.kind === "invalid") return setMessage(`Couldn't paste cues: ${parsed.reason}`);
      const top = viewportTop();
      const placed = tableShown || !top ? placePastedInTable(parsed.cues) : placePastedInScript(parsed.cues, top, scriptPages().heights);
      // Cues of a category this show lacks wait for the user's choice of one.
      if (parsed.unmatchedCategories) {
        dispatch(uiActions.setFullscreenModal({ modal: "pasteCues", pasteCues: { cues: placed, missingTimerNames: parsed.missingTimerNames } }));
        return;
      }
      addPasted(placed, parsed.missingTimerNames, "");
    },
    [viewportTop, scriptPages, tableShown, onOtherText, setMessage, addPasted, dispatch],
  );

  useEffect(() => {
    const copy = (event: ClipboardEvent, cut: boolean) => {
      // Script text the user selected is copied as text, in every mode.
      if (isTypingTarget(event.target) || hasTextSelection(event.target)) return;
      const cues = selectedCues();
      if (!cues.length) return;
      const state = getShowState();
      event.clipboardData?.setData(
        "text/plain",
        cuesToClipboardText(cues, { cueCategories: state.cueCategories, timers: state.settings.timers, networkDestinations: state.settings.networkDestinations }),
      );
      event.preventDefault();
      // The viewer's text layer answers a copy with its own (empty) selection and stops the
      // event: heard first, in the capture phase, the cues are what is copied.
      event.stopImmediatePropagation();
      if (cut) deleteCues(cues.map((cue) => cue.id));
    };
    // Cut copies the edit selection in every mode, as copy does, and then deletes it.
    const onCopy = (event: ClipboardEvent) => copy(event, false);
    const onCut = (event: ClipboardEvent) => copy(event, true);
    const onPaste = (event: ClipboardEvent) => {
      if (!editing || isTypingTarget(event.target)) return;
      const text = event.clipboardData?.getData("text/plain");
      if (text) {
        event.preventDefault();
        paste(text);
      }
    };
    const onKey = (event: KeyboardEvent) => {
      if (!editing || isTypingTarget(event.target)) return;
      if (event.key === "Delete" || event.key === "Backspace") {
        const ids = editSelectionActions.getSelectedCues();
        if (ids.length) {
          event.preventDefault();
          deleteCues(ids);
        }
      } else if (event.key === "Escape") {
        editSelectionActions.setSelectedCues([]);
        endAnnotation?.();
      } else if (event.shiftKey && (event.key === "ArrowDown" || event.key === "ArrowUp")) {
        const visible = latestModel.current.cues.filter((cue) => categoryOf(latestModel.current, cue.cueCategory).visible).map((cue) => cue.id);
        const selection = editSelectionActions.getSelectedCues();
        const next = selectionAfterShiftStep(selection, visible, event.key === "ArrowDown" ? 1 : -1);
        if (next.length !== selection.length) {
          event.preventDefault();
          editSelectionActions.setSelectedCues(next);
        }
      }
    };
    // A double click, or a double tap, on an empty part of the script or the page clears the
    // selection.
    const onEmptyArea = (target: EventTarget | null) => typeof (target as Element | null)?.closest === "function" && !(target as Element).closest(EMPTY_AREA_EXCLUDES);
    const onDoubleClick = (event: MouseEvent) => {
      if (editing && onEmptyArea(event.target)) editSelectionActions.setSelectedCues([]);
    };
    const doubleTap = createDoubleTapDetector();
    const onTap = (event: PointerEvent) => {
      if (event.pointerType !== "touch" && event.pointerType !== "pen") return;
      const tap = { where: (event.target as Node | null)?.ownerDocument ?? null, x: event.clientX, y: event.clientY, time: event.timeStamp };
      if (doubleTap(tap) && editing && onEmptyArea(event.target)) editSelectionActions.setSelectedCues([]);
    };
    // Without a text selection the browser offers no copy or paste to a page unless a "before"
    // event is cancelled: cancelling it where cues would be copied or pasted enables the command.
    const onBeforeCopy = (event: Event) => {
      if (!isTypingTarget(event.target) && !hasTextSelection(event.target) && selectedCues().length) event.preventDefault();
    };
    const onBeforePaste = (event: Event) => {
      if (editing && !isTypingTarget(event.target)) event.preventDefault();
    };
    const targets = viewerDocument ? [document, viewerDocument] : [document];
    const stopClipboard = listenAll(targets, { copy: onCopy, cut: onCut }, true);
    const stopOthers = listenAll(targets, {
      paste: onPaste,
      keydown: onKey,
      beforecopy: onBeforeCopy,
      beforecut: onBeforeCopy,
      beforepaste: onBeforePaste,
      dblclick: onDoubleClick,
      pointerup: onTap,
    });
    return () => {
      stopClipboard();
      stopOthers();
    };
  }, [editing, paste, selectedCues, viewerDocument, setMessage, endAnnotation, deleteCues]);

  useEffect(() => {
    const stops: Promise<() => void>[] = [
      appListen("OpenRenumberCues", () => {
        const cues = sortCuesByPosition(selectedCues());
        if (!cues.length) return setMessage("No cues selected. Select the cues that you want to renumber first");
        dispatch(uiActions.setFullscreenModal({ modal: "renumberCues", renumberStartNumber: cues[0].cueNumber }));
      }),
      appListen<string>("OpenRenumberCuesInCategory", ({ payload }) => {
        const state = getShowState();
        const category = state.cueCategories.find((c) => c.id === payload);
        if (!category) return;
        const cues = sortCuesByPosition(state.cues.filter((cue) => cue.cueCategory === category.id));
        if (!cues.length) return setMessage(`No cues in category '${category.fullName}'. Add cues to the category first`);
        dispatch(uiActions.setFullscreenModal({ modal: "renumberCuesInCategory", renumberStartNumber: cues[0].cueNumber, renumberCategory: { id: category.id, name: category.fullName } }));
      }),
    ];
    return () => stops.forEach((stop) => void stop.then((f) => f()));
  }, [selectedCues, setMessage, dispatch]);

  return (
    <>
      <PasteCategoryDialog onPaste={(cues, missingTimerNames) => addPasted(cues, missingTimerNames, ".")} />
      <RenumberDialog />
      <Snackbar
        key={message?.id}
        open={message !== null}
        message={message?.text ?? ""}
        autoHideDuration={MESSAGE_MS}
        onClose={(_, reason) => reason !== "clickaway" && setMessages((waiting) => waiting.slice(1))}
      />
    </>
  );
}

/** The editing layer bound to the document window's viewer. Memoised: the window gives it a model
 * that a Go leaves alone, and its dialogs are not worth rendering again at every Go. */
export const ScriptCueEditing = memo(function ScriptCueEditing({ model, tableShown }: { model: DocumentModel; tableShown: boolean }) {
  const viewer = useViewer();
  const viewportTop = useCallback(() => {
    if (!viewer.ready) return null;
    const width = viewer.window?.innerWidth ?? 0;
    return pdfjs.getPDFCoordinatesFromIframeCoordinate(viewer, viewer.zoom, width / 2, pdfjs.toolbarHeight + pdfjs.pagePadding + 1);
  }, [viewer]);
  const scriptPages = useCallback(() => ({ ...viewerPageGeometry(viewer), zoom: viewer.zoom }), [viewer]);
  const dispatch = useAppDispatch();
  const onOtherText = useCallback(
    (text: string) => {
      const top = viewportTop();
      const view: PasteView = tableShown || !top
        ? { kind: "table", topPageHeight: scriptPages().heights[(top?.page ?? 1) - 1] || 792 }
        : { kind: "pdf", topPage: top.page, viewportTopY: top.y };
      const cues = qlabPasteCues(text, view);
      if (!cues.length) return;
      dispatch(uiActions.setQlabPasteCues(cues));
      dispatch(uiActions.setFullscreenModal({ modal: "importQlab" }));
    },
    [dispatch, viewportTop, scriptPages, tableShown],
  );
  const endAnnotation = useCallback(() => pdfjs.changeAnnotationEditorMode(viewer), [viewer]);
  return <CueEditingLayer model={model} viewportTop={viewportTop} scriptPages={scriptPages} tableShown={tableShown} viewerDocument={viewer.document} onOtherText={onOtherText} endAnnotation={endAnnotation} />;
});
