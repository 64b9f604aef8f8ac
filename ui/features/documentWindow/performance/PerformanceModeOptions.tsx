// The menu beside the mode switch: editing the performance layout (customize mode) and opening
// the widgets window.
import MoreVertIcon from "@mui/icons-material/MoreVert";
import { IconButton, Menu, MenuItem, Tooltip } from "@mui/material";
import { useState } from "react";
import { appInvoke } from "../../../foundation/appInvoke";

export const PERFORMANCE_MODE_OPTIONS_LABEL = "Performance Mode Options";

export function PerformanceModeOptions({ onEditLayout }: { onEditLayout(): void }) {
  const [anchor, setAnchor] = useState<HTMLElement | null>(null);
  const close = () => setAnchor(null);
  return (
    <>
      <Tooltip title={PERFORMANCE_MODE_OPTIONS_LABEL}>
        <IconButton
          aria-label={PERFORMANCE_MODE_OPTIONS_LABEL}
          aria-haspopup="menu"
          aria-expanded={anchor !== null}
          color="inherit"
          size="small"
          onClick={(e) => setAnchor(e.currentTarget)}
        >
          <MoreVertIcon fontSize="small" />
        </IconButton>
      </Tooltip>
      <Menu anchorEl={anchor} open={anchor !== null} onClose={close} anchorOrigin={{ vertical: "bottom", horizontal: "right" }} transformOrigin={{ vertical: "top", horizontal: "right" }}>
        <MenuItem
          onClick={() => {
            close();
            onEditLayout();
          }}
        >
          Edit Performance Layout
        </MenuItem>
        <MenuItem
          onClick={() => {
            close();
            void appInvoke("open_widgets_window_command");
          }}
        >
          Open Widgets Window
        </MenuItem>
      </Menu>
    </>
  );
}
