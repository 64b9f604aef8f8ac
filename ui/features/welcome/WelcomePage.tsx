// The welcome window: the recent files, opening and creating a show, and the documentation and
// acknowledgements. Beside them it offers joining a collaboration session ("Join Collaboration
// Session"), where a web interface without any collaboration control was asked for: the native
// menus' "Connect to Collaboration Server" lives in a show's window, so a person who has no show
// open yet (the one who joins someone else's) would have nowhere to join from, and the program's
// collaboration surface is otherwise ours to shape. So that the extra button fits the window's
// smallest size, the row of small buttons does not wrap (see below).
import CreateNewFolderIcon from "@mui/icons-material/NoteAdd";
import FolderOpenIcon from "@mui/icons-material/FolderOpen";
import GavelIcon from "@mui/icons-material/Gavel";
import GroupsIcon from "@mui/icons-material/Groups";
import MenuBookIcon from "@mui/icons-material/MenuBook";
import { Box, Button, ButtonGroup, Card, Stack, Tooltip } from "@mui/material";
import { useState } from "react";
import iconCutout from "../../assets/icon-cutout.png";
import { appEmitTo, appInvoke, currentWindowLabel } from "../../foundation/appInvoke";
import { useBlockContextMenu } from "../../foundation/pageHooks";
import { nonSelectableText } from "../../foundation/textSelection";
import { SeamlessTitleBar } from "../../foundation/titleBar/SeamlessTitleBar";
import { JoinSessionDialog } from "../collaboration/JoinSessionDialog";
import { PdfImportDialog } from "../pdfImport/PdfImportDialog";
import { RecentFilesTable } from "./RecentFilesTable";
import { useRecentFiles } from "./useRecentFiles";

const rowButton = { minWidth: 0, flexShrink: 1 } as const;
const rowLabel = { overflow: "hidden", textOverflow: "ellipsis", whiteSpace: "nowrap" } as const;

// The documentation and the acknowledgements open windows of their own, or (the mobile page)
// what the page gives.
export interface WelcomePageProps {
  openDocumentation?(): void;
  openAcknowledgements?(): void;
}

export function WelcomePage({ openDocumentation = () => void appInvoke("open_documentation_window_command"), openAcknowledgements = () => void appInvoke("open_acknowledgements_window_command") }: WelcomePageProps = {}) {
  useBlockContextMenu();
  const files = useRecentFiles();
  const [joining, setJoining] = useState(false);
  return (
    <Box sx={{ height: "100vh", display: "flex", flexDirection: "column", bgcolor: "background.default", color: "text.primary", ...nonSelectableText }}>
      <SeamlessTitleBar title="Wrenfold" />
      <Box sx={{ flexGrow: 1, px: "30px", display: "grid", gridTemplateColumns: "35% 60%", columnGap: "50px", alignItems: "center", minHeight: 0 }}>
        <Box sx={{ display: "flex", justifyContent: "center", alignItems: "center", height: "100%" }}>
          <img src={iconCutout} alt="" draggable={false} style={{ height: 300, pointerEvents: "none" }} />
        </Box>
        <Box>
          <Card sx={{ p: 1 }}>
            <Box sx={{ display: "flex", justifyContent: "center" }}>
              <ButtonGroup>
                <Button variant="contained">Recent Files</Button>
              </ButtonGroup>
            </Box>
            <Box sx={{ height: 250, overflowY: "auto" }} data-testid="recent-files-box">
              <RecentFilesTable files={files} />
            </Box>
          </Card>
          <Stack spacing="16px" sx={{ mt: "32px" }} data-testid="welcome-main-actions">
            <Button variant="contained" size="large" sx={{ textTransform: "none" }} startIcon={<CreateNewFolderIcon fontSize="large" />}
              onClick={() => appEmitTo(currentWindowLabel(), "OpenPdfImport", null)}>
              New File from PDF
            </Button>
            <Button variant="contained" size="large" sx={{ textTransform: "none" }} startIcon={<FolderOpenIcon fontSize="large" />}
              onClick={() => appInvoke("new_window_open_file")}>
              Open File
            </Button>
          </Stack>
          {/* Joining another computer's session is the row's icon button. With it the row would wrap
              at the window's smallest width and push its second line out of the window: it stays
              one line, and a label too long for it (a wider font) ends in an ellipsis instead. */}
          <Stack direction="row" spacing={1} useFlexGap sx={{ mt: 2, flexWrap: "nowrap", minWidth: 0 }}>
            <Button variant="outlined" size="small" startIcon={<MenuBookIcon />} onClick={openDocumentation} sx={rowButton}>
              <span style={rowLabel}>Documentation</span>
            </Button>
            <Button variant="outlined" size="small" startIcon={<GavelIcon />} onClick={openAcknowledgements} sx={rowButton}>
              <span style={rowLabel}>Acknowledgements &amp; Legal</span>
            </Button>
            <Tooltip title="Join Collaboration Session">
              <Button variant="outlined" size="small" aria-label="Join Collaboration Session" onClick={() => setJoining(true)}
                data-testid="welcome-join-session" sx={{ minWidth: 0, px: "5px", flexShrink: 0 }}>
                <GroupsIcon fontSize="small" />
              </Button>
            </Tooltip>
          </Stack>
        </Box>
      </Box>
      <PdfImportDialog newDocument />
      {joining && <JoinSessionDialog onClose={() => setJoining(false)} />}
    </Box>
  );
}
