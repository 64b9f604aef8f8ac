import DeleteIcon from "@mui/icons-material/Delete";
import FolderOpenIcon from "@mui/icons-material/FolderOpen";
import MoreHorizIcon from "@mui/icons-material/MoreHoriz";
import PlaylistRemoveIcon from "@mui/icons-material/PlaylistRemove";
import WarningAmberIcon from "@mui/icons-material/WarningAmber";
import { IconButton, ListItemIcon, ListItemText, Menu, MenuItem, Table, TableBody, TableCell, TableRow, Tooltip } from "@mui/material";
import { useState } from "react";
import { appInvoke } from "../../foundation/appInvoke";
import { askConfirmation, showMessage } from "../../foundation/dialogs";
import { currentPlatform } from "../../foundation/platform";
import { fileNameOf } from "./middleTruncate";
import { MiddleTruncatedPath } from "./MiddleTruncatedPath";
import type { RecentFile } from "./useRecentFiles";

function revealLabel(): string {
  const platform = currentPlatform();
  if (platform.isWindows) return "Show in Explorer";
  if (platform.isMacOS) return "Show in Finder";
  return "Show in File Manager";
}

function openRecentFile(entry: RecentFile) {
  if (entry.status === "missing") {
    showMessage(`The file at ${entry.path} could not be found.`, { title: "File not found", kind: "warning" });
    return;
  }
  appInvoke("new_window_with_file", { file: entry.path });
}

async function deleteRecentFile(entry: RecentFile) {
  const confirmed = await askConfirmation(`Delete "${fileNameOf(entry.path)}" from disk? This cannot be undone.`, {
    title: "Delete File",
    kind: "warning",
  });
  if (confirmed) await appInvoke("delete_recent_file_command", { path: entry.path });
}

const moreButton = {
  width: 28, height: 28, borderRadius: "9px", color: "text.secondary", opacity: 0,
  transition: "opacity 150ms ease, background-color 150ms ease, color 150ms ease",
  "&:hover": { backgroundColor: "action.hover", color: "text.primary" },
  "@media (hover: none)": { opacity: 1 },
};

// The recent show files; every path is shown as text.
export function RecentFilesTable({ files }: { files: RecentFile[] }) {
  const [anchor, setAnchor] = useState<HTMLElement | null>(null);
  const [entry, setEntry] = useState<RecentFile | null>(null);
  const close = () => {
    setAnchor(null);
    setEntry(null);
  };
  const act = (action: (entry: RecentFile) => unknown) => () => {
    const chosen = entry;
    close();
    if (chosen) action(chosen);
  };
  return (
    <>
      <Table size="small" sx={{ tableLayout: "fixed", width: "100%" }}>
        <TableBody>
          {files.length === 0 ? (
            <TableRow>
              <TableCell colSpan={2} align="center">No Recent Files</TableCell>
            </TableRow>
          ) : (
            files.map((file, index) => (
              <TableRow
                key={`${index}:${file.path}`}
                hover
                data-testid="recent-file-row"
                onClick={() => openRecentFile(file)}
                sx={{ cursor: "pointer", "&:hover .more-actions, &:focus-within .more-actions": { opacity: 1 } }}
              >
                <TableCell sx={{ pr: "4px" }}>
                  <span style={{ display: "flex", alignItems: "center" }}>
                    <span style={{ width: 20, flexShrink: 0, display: "inline-flex" }}>
                      {file.status === "missing" && (
                        <Tooltip title="Could not locate this file">
                          <WarningAmberIcon color="warning" fontSize="small" data-testid="missing-icon" titleAccess="Could not locate this file" />
                        </Tooltip>
                      )}
                    </span>
                    <Tooltip title={file.path} placement="top">
                      <MiddleTruncatedPath path={file.path} style={{ flexGrow: 1, minWidth: 0 }} data-testid="recent-file-path" />
                    </Tooltip>
                  </span>
                </TableCell>
                <TableCell sx={{ width: 40, pr: "4px" }} align="right">
                  <IconButton
                    aria-label="More actions"
                    className="more-actions"
                    sx={{ ...moreButton, ...(entry === file ? { opacity: 1 } : {}) }}
                    onClick={(e) => {
                      e.stopPropagation();
                      setAnchor(e.currentTarget);
                      setEntry(file);
                    }}
                  >
                    <MoreHorizIcon sx={{ fontSize: 18 }} />
                  </IconButton>
                </TableCell>
              </TableRow>
            ))
          )}
        </TableBody>
      </Table>
      <Menu anchorEl={anchor} open={anchor !== null && entry !== null} onClose={close}>
        <MenuItem disabled={entry?.status === "missing"} onClick={act((e) => appInvoke("reveal_recent_file_in_folder_command", { path: e.path }))}>
          <ListItemIcon><FolderOpenIcon fontSize="small" /></ListItemIcon>
          <ListItemText>{revealLabel()}</ListItemText>
        </MenuItem>
        <MenuItem onClick={act((e) => appInvoke("remove_recent_file_entry_command", { path: e.path }))}>
          <ListItemIcon><PlaylistRemoveIcon fontSize="small" /></ListItemIcon>
          <ListItemText>Remove from Recents</ListItemText>
        </MenuItem>
        <MenuItem onClick={act(deleteRecentFile)} sx={{ color: "error.main" }}>
          <ListItemIcon><DeleteIcon fontSize="small" color="error" /></ListItemIcon>
          <ListItemText>Delete File</ListItemText>
        </MenuItem>
      </Menu>
    </>
  );
}
