import { Box, Typography } from "@mui/material";
import { useState } from "react";
import { currentWindow, isInShell } from "../../bridge/bridge";
import { useBlockContextMenu } from "../../foundation/pageHooks";
import { SeamlessTitleBar } from "../../foundation/titleBar/SeamlessTitleBar";
import { useAppEvent } from "../../foundation/useAppEvent";

export interface PendingWindowPageProps {
  // What the window is, as a person calls it: "document window", "widgets window", ...
  kind: string;
  // The page's own title, until the window's title is known.
  title: string;
}

// The page of a window whose screens this build does not have yet: it sits on the shared page
// layer (theme, failure message, title bar) and shows the window's title as the core keeps it,
// so the window is recognisable and its commands and events still reach it.
export function PendingWindowPage({ kind, title }: PendingWindowPageProps) {
  useBlockContextMenu();
  const [windowTitle, setWindowTitle] = useState(title);
  useAppEvent<string | null>(
    "WindowTitleChange",
    (e) => {
      if (typeof e.payload === "string") setWindowTitle(e.payload);
    },
    {},
    () => {
      if (!isInShell()) return;
      currentWindow().title().then(setWindowTitle, () => undefined);
    },
  );
  return (
    <Box sx={{ height: "100vh", display: "flex", flexDirection: "column", bgcolor: "background.default", color: "text.primary" }}>
      <SeamlessTitleBar title={windowTitle} />
      <Box sx={{ flexGrow: 1, display: "flex", flexDirection: "column", alignItems: "center", justifyContent: "center", gap: 1, px: 3 }}>
        <Typography variant="h5" data-testid="window-title">{windowTitle}</Typography>
        <Typography color="text.secondary" data-testid="pending-window">
          {`The ${kind} is not part of this build yet.`}
        </Typography>
      </Box>
    </Box>
  );
}
