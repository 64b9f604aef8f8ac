import { Box, Button, Container, Typography } from "@mui/material";
import { useEffect, useState } from "react";
import { appInvoke } from "../../foundation/appInvoke";
import { useBlockContextMenu } from "../../foundation/pageHooks";
import { currentPlatform } from "../../foundation/platform";
import { ProgressBar } from "../../foundation/ProgressBar";
import { SeamlessTitleBar } from "../../foundation/titleBar/SeamlessTitleBar";
import { useAppEvent } from "../../foundation/useAppEvent";
import { applyDownloadFinish, applyDownloadProgress, downloadComplete, initialDownloadState, type DownloadProgressPayload } from "./downloadProgress";

function releaseNotes(): string {
  return new URLSearchParams(window.location.search).get("changelog") ?? "";
}

export function UpdatePage() {
  useBlockContextMenu();
  const [state, setState] = useState(initialDownloadState);
  const [notes] = useState(releaseNotes);
  useAppEvent<DownloadProgressPayload | null>("DownloadProgress", (e) => setState((s) => applyDownloadProgress(s, e.payload)));
  useAppEvent("DownloadFinish", () => setState(applyDownloadFinish));
  const finished = downloadComplete(state);
  useEffect(() => {
    if (!finished) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Enter") appInvoke("restart_app");
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [finished]);
  return (
    <Box sx={{ height: "100vh", display: "flex", flexDirection: "column", bgcolor: "background.default", color: "text.primary" }}>
      {!currentPlatform().isMobile && <SeamlessTitleBar title="Update Wrenfold" />}
      <Container maxWidth="md" sx={{ flexGrow: 1, overflowY: "auto", display: "flex", flexDirection: "column", alignItems: "center", gap: 2, py: 3 }}>
        <Typography variant="h5">{finished ? "Download Complete" : "Downloading Update"}</Typography>
        <ProgressBar value={state.percent} />
        <Typography data-testid="download-size">{`${state.receivedMb} MB / ${state.totalMb} MB`}</Typography>
        {notes !== "" && (
          <Box sx={{ width: "100%", border: 1, borderColor: "divider", borderRadius: 1, p: 2, maxHeight: 300, overflowY: "auto" }}>
            <Typography variant="subtitle1" sx={{ fontWeight: 600 }}>What's New:</Typography>
            <Typography component="div" sx={{ whiteSpace: "pre-wrap" }} data-testid="release-notes">{notes}</Typography>
          </Box>
        )}
        {finished && (
          <Button variant="contained" onClick={() => appInvoke("restart_app")}>Restart to Update</Button>
        )}
      </Container>
    </Box>
  );
}
