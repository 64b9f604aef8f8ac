// A cue body in edit mode: collapsed, its texts with a selection checkbox and a drag handle;
// expanded, the cue's editor in a row (arrow button, category, number, selection, notes,
// extensions, drag handle). A press outside or Escape collapses it.
import { DRAG_HANDLE_ATTRIBUTE, toggleFromCheckbox } from "../CueEditHandles";
import { Box, Checkbox, IconButton, MenuItem, Select, Tooltip } from "@mui/material";
import NorthEastIcon from "@mui/icons-material/NorthEast";
import { useCallback, useEffect, useLayoutEffect, useRef, type KeyboardEvent as ReactKeyboardEvent, type MouseEvent, type ReactNode } from "react";
import type { CueState, VisibleCueCategory } from "../../cues/cueTypes";
import { useSessionSelector, useShowSelector } from "../../show/hooks";
import { shallowListEqual, showSelectors } from "../../show/selectors";
import { editSelectionActions } from "../../show/sessionActions";
import { showActions } from "../../show/showActions";
import { useStore } from "react-redux";
import { currentWarningsCheck, uiActions, useAppDispatch, useAppSelector, type UiStore } from "../../uiStore/uiStore";
import { AddExtensionButton, ExtensionControls, inHiddenFrame } from "../extensions/ExtensionControls";
import { useAnimatedSize } from "./animatedSize";
import { changeCueCategory } from "../categoryChange";
import { expandedCues, useExpandedField, type EditorField } from "./expandedRegistry";
import { usePopupContainer } from "./FrameStyles";
import { PlainIcon } from "../plainControls/plainIcons";
import { keepShownSideways } from "./revealSideways";
import { keepKeysTypedBefore } from "./lateKeys";
import { OWN_LATE_KEYS_ATTRIBUTE } from "../../../foundation/lateKeys";
import { CueTextField, lateKeyTarget } from "./CueTextField";

const POPUP_SELECTOR = ".MuiPopover-root, .MuiMenu-root, .MuiPopper-root, .MuiModal-root";

export function useCueCategories() {
  return useShowSelector(useCallback((state) => showSelectors.cueCategories(state), []));
}

/** The selection checkbox rule of edit mode: toggle, or with Shift add the range in cue order. */
export const toggleCueSelection = toggleFromCheckbox;

export function CategorySelector({ cue, categories, selection }: { cue: CueState; categories: readonly VisibleCueCategory[]; selection: readonly string[] }) {
  const container = usePopupContainer();
  return (
    <Select
      size="small"
      variant="standard"
      disableUnderline
      value={categories.some((c) => c.id === cue.cueCategory) ? cue.cueCategory : ""}
      onChange={(event) => changeCueCategory(cue.id, String(event.target.value), selection)}
      inputProps={{ "aria-label": "Cue category" }}
      MenuProps={{ container }}
      sx={{ minWidth: 56, fontWeight: 600 }}
    >
      {categories.map((category) => (
        <MenuItem key={category.id} value={category.id}>
          {category.shortHand}
        </MenuItem>
      ))}
    </Select>
  );
}

// Bodies come by the dozen: their handle and the collapsed body's checkbox are plain elements
// drawn as MUI's small icon and checkbox are (the plain controls' sheet, in the frame).
function DragHandle({ cue, width }: { cue: CueState; width: number }) {
  return (
    <span className="cue-drag-handle wf-drag-handle" {...{ [DRAG_HANDLE_ATTRIBUTE]: cue.id }} role="button" aria-label={`Move cue ${cue.cueNumber}`} data-cue-id={cue.id} style={{ minWidth: width }}>
      <PlainIcon name="dragIndicator" />
    </span>
  );
}

function BodyCheckbox({ cue, checked }: { cue: CueState; checked: boolean }) {
  return (
    <span className="wf-body-check">
      <input
        type="checkbox"
        aria-label={`Select cue ${cue.cueNumber}`}
        checked={checked}
        onChange={() => undefined}
        onClick={(e) => {
          e.stopPropagation();
          toggleCueSelection(cue.id, e.shiftKey);
        }}
      />
      <PlainIcon name={checked ? "checkBox" : "checkBoxBlank"} />
    </span>
  );
}

interface EditorProps {
  cue: CueState;
  category: VisibleCueCategory | undefined;
  field: EditorField;
  selection: readonly string[];
  annotating: boolean;
}

function Editor({ cue, category, field, selection, annotating }: EditorProps) {
  const dispatch = useAppDispatch();
  const container = usePopupContainer();
  const categories = useCueCategories();
  const root = useRef<HTMLDivElement>(null);
  const { contentRef, frameStyle } = useAnimatedSize<HTMLDivElement>();
  const number = useRef<HTMLInputElement>(null);
  const notes = useRef<HTMLInputElement>(null);
  const popovers = useRef(0);
  const collapse = useCallback(() => expandedCues.collapse(cue.id), [cue.id]);
  const recheck = () => dispatch(uiActions.checkWarnings(currentWarningsCheck()));
  // The button's click toggles the move of this cue's arrow end, as the store has it now.
  const store = useStore() as UiStore;
  const toggleArrowMove = () => {
    const following = store.getState().window.cueArrowFollowingCursor === cue.id;
    dispatch(following ? uiActions.stopFollowingCursor() : uiActions.startFollowingCursor(cue.id));
  };

  useEffect(() => {
    const content = contentRef.current;
    const view = content?.ownerDocument.getElementById("viewerContainer");
    return content && view && root.current ? keepShownSideways(view, content, root.current) : undefined;
  }, [contentRef]);

  useEffect(() => {
    const target = field === "number" ? number.current : (notes.current ?? number.current);
    target?.focus();
  }, [field]);

  // A press outside first blurs the focused field; with a popover open it only closes that.
  useEffect(() => {
    const docs = new Set([root.current?.ownerDocument ?? document, document]);
    const press = (event: PointerEvent) => {
      const target = event.target as Element | null;
      if (!target || root.current?.contains(target) || target.closest?.(POPUP_SELECTOR)) return;
      (root.current?.ownerDocument.activeElement as HTMLElement | null)?.blur?.();
      if (popovers.current > 0) return;
      collapse();
    };
    const key = (event: KeyboardEvent) => {
      if (event.key === "Escape") collapse();
    };
    docs.forEach((doc) => {
      doc.addEventListener("pointerdown", press, true);
      doc.addEventListener("keydown", key);
    });
    return () =>
      docs.forEach((doc) => {
        doc.removeEventListener("pointerdown", press, true);
        doc.removeEventListener("keydown", key);
      });
  }, [collapse]);

  // A press anywhere but in the focused field: the keys typed in it before the press stay its own.
  // Heard on the windows, before any handler of their documents can take the focus away.
  useEffect(() => {
    const windows = new Set([root.current?.ownerDocument.defaultView ?? window, window]);
    const press = (event: PointerEvent) => {
      const focused = root.current?.ownerDocument.activeElement as HTMLElement | null;
      const field = focused === notes.current ? "cueNotes" : focused === number.current ? "cueNumber" : null;
      if (focused && field && event.target !== focused) keepKeysTypedBefore(event, focused, lateKeyTarget(cue.id, field));
    };
    windows.forEach((w) => w.addEventListener("pointerdown", press, true));
    return () => windows.forEach((w) => w.removeEventListener("pointerdown", press, true));
  }, [cue.id]);

  const arrowsOff = !!category && category.settings.arrowsHidden && category.settings.hidePageLabel;
  const arrowTip = arrowsOff ? "Arrows / Labels disabled" : annotating ? "Unavailable while annotating" : "Page Position";
  const enterLeaves = (event: ReactKeyboardEvent) => {
    if (event.key === "Enter" && !event.shiftKey && !event.ctrlKey && !event.altKey && !event.metaKey && !event.nativeEvent.isComposing) {
      event.preventDefault();
      (event.target as HTMLElement).blur();
      collapse();
    }
  };
  return (
    // A key let go in the editor goes no further than the editor: the viewer's text layers
    // listen for every key let go in their document and rebuild each page's selection end,
    // which made every key typed into a field lay out all the script's rendered pages again.
    <Box ref={root} id={`EditContent${cue.id}`} {...{ [OWN_LATE_KEYS_ATTRIBUTE]: "" }} onMouseDown={(e) => e.stopPropagation()} onKeyUp={(e) => e.stopPropagation()} sx={{ position: "relative", zIndex: 1000 }} style={frameStyle}>
      <Box ref={contentRef} sx={{ display: "flex", alignItems: "center", gap: "4px", width: "max-content" }}>
        <Tooltip title={arrowTip} slotProps={{ popper: { container } }}>
          <span>
            <IconButton id="ArrowButton" className="ArrowButton" size="small" aria-label="Page Position" disabled={arrowsOff || annotating} onClick={toggleArrowMove} sx={{ color: "inherit" }}>
              <NorthEastIcon fontSize="small" />
            </IconButton>
          </span>
        </Tooltip>
        <CategorySelector cue={cue} categories={categories} selection={selection} />
        <CueTextField cueId={cue.id} field="cueNumber" inputRef={number} onKeyDown={enterLeaves} onBlur={recheck} label="Cue number" id={`CueNumberField${cue.id}`} width={75} />
        <Checkbox size="small" checked={selection.includes(cue.id)} onClick={(e) => toggleCueSelection(cue.id, e.shiftKey)} slotProps={{ input: { "aria-label": `Select cue ${cue.cueNumber}` } }} sx={{ color: "inherit" }} />
        {!category?.settings.notesHidden && (
          <CueTextField cueId={cue.id} field="cueNotes" inputRef={notes} onKeyDown={enterLeaves} placeholder="Notes" label="Cue notes" id={`CueNotesField${cue.id}`} width={140} />
        )}
        <Box sx={{ bgcolor: "rgba(255,255,255,0.85)", borderRadius: 1, color: "#000", display: "flex", alignItems: "center" }}>
          <ExtensionControls cue={cue} onPopoverChange={(open) => (popovers.current = Math.max(0, popovers.current + (open ? 1 : -1)))} />
          <AddExtensionButton cue={cue} />
        </Box>
        <DragHandle cue={cue} width={44} />
      </Box>
    </Box>
  );
}

export interface CueBodyContentProps {
  cue: CueState;
  category: VisibleCueCategory | undefined;
  /** The collapsed body's title and notes. */
  title: ReactNode;
  notes: ReactNode;
}

/** The content of a cue body in edit mode. */
export function CueBodyContent({ cue, category, title, notes }: CueBodyContentProps) {
  const dispatch = useAppDispatch();
  const field = useExpandedField(cue.id);
  const selection = useSelectionList();
  const autofocus = useAppSelector((state) => state.window.autofocusCue);
  const annotating = useAppSelector((state) => state.window.pdfInteractionMode === "pdfAnnotation");
  useLayoutEffect(() => {
    if (autofocus !== cue.id) return;
    expandedCues.expand(cue.id, "notes");
    dispatch(uiActions.setAutofocusCue(null));
  }, [autofocus, cue.id, dispatch]);
  // A flag note asked for from elsewhere (the flagged cues list) opens on the flag of the
  // expanded editor, which takes the request; a collapsed cue shows no flag, so it opens.
  const flagAsked = useAppSelector((state) => state.window.flagPopoverTrigger === cue.id);
  const flagged = cue.cueExtensions.some((extension) => extension.flag?.flagged);
  const body = useRef<HTMLSpanElement>(null);
  useLayoutEffect(() => {
    if (!flagAsked || !flagged || field || !body.current || inHiddenFrame(body.current)) return;
    expandedCues.collapseAll();
    expandedCues.expand(cue.id, "notes");
  }, [flagAsked, flagged, field, cue.id]);
  if (field) return <Editor cue={cue} category={category} field={field} selection={selection} annotating={annotating} />;
  const open = (which: EditorField) => (event: MouseEvent) => {
    event.stopPropagation();
    expandedCues.collapseAll();
    expandedCues.expand(cue.id, which);
  };
  return (
    <span ref={body} style={{ display: "inline-flex", alignItems: "center" }} onClick={open("notes")}>
      <span onClick={open("number")} data-cue-field="number">
        {title}
      </span>
      {notes && (
        <span onClick={open("notes")} data-cue-field="notes">
          {notes}
        </span>
      )}
      <BodyCheckbox cue={cue} checked={selection.includes(cue.id)} />
      <DragHandle cue={cue} width={32} />
    </span>
  );
}

function useSelectionList(): readonly string[] {
  return useSessionSelector(
    useCallback(() => editSelectionActions.getSelectedCues(), []),
    shallowListEqual,
  );
}
