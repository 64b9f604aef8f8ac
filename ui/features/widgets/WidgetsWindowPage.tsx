// The widgets window: a document's free-standing widget area with its own layout.
//
// In performance mode it forwards b and B to the document window besides Space, the arrows,
// Escape and f, c, x and g: where the widgets window's own list of forwarded keys leaves b out,
// performance mode's key table is followed, which makes b Back (as Shift+Space is), and so does
// the manual; a b kept here would be a key that runs Back in one window and not the other.
import { Box } from "@mui/material";
import { useEffect, useMemo, useRef, type ReactNode } from "react";
import { useBlockContextMenu, useWindowTitle } from "../../foundation/pageHooks";
import { currentPlatform } from "../../foundation/platform";
import { SeamlessTitleBar } from "../../foundation/titleBar/SeamlessTitleBar";
import { createGoActions, goStateNow, runGo, backInThisWindow } from "../documentWindow/performance/goActions";
import { useShowSelector, useShowViewMode } from "../show/hooks";
import { AddWidgetMenu } from "./AddWidgetMenu";
import { sendExternalPdfCommand, WidgetCommandsProvider, type WidgetCommands } from "./WidgetCommands";
import { WidgetArea } from "./WidgetArea";
import { isTypingTarget } from "../../foundation/textFields";

const FORWARDED_KEYS = new Set([" ", "ArrowDown", "ArrowUp", "ArrowRight", "ArrowLeft", "Escape", "b", "B", "f", "F", "c", "C", "x", "X", "g", "G"]);

// In performance mode the show's keys belong to the document window: a first press is sent
// there, and no press (repeats included) reaches anything here.
function usePerformanceKeyForwarder(performing: boolean) {
  useEffect(() => {
    if (!performing) return;
    const onKey = (event: KeyboardEvent) => {
      if (!FORWARDED_KEYS.has(event.key) || isTypingTarget(document.activeElement)) return;
      event.preventDefault();
      event.stopImmediatePropagation();
      if (event.repeat) return;
      const { key, shiftKey, altKey, ctrlKey, metaKey } = event;
      sendExternalPdfCommand({ command: "performanceModeKeydown", key, shiftKey, altKey, ctrlKey, metaKey });
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [performing]);
}

const windowSx = { height: "100vh", display: "flex", flexDirection: "column", bgcolor: "background.default", color: "text.primary", overflow: "hidden" } as const;

// The seamless title bar where the platform has one, else a plain bar for the menu alone.
function WidgetsTitleBar({ title, menu }: { title: string; menu?: ReactNode }) {
  if (currentPlatform().usesSeamlessTitleBar) return <SeamlessTitleBar title={title} height={40} backgroundColor="additionalLayers.layer1" startAction={menu} />;
  return menu ? <Box sx={{ height: 44, minHeight: 44, px: 1, display: "flex", alignItems: "center" }}>{menu}</Box> : null;
}

// While the window loads: its title bar (it can be moved and closed meanwhile) over `inside`.
export function WidgetsWindowLoading({ children }: { children: ReactNode }) {
  const title = useWindowTitle("Widgets");
  return (
    <Box sx={windowSx}>
      <WidgetsTitleBar title={title} />
      {children}
    </Box>
  );
}

export function WidgetsWindowPage() {
  useBlockContextMenu();
  const title = useWindowTitle("Widgets");
  const mode = useShowViewMode();
  const editable = mode !== "performanceMode";
  usePerformanceKeyForwarder(!editable);
  const cueCount = useShowSelector((state) => state.cues.length);
  const commands = useMemo<WidgetCommands>(() => {
    const actions = createGoActions();
    return {
      // On the stores' state at the press, not the last render's.
      go: () => void runGo(goStateNow(), actions),
      back: backInThisWindow,
      nextPage: () => sendExternalPdfCommand({ command: "nextPage" }),
      previousPage: () => sendExternalPdfCommand({ command: "previousPage" }),
      goToCue: (cueId, openFlagNote) => sendExternalPdfCommand({ command: "goToCue", cueId, openFlagNote }),
    };
  }, []);
  const menu = editable ? <AddWidgetMenu compact layoutTarget="widgetsWindow" /> : undefined;
  return (
    <WidgetCommandsProvider value={commands}>
      <Box sx={windowSx}>
        <WidgetsTitleBar title={title} menu={menu} />
        <Box sx={{ position: "relative", flex: 1, minHeight: 0 }}>
          <WidgetArea layoutTarget="widgetsWindow" editable={editable} emptyHint="Add a widget using the + button." />
        </Box>
        {/* For automation: the show's cue count, visually hidden. */}
        <Box component="span" data-testid="show-cue-count" sx={{ position: "absolute", width: 1, height: 1, overflow: "hidden", clipPath: "inset(50%)" }}>
          {cueCount}
        </Box>
      </Box>
    </WidgetCommandsProvider>
  );
}
