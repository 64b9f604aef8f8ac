// The body a document's window shows until its screens exist: the window's title and what the
// page's replica of the show holds, live (each change re-renders it).
import { Box, Typography } from "@mui/material";

import { useBlockContextMenu, useWindowTitle } from "../../foundation/pageHooks";
import { SeamlessTitleBar } from "../../foundation/titleBar/SeamlessTitleBar";
import { pendingWindowNotice } from "../pendingWindow/PendingWindowPage";
import { useShowSelector } from "./hooks";
import { showUserKey } from "./stores";

export function ShowStatusPage({ kind, title }: { kind: string; title: string }) {
  useBlockContextMenu();
  const windowTitle = useWindowTitle(title);
  const cueCount = useShowSelector((state) => state.cues.length);
  const categoryCount = useShowSelector((state) => state.cueCategories.length);
  const user = useShowSelector((state) => showUserKey(state));
  return (
    <Box sx={{ height: "100vh", display: "flex", flexDirection: "column", bgcolor: "background.default", color: "text.primary" }}>
      <SeamlessTitleBar title={windowTitle} />
      <Box sx={{ flexGrow: 1, display: "flex", flexDirection: "column", alignItems: "center", justifyContent: "center", gap: 1, px: 3 }}>
        <Typography variant="h5" data-testid="window-title">
          {windowTitle}
        </Typography>
        <Typography data-testid="show-summary">
          <span data-testid="show-cue-count">{cueCount}</span> cues in <span data-testid="show-category-count">{categoryCount}</span> categories
        </Typography>
        <Typography color="text.secondary" data-testid="show-user">
          Settings of {user}
        </Typography>
        <Typography color="text.secondary" data-testid="pending-window">
          {pendingWindowNotice(kind)}
        </Typography>
      </Box>
    </Box>
  );
}
