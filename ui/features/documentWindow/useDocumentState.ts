// The show and session state the window draws, from the page's state stores (which follow the
// window's replicas: local edits, other windows and collaborators alike).
import { useMemo } from "react";
import { sortCuesByPosition } from "../cues/cueOrder";
import { useSessionSelector, useShowSelector } from "../show/hooks";
import { sessionUserKey, showUserKey } from "../show/stores";
import { documentModelFromState, type DocumentModel } from "./documentModel";

const whole = <T,>(state: T) => state;

export function useDocumentModel(): DocumentModel {
  const show = useShowSelector(whole);
  const session = useSessionSelector(whole);
  return useMemo(
    () =>
      documentModelFromState({
        show: show as unknown as Record<string, unknown>,
        session: session as unknown as Record<string, unknown>,
        user: showUserKey(show),
        sessionUser: sessionUserKey(),
        sortCues: (cues) => sortCuesByPosition([...cues]),
      }),
    [show, session],
  );
}
