// A log window: the seamless title bar over one log view on the window's paper.
import { Box } from "@mui/material";
import { useBlockContextMenu } from "../../foundation/pageHooks";
import { currentPlatform } from "../../foundation/platform";
import { SeamlessTitleBar } from "../../foundation/titleBar/SeamlessTitleBar";
import { DocumentWindowStateTracker } from "../windowState/DocumentWindowStateTracker";
import type { OscLogMode } from "./logEntries";
import { OscLogView } from "./OscLogView";

export interface OscLogWindowPageProps {
  barTitle: string;
  viewTitle: string;
  mode: OscLogMode;
}

export function OscLogWindowPage({ barTitle, viewTitle, mode }: OscLogWindowPageProps) {
  useBlockContextMenu();
  const platform = currentPlatform();
  return (
    <Box sx={{ display: "flex", flexDirection: "column", height: "100vh", bgcolor: "background.default" }}>
      {!platform.isMobile && (
        <SeamlessTitleBar title={barTitle} height={30} buttonWidth={40} controlButtonHeight={30} forceShow={platform.isWindows} />
      )}
      <DocumentWindowStateTracker windowType={mode === "incoming" ? "OscLog" : "OutgoingOscLog"} />
      <Box sx={{ flexGrow: 1, minHeight: 0, bgcolor: "background.paper", border: 1, borderColor: "divider" }}>
        <OscLogView title={viewTitle} mode={mode} />
      </Box>
    </Box>
  );
}
