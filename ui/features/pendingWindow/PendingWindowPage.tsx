import { Box, Typography } from "@mui/material";
import { useEffect } from "react";
import { frontendLogger } from "../../foundation/frontendLogger";
import { useBlockContextMenu, useWindowTitle } from "../../foundation/pageHooks";
import { SeamlessTitleBar } from "../../foundation/titleBar/SeamlessTitleBar";

export interface PendingWindowPageProps {
  // What the window is, as a person calls it: "document window", "widgets window", ...
  kind: string;
  // The page's own title, until the window's title is known.
  title: string;
}

export function pendingWindowNotice(kind: string): string {
  return `The ${kind} is not part of this build yet.`;
}

// The page of a window whose screens this build does not have: on the shared page layer
// (theme, failure message, title bar) it shows the window's title as the core keeps it, and
// says in the core's log that such a window was opened.
export function PendingWindowPage({ kind, title }: PendingWindowPageProps) {
  useBlockContextMenu();
  const windowTitle = useWindowTitle(title);
  useEffect(() => frontendLogger.warn(pendingWindowNotice(kind)), [kind]);
  return (
    <Box sx={{ height: "100vh", display: "flex", flexDirection: "column", bgcolor: "background.default", color: "text.primary" }}>
      <SeamlessTitleBar title={windowTitle} />
      <Box sx={{ flexGrow: 1, display: "flex", flexDirection: "column", alignItems: "center", justifyContent: "center", gap: 1, px: 3 }}>
        <Typography variant="h5" data-testid="window-title">{windowTitle}</Typography>
        <Typography color="text.secondary" data-testid="pending-window">{pendingWindowNotice(kind)}</Typography>
      </Box>
    </Box>
  );
}
