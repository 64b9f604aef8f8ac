// The show and session state the window draws, from the page's state stores (which follow the
// window's replicas: local edits, other windows and collaborators alike).
import { useMemo } from "react";
import { sortCuesByPosition } from "../cues/cueOrder";
import { useSessionSelector, useShowSelector } from "../show/hooks";
import { sessionUserKey, showUserKey } from "../show/stores";
import { documentModelFromState, sessionModel, type DocumentModel } from "./documentModel";

const whole = <T,>(state: T) => state;

const NO_SESSION = {};

export function useDocumentModel(): DocumentModel {
  const show = useShowSelector(whole);
  const session = useSessionSelector(whole);
  // The show's part (sorted cues, categories) keeps its objects while only the session changes,
  // so that a Go re-renders only the cues whose state it changed.
  const user = showUserKey(show);
  const showPart = useMemo(
    () =>
      documentModelFromState({
        show: show as unknown as Record<string, unknown>,
        session: NO_SESSION,
        user,
        sessionUser: undefined,
        sortCues: (cues) => sortCuesByPosition([...cues]),
      }),
    [show, user],
  );
  const sessionUser = sessionUserKey();
  return useMemo(
    () => ({ ...showPart, ...sessionModel(session as unknown as Record<string, unknown>, showPart.mode, sessionUser) }),
    [showPart, session, sessionUser],
  );
}
