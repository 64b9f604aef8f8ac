// The document and widgets windows' own UI state: the open modal and its queue, popovers,
// the cue arrow that follows the pointer, dragging, and the PDF interaction mode.
import { createSlice, type PayloadAction } from "@reduxjs/toolkit";

export type FullscreenModal =
  | "none"
  | "settings"
  | "aboutShowFile"
  | "exportTable"
  | "importQlab"
  | "merge"
  | "pasteCues"
  | "pdfImport"
  | "printSettings"
  | "renumberCues"
  | "renumberCuesInCategory"
  | "resetShow";
export type PdfInteractionMode = "none" | "cueArrow" | "pdfAnnotation";

export interface WindowState {
  currentFullscreenModal: FullscreenModal;
  fullscreenModalBusy: boolean;
  pendingFullscreenModal: FullscreenModal | null;
  qlabPasteCues: unknown[];
  pasteCues: unknown[];
  pasteMissingTimerNames: string[];
  goToCuePopover: boolean;
  searchPopover: boolean;
  addCueColumnOpen: boolean;
  autofocusCue: string | null;
  cueArrowFollowingCursor: string | null;
  cueArrowHoveredCueId: string | null;
  flagPopoverTrigger: unknown;
  warningPopoverTrigger: unknown;
  appBarSwipeDismissToken: number;
  tempPageNumber: number | null;
  draggingCues: unknown[];
  draggingAddCue: unknown;
  pdfInteractionMode: PdfInteractionMode;
  tableDropInsertion: { position: unknown; cueId: string | null } | null;
  tableNewCueId: string | null;
  offsetMap: Record<string, unknown>;
  activeSettingsSection: string | null;
  renumberStartNumber: string;
  renumberCategory: { id: string; name: string } | null;
}

export const initialWindowState: WindowState = {
  currentFullscreenModal: "none",
  fullscreenModalBusy: false,
  pendingFullscreenModal: null,
  qlabPasteCues: [],
  pasteCues: [],
  pasteMissingTimerNames: [],
  goToCuePopover: false,
  searchPopover: false,
  addCueColumnOpen: false,
  autofocusCue: null,
  cueArrowFollowingCursor: null,
  cueArrowHoveredCueId: null,
  flagPopoverTrigger: null,
  warningPopoverTrigger: null,
  appBarSwipeDismissToken: 0,
  tempPageNumber: null,
  draggingCues: [],
  draggingAddCue: null,
  pdfInteractionMode: "none",
  tableDropInsertion: null,
  tableNewCueId: null,
  offsetMap: {},
  activeSettingsSection: null,
  renumberStartNumber: "1",
  renumberCategory: null,
};

const overlayOpen = (s: WindowState) => s.currentFullscreenModal !== "none" || s.goToCuePopover || s.searchPopover;
function clearArrow(s: WindowState) {
  s.cueArrowFollowingCursor = null;
  s.cueArrowHoveredCueId = null;
  s.tempPageNumber = null;
}
function resetInteraction(s: WindowState) {
  clearArrow(s);
  s.pdfInteractionMode = "none";
}
function openModal(s: WindowState, modal: FullscreenModal) {
  if (modal === "none" && s.fullscreenModalBusy) return;
  if (modal !== "none" && s.fullscreenModalBusy && s.currentFullscreenModal !== "none") {
    s.pendingFullscreenModal = modal;
    return;
  }
  const changed = modal !== s.currentFullscreenModal;
  s.currentFullscreenModal = modal;
  if (modal !== "none") {
    if (changed) s.pendingFullscreenModal = null;
    resetInteraction(s);
  }
}

export interface FullscreenModalRequest {
  modal: FullscreenModal;
  settingsSection?: string | null;
  pasteCues?: { cues?: unknown[]; missingTimerNames?: string[] };
  renumberStartNumber?: string;
  renumberCategory?: { id: string; name: string } | null;
}

const setter =
  <K extends keyof WindowState>(key: K) =>
  (s: WindowState, action: PayloadAction<WindowState[K]>) => {
    s[key] = action.payload as never;
  };

export const windowSlice = createSlice({
  name: "window",
  initialState: initialWindowState,
  reducers: {
    setFullscreenModal(s, { payload }: PayloadAction<FullscreenModalRequest>) {
      if (payload.modal === "settings") s.activeSettingsSection = payload.settingsSection ?? null;
      if (payload.pasteCues) {
        s.pasteCues = payload.pasteCues.cues ?? [];
        s.pasteMissingTimerNames = payload.pasteCues.missingTimerNames ?? [];
      }
      if (payload.renumberStartNumber !== undefined) s.renumberStartNumber = payload.renumberStartNumber;
      if (payload.renumberCategory !== undefined) s.renumberCategory = payload.renumberCategory;
      openModal(s, payload.modal);
      if (payload.modal === "none" && s.currentFullscreenModal === "none") s.activeSettingsSection = null;
    },
    forceCloseFullscreenModal(s) {
      const next = s.pendingFullscreenModal ?? "none";
      s.currentFullscreenModal = next;
      s.pendingFullscreenModal = null;
      s.fullscreenModalBusy = false;
      if (next !== "settings") s.activeSettingsSection = null;
      if (next !== "renumberCuesInCategory") s.renumberCategory = null;
      resetInteraction(s);
    },
    setFullscreenModalBusy(s, { payload }: PayloadAction<boolean>) {
      s.fullscreenModalBusy = payload;
      if (!payload && s.pendingFullscreenModal) {
        s.currentFullscreenModal = s.pendingFullscreenModal;
        s.pendingFullscreenModal = null;
        resetInteraction(s);
      }
    },
    clearPendingFullscreenModal(s) {
      s.pendingFullscreenModal = null;
    },
    setGoToCuePopover(s, { payload }: PayloadAction<boolean>) {
      s.goToCuePopover = payload;
      if (payload) {
        s.searchPopover = false;
        resetInteraction(s);
      }
    },
    setSearchPopover(s, { payload }: PayloadAction<boolean>) {
      s.searchPopover = payload;
      if (payload) {
        s.goToCuePopover = false;
        resetInteraction(s);
      }
    },
    startFollowingCursor(s, { payload }: PayloadAction<string>) {
      if (overlayOpen(s)) return;
      s.cueArrowFollowingCursor = payload;
      s.cueArrowHoveredCueId = null;
      s.tempPageNumber = null;
      s.pdfInteractionMode = "cueArrow";
    },
    stopFollowingCursor(s) {
      clearArrow(s);
      if (s.pdfInteractionMode === "cueArrow") s.pdfInteractionMode = "none";
    },
    setDraggingAddCue(s, { payload }: PayloadAction<unknown>) {
      s.draggingAddCue = payload;
      if (payload === null) {
        s.cueArrowHoveredCueId = null;
        s.tableDropInsertion = null;
      }
    },
    setTableDropInsertion(s, { payload }: PayloadAction<WindowState["tableDropInsertion"]>) {
      const current = s.tableDropInsertion;
      if (payload === null ? current !== null : !current || current.position !== payload.position || current.cueId !== payload.cueId) {
        s.tableDropInsertion = payload;
      }
    },
    setPdfAnnotationModeActive(s, { payload }: PayloadAction<boolean>) {
      if (payload) {
        clearArrow(s);
        s.pdfInteractionMode = overlayOpen(s) ? "none" : "pdfAnnotation";
      } else if (s.pdfInteractionMode === "pdfAnnotation") s.pdfInteractionMode = "none";
    },
    notifyAppBarSwipeStart(s) {
      s.appBarSwipeDismissToken += 1;
    },
    setQlabPasteCues: setter("qlabPasteCues"),
    setAddCueColumnOpen: setter("addCueColumnOpen"),
    setAutofocusCue: setter("autofocusCue"),
    setFlagPopoverTrigger: setter("flagPopoverTrigger"),
    setWarningPopoverTrigger: setter("warningPopoverTrigger"),
    setCueArrowHoveredCueId: setter("cueArrowHoveredCueId"),
    adjustTempPageNumber: setter("tempPageNumber"),
    setDraggingCues: setter("draggingCues"),
    setTableNewCueId: setter("tableNewCueId"),
    setOffsetMap: setter("offsetMap"),
  },
});
