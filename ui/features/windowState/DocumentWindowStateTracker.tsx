// Reports a document window's geometry to the core (and, in windows that hold the show, to the
// active user's settings) once the window has been still for 250 ms, so a long drag makes one
// report, not one per pixel; closing reports it once more as closed.
//
// The log windows report to the core alone, where a report stores the geometry in the active
// user's settings first: a log window holds no replica of the show and no state store to store it
// in, and keeping one for this alone would load the show into every log window. The core keeps
// their geometry and places them with it. A report of the same geometry as the last one is not
// sent again: it would only add a commit to the show.
import { useEffect } from "react";
import type { JsonValue } from "../../bridge/bridge";
import { appInvoke } from "../../foundation/appInvoke";
import { currentPlatform } from "../../foundation/platform";
import { startGate } from "../../foundation/pageStartGates";
import { ownWindow } from "../../foundation/titleBar/windowActions";
import type { DocumentWindowState } from "../show/stateTypes";

export type DocumentWindowType = "Pdf" | "Widgets" | "OscLog" | "OutgoingOscLog";

export const WINDOW_STATE_QUIET_MS = 250;

export interface DocumentWindowStateTrackerProps {
  windowType: DocumentWindowType;
  // The show's user-settings action, in the windows that hold the show's replicas (the log
  // windows hold none and report to the core alone).
  storeInShow?: (windowType: string, state: DocumentWindowState) => void;
}

async function readState(isOpen: boolean): Promise<DocumentWindowState> {
  const window = ownWindow();
  const [position, size, scale] = await Promise.all([window.outerPosition(), window.innerSize(), window.scaleFactor()]);
  const factor = scale > 0 ? scale : 1;
  return {
    x: Math.round(position.x / factor),
    y: Math.round(position.y / factor),
    width: Math.round(size.width / factor),
    height: Math.round(size.height / factor),
    isOpen,
  };
}

const sameState = (a: DocumentWindowState | null, b: DocumentWindowState) =>
  a !== null && a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height && a.isOpen === b.isOpen;

export function DocumentWindowStateTracker({ windowType, storeInShow }: DocumentWindowStateTrackerProps) {
  useEffect(() => {
    if (!currentPlatform().isInShell) return;
    let timer: ReturnType<typeof setTimeout> | null = null;
    let ended = false;
    let last: DocumentWindowState | null = null;
    const stops: Array<() => void> = [];

    const report = async (isOpen: boolean) => {
      let state: DocumentWindowState;
      try {
        state = await readState(isOpen);
      } catch {
        return;
      }
      // An unchanged geometry adds nothing to the show's history.
      if (sameState(last, state)) return;
      last = state;
      storeInShow?.(windowType, state);
      await appInvoke("set_document_window_state_command", { windowType, windowState: { ...state } as unknown as JsonValue });
    };
    const restart = () => {
      if (ended) return;
      if (timer !== null) clearTimeout(timer);
      timer = setTimeout(() => {
        timer = null;
        void report(true);
      }, WINDOW_STATE_QUIET_MS);
    };
    const closing = () => {
      if (timer !== null) clearTimeout(timer);
      timer = null;
      void report(false);
    };

    // The first report is work nobody waits for: it comes after what the window shows first.
    void startGate("backgroundWork").then(restart);
    const window = ownWindow();
    for (const [kind, handle] of [["moved", restart], ["resized", restart], ["close-requested", closing]] as const)
      window.onWindowEvent(kind, handle).then((stop) => (ended ? stop() : stops.push(stop)), () => undefined);
    return () => {
      ended = true;
      if (timer !== null) clearTimeout(timer);
      for (const stop of stops) stop();
    };
  }, [windowType, storeInShow]);
  return null;
}
