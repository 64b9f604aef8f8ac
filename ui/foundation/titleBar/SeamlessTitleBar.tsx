import { Box, Typography } from "@mui/material";
import type { ReactNode } from "react";
import { currentPlatform } from "../platform";
import { nonSelectableText } from "../textSelection";
import { DRAG_REGION_ATTRIBUTE, titleParts } from "./titleRules";
import { useTitleBarDrag } from "./useTitleBarDrag";
import { handleTitleBarDoubleClick } from "./windowActions";
import { WindowControls } from "./WindowControls";

export interface SeamlessTitleBarProps {
  title: string;
  backgroundColor?: string;
  textColor?: string;
  height?: number;
  startAction?: ReactNode;
  endAction?: ReactNode;
  forceShow?: boolean;
  buttonWidth?: number;
  controlButtonHeight?: number;
}

const drag = { [DRAG_REGION_ATTRIBUTE]: "" };
const actionBox = { px: 1, display: "flex", alignItems: "center" };
const stop = (e: { stopPropagation(): void }) => e.stopPropagation();

export function SeamlessTitleBar({
  title, backgroundColor = "transparent", textColor, height = 36, startAction, endAction,
  forceShow = false, buttonWidth, controlButtonHeight,
}: SeamlessTitleBarProps) {
  const platform = currentPlatform();
  const shown = platform.usesSeamlessTitleBar || forceShow;
  useTitleBarDrag(height, shown);
  if (!shown) return null;
  const { base, suffix } = titleParts(title);
  const color = textColor ?? "text.primary";
  return (
    <Box
      {...drag}
      data-testid="seamless-title-bar"
      onDoubleClick={handleTitleBarDoubleClick}
      sx={{ position: "relative", display: "flex", alignItems: "center", height, minHeight: height, backgroundColor, ...nonSelectableText }}
    >
      {platform.isMacOS && <Box {...drag} data-testid="macos-spacer" sx={{ width: 76, height: "100%" }} />}
      {startAction && <Box sx={actionBox} onClick={stop} onDoubleClick={stop}>{startAction}</Box>}
      <Box {...drag} sx={{ flexGrow: 1, height: "100%" }} />
      {endAction && <Box sx={actionBox} onClick={stop} onDoubleClick={stop}>{endAction}</Box>}
      <WindowControls textColor={textColor} buttonWidth={buttonWidth} buttonHeight={controlButtonHeight ?? height} forceShow={forceShow} />
      <Typography
        {...drag}
        variant="body2"
        noWrap
        sx={{
          position: "absolute", left: "50%", transform: "translateX(-50%)", maxWidth: "50%",
          fontWeight: 600, color, pointerEvents: "none", textOverflow: "ellipsis",
        }}
      >
        <span data-testid="title-base">{base}</span>
        <Box
          component="span"
          data-testid="title-suffix"
          aria-hidden={suffix ? undefined : true}
          sx={{
            display: "inline-block", verticalAlign: "bottom", overflow: "hidden", whiteSpace: "nowrap",
            color: "text.secondary", fontWeight: "normal",
            maxWidth: suffix ? "8em" : 0, opacity: suffix ? 1 : 0, marginLeft: suffix ? "0.25em" : 0,
            transition: "max-width 300ms ease, opacity 250ms ease, margin 300ms ease",
            "@media (prefers-reduced-motion: reduce)": { transition: "none" },
          }}
        >
          {suffix ?? " - edited"}
        </Box>
      </Typography>
    </Box>
  );
}
