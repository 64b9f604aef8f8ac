// The document model as the stores hold it at this moment, for event handlers: a key, a click or
// a message acts on what the stores hold when it arrives, never on what the last render saw (a
// second Go before the next render must see the first one's result).
import { getSessionState, getShowState, sessionUserKey, showUserKey } from "../show/stores";
import { documentModelFromState, sessionModel, type DocumentModel } from "./documentModel";

type Json = Record<string, unknown>;
const NO_SESSION: Json = {};

// The show's part is derived again only when the show state or its user changed (a Go changes
// the session alone); the session's part is cheap.
let showPart: { show: unknown; user: string; model: DocumentModel } | null = null;

export function documentModelNow(): DocumentModel {
  const show = getShowState();
  const user = showUserKey(show);
  if (!showPart || showPart.show !== show || showPart.user !== user) {
    const model = documentModelFromState({
      show: show as unknown as Json,
      session: NO_SESSION,
      user,
    });
    showPart = { show, user, model };
  }
  const base = showPart.model;
  return { ...base, ...sessionModel(getSessionState() as unknown as Json, base.mode, sessionUserKey()) };
}
