// The show and session state the window draws, read from the core's documents and read again
// after each update of this document (from any window or collaborator).
import { useEffect, useMemo, useState } from "react";
import { appInvoke, appListen, currentWindowLabel } from "../../foundation/appInvoke";
import { currentPlatform } from "../../foundation/platform";
import { documentNumberOfLabel } from "../../foundation/crdt/windowCrdtSync";
import { loadEffectiveUsername, subscribeUsername } from "../../foundation/state/usernameCache";
import { sortCuesByPosition } from "../cues/cueOrder";
import { documentModelFromState, type DocumentModel } from "./documentModel";

type Json = Record<string, unknown>;
const DEFAULT_USER = "__default__";
const REREAD_DELAY_MS = 30;

export function useDocumentState(): { model: DocumentModel | null; reload(): void } {
  const [show, setShow] = useState<Json | null>(null);
  const [session, setSession] = useState<Json | null>(null);
  const [user, setUser] = useState<string>(DEFAULT_USER);
  const [generation, setGeneration] = useState(0);
  useEffect(() => {
    void loadEffectiveUsername().then((name) => setUser(name ?? DEFAULT_USER));
    return subscribeUsername((name) => setUser(name ?? DEFAULT_USER));
  }, []);
  useEffect(() => {
    let active = true;
    // Outside the shell there is no core: an empty show.
    if (!currentPlatform().isInShell) {
      setShow({});
      setSession({});
      return;
    }
    const read = (docKind: "show" | "session", set: (value: Json) => void) =>
      appInvoke<Json>("get_crdt_root_state_command", { docKind }, { suppressFailureMessage: true }).then((value) => {
        if (active && value && typeof value === "object") set(value);
      });
    void read("show", setShow);
    void read("session", setSession);
    return () => {
      active = false;
    };
  }, [generation]);
  useEffect(() => {
    const number = documentNumberOfLabel(currentWindowLabel());
    if (number === null) return;
    let timer: ReturnType<typeof setTimeout> | null = null;
    let stop: (() => void) | null = null;
    let unmounted = false;
    void appListen(`crdt_update_${number}`, () => {
      if (timer) return;
      timer = setTimeout(() => {
        timer = null;
        setGeneration((g) => g + 1);
      }, REREAD_DELAY_MS);
    }).then((unlisten) => (unmounted ? unlisten() : (stop = unlisten)));
    return () => {
      unmounted = true;
      stop?.();
      if (timer) clearTimeout(timer);
    };
  }, []);
  const model = useMemo(() => (show ? documentModelFromState({ show, session: session ?? {}, user, sortCues: (cues) => sortCuesByPosition([...cues]) }) : null), [show, session, user]);
  return { model, reload: () => setGeneration((g) => g + 1) };
}
