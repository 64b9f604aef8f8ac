import CloseIcon from "@mui/icons-material/Close";
import CropSquareIcon from "@mui/icons-material/CropSquare";
import FilterNoneIcon from "@mui/icons-material/FilterNone";
import RemoveIcon from "@mui/icons-material/Remove";
import { Box, Button, Tooltip } from "@mui/material";
import { useEffect, useState, type MouseEvent, type ReactNode } from "react";
import { currentPlatform } from "../platform";
import { ownWindow, windowOperations } from "./windowActions";

export interface WindowControlsProps {
  textColor?: string;
  buttonWidth?: number;
  buttonHeight?: number | string;
  forceShow?: boolean;
}

function useIsMaximized(enabled: boolean): boolean {
  const [maximized, setMaximized] = useState(false);
  useEffect(() => {
    if (!enabled || !currentPlatform().isInShell) return;
    const window = ownWindow();
    let unmounted = false;
    let stop: (() => void) | null = null;
    const read = () => window.isMaximized().then((m) => !unmounted && setMaximized(m)).catch(() => undefined);
    read();
    window
      .onWindowEvent("resized", read)
      .then((unlisten) => (unmounted ? unlisten() : (stop = unlisten)))
      .catch(() => undefined);
    return () => {
      unmounted = true;
      stop?.();
    };
  }, [enabled]);
  return maximized;
}

export function WindowControls({ textColor, buttonWidth = 46, buttonHeight = "100%", forceShow = false }: WindowControlsProps) {
  const platform = currentPlatform();
  const shown = (platform.usesSeamlessTitleBar || forceShow) && !platform.isMacOS;
  const maximized = useIsMaximized(shown);
  if (!shown) return null;
  const button = (label: string, icon: ReactNode, action: () => void, close = false) => (
    <Tooltip title={label} key={label}>
      <Button
        aria-label={label}
        disableElevation
        onClick={(e: MouseEvent) => {
          e.stopPropagation();
          e.preventDefault();
          if (currentPlatform().isInShell) action();
        }}
        sx={{
          minWidth: buttonWidth, width: buttonWidth, height: buttonHeight, borderRadius: 0, boxShadow: "none",
          padding: 0, color: textColor ?? "text.primary",
          ...(close ? { "&:hover": { backgroundColor: "#e81123", color: "#fff" } } : {}),
        }}
      >
        {icon}
      </Button>
    </Tooltip>
  );
  return (
    <Box sx={{ display: "flex", height: buttonHeight }} onDoubleClick={(e) => e.stopPropagation()}>
      {button("Minimize", <RemoveIcon fontSize="small" />, windowOperations.minimize)}
      {maximized
        ? button("Restore", <FilterNoneIcon fontSize="small" />, windowOperations.toggleMaximize)
        : button("Maximize", <CropSquareIcon fontSize="small" />, windowOperations.toggleMaximize)}
      {button("Close", <CloseIcon fontSize="small" />, windowOperations.close, true)}
    </Box>
  );
}
