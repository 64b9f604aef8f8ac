// The show and session state the window draws, from the page's state stores (which follow the
// window's replicas: local edits, other windows and collaborators alike).
import { useCallback, useMemo, useRef } from "react";
import { useSessionSelector, useShowSelector } from "../show/hooks";
import { sessionUserKey, showUserKey } from "../show/stores";
import { documentModelFromState, sessionModel, zoomLevelOf, type DocumentModel } from "./documentModel";
import type { DisplayCategory } from "./showTypes";
import { useTypingPacedShow } from "./typingPace";

const whole = <T,>(state: T) => state;

const NO_SESSION = {};

export function useDocumentModel(): DocumentModel {
  const show = useTypingPacedShow();
  const session = useSessionSelector(whole);
  // The show's part (cues in the cue order the show's store keeps, categories) keeps its objects while only the session changes,
  // so that a Go re-renders only the cues whose state it changed.
  const user = showUserKey(show);
  const previous = useRef<DocumentModel | undefined>(undefined);
  const showPart = useMemo(
    () =>
      (previous.current = keepUnchangedParts(previous.current, documentModelFromState({
        show: show as unknown as Record<string, unknown>,
        session: NO_SESSION,
        user,
        sessionUser: undefined,
      }))),
    [show, user],
  );
  const sessionUser = sessionUserKey();
  return useMemo(
    () => ({ ...showPart, ...sessionModel(session as unknown as Record<string, unknown>, showPart.mode, sessionUser) }),
    [showPart, session, sessionUser],
  );
}

// The user's stored zoom alone, for what holds the viewer: a Go, which changes the session, does
// not render it again.
export function useStoredZoomLevel(): number {
  return useShowSelector(useCallback((show) => zoomLevelOf(show as unknown as Record<string, unknown>, showUserKey(show)), []));
}

// A notes keystroke changes one cue: the categories and the cue order stay the objects they were,
// so that the memoised cue bodies and rows of the other cues are left alone.
export function keepUnchangedParts(previous: DocumentModel | undefined, next: DocumentModel): DocumentModel {
  if (!previous) return next;
  const categories = new Map<string, DisplayCategory>();
  let sameCategories = previous.categories.size === next.categories.size;
  const previousIds = [...previous.categories.keys()];
  let index = 0;
  for (const [id, category] of next.categories) {
    const old = previous.categories.get(id);
    const kept = old && JSON.stringify(old) === JSON.stringify(category) ? old : category;
    if (kept !== old || previousIds[index] !== id) sameCategories = false;
    categories.set(id, kept);
    index += 1;
  }
  const sameItems = <T,>(a: readonly T[], b: readonly T[]) => a.length === b.length && a.every((x, i) => x === b[i]);
  return {
    ...next,
    categories: sameCategories ? previous.categories : categories,
    cues: sameItems(previous.cues, next.cues) ? previous.cues : next.cues,
    missingCategories: sameItems(previous.missingCategories, next.missingCategories) ? previous.missingCategories : next.missingCategories,
  };
}
