// "Choose Cue Category": pasted cues whose category this show lacks wait in the window's store
// until the user chooses the category they join ("Paste") or drops them ("Cancel").
import { useStore } from "react-redux";
import type { CueState } from "../cues/cueTypes";
import { useShowSelector } from "../show/hooks";
import { uiActions, useAppSelector, type UiStore } from "../uiStore/uiStore";
import { CategoryChoiceDialog } from "./CategoryChoiceDialog";

export const PASTE_CATEGORY_TEXT =
  "Couldn't find the cue category for one or more of your pasted cues. Please select a category for any unmatched cues. :";

/** `onPaste` gets the waiting cues, the unmatched ones in the chosen category, and the timers they miss. */
export function PasteCategoryDialog({ onPaste }: { onPaste(cues: CueState[], missingTimerNames: string[]): void }) {
  const store = useStore() as UiStore;
  const open = useAppSelector((state) => state.window.currentFullscreenModal === "pasteCues");
  const categories = useShowSelector((state) => state.cueCategories);
  const finish = () => store.dispatch(uiActions.setFullscreenModal({ modal: "none", pasteCues: {} }));
  const paste = (categoryId: string) => {
    const { pasteCues, pasteMissingTimerNames } = store.getState().window;
    const cues = (pasteCues as CueState[]).map((cue) => (cue.cueCategory === "" ? { ...cue, cueCategory: categoryId } : cue));
    finish();
    onPaste(cues, pasteMissingTimerNames);
  };
  return <CategoryChoiceDialog open={open} title="Choose Cue Category" text={PASTE_CATEGORY_TEXT} categories={categories} onPaste={paste} onCancel={finish} />;
}
