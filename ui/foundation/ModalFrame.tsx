import CloseIcon from "@mui/icons-material/Close";
import { Box, Dialog, Divider, Fade, IconButton, Typography, useMediaQuery, type SxProps, type Theme } from "@mui/material";
import { useState, type KeyboardEvent, type ReactNode } from "react";

export type ModalSize = "xs" | "sm" | "md" | "lg" | "xl" | "2xl" | "full";

const WIDTHS: Record<ModalSize, string> = { xs: "400px", sm: "560px", md: "720px", lg: "1020px", xl: "1360px", "2xl": "1680px", full: "100%" };

export interface ModalFrameProps {
  open: boolean;
  onClose: () => void;
  title: ReactNode;
  icon?: ReactNode;
  children?: ReactNode;
  footer?: ReactNode;
  size?: ModalSize;
  height?: string;
  maxHeight?: string;
  maxWidth?: string;
  ariaLabel?: string;
  bodySx?: SxProps<Theme>;
  noBodyPadding?: boolean;
  closeButtonAriaLabel?: string;
  /** Keys pressed anywhere in the dialog, its own focused frame included. */
  onKeyDown?: (event: KeyboardEvent) => void;
}

// The frame every dialog of the pages is drawn in: a header with icon, title and close button,
// a scrolling body and an optional right-aligned footer; a bottom sheet on narrow screens. A
// dialog not opened yet draws nothing, as a closed one does, but without the dialog's own
// components and its media query: a window holds many closed dialogs, rendered with its
// first screens. Once opened it stays mounted, so that it fades out as it closes.
export function ModalFrame(props: ModalFrameProps) {
  return useOpenedOnce(props.open) ? <OpenedModalFrame {...props} /> : null;
}

/** Whether a dialog is open or has been: what draws nothing until then need not be mounted. */
export function useOpenedOnce(open: boolean): boolean {
  const [opened, setOpened] = useState(open);
  if (open && !opened) setOpened(true);
  return open || opened;
}

function OpenedModalFrame({
  open, onClose, title, icon, children, footer, size = "sm", height, maxHeight, maxWidth, ariaLabel, bodySx,
  noBodyPadding = false, closeButtonAriaLabel, onKeyDown,
}: ModalFrameProps) {
  const sheet = useMediaQuery("(max-width:760px)");
  const wide = size === "2xl" || size === "full";
  const widthLimit = maxWidth ?? (wide ? "96vw" : "94vw");
  const width = size === "full" ? widthLimit : `min(${WIDTHS[size]}, ${widthLimit})`;
  const heightLimit = maxHeight ?? (wide ? "95vh" : "90vh");
  const titleText = typeof title === "string" ? title : (ariaLabel ?? "");
  return (
    <Dialog
      open={open}
      onClose={() => onClose()}
      // Given only when there is one: an absent handler passed on would replace the dialog's own
      // (Escape would no longer close it).
      {...(onKeyDown ? { onKeyDown } : {})}
      slots={{ transition: Fade }}
      slotProps={{
        transition: { timeout: 180 },
        backdrop: {
          sx: (theme: Theme) => ({
            backgroundColor: theme.palette.mode === "dark" ? "rgba(0,0,0,0.6)" : "rgba(25,28,45,0.45)",
            backdropFilter: "blur(10px)",
          }),
        },
        paper: {
          // The dialog role sits on the paper: its name is the label or the title.
          "aria-label": ariaLabel ?? titleText,
          sx: (theme: Theme) => ({
            m: 0,
            width: sheet ? "100%" : width,
            maxWidth: sheet ? "100%" : widthLimit,
            height: height ?? "auto",
            maxHeight: sheet ? "92dvh" : heightLimit,
            border: 1,
            borderColor: "divider",
            bgcolor: "background.paper",
            backgroundImage: "none",
            display: "flex",
            flexDirection: "column",
            boxShadow: theme.palette.mode === "dark"
              ? "0 24px 80px rgba(0,0,0,0.6), 0 2px 8px rgba(0,0,0,0.5)"
              : "0 24px 80px rgba(25,28,60,0.25), 0 2px 8px rgba(25,28,60,0.12)",
            ...(sheet ? { alignSelf: "flex-end", borderRadius: "20px 20px 0 0" } : {}),
          }),
        },
      }}
      sx={{ "& .MuiDialog-container": { p: sheet ? 0 : wide ? "12px" : "24px", alignItems: sheet ? "flex-end" : "center" } }}
    >
      <Box sx={{ display: "flex", alignItems: "center", gap: 1, px: "20px", py: "12px" }}>
        {icon}
        <Typography component="h2" sx={{ fontWeight: 650, flexGrow: 1, fontSize: "1.05rem" }}>{title}</Typography>
        <IconButton size="small" aria-label={closeButtonAriaLabel ?? `Close ${titleText}`} onClick={() => onClose()}>
          <CloseIcon fontSize="small" />
        </IconButton>
      </Box>
      <Divider />
      <Box sx={[{ flexGrow: 1, overflowY: "auto", ...(noBodyPadding ? {} : { px: "20px", py: "16px" }) }, ...(Array.isArray(bodySx) ? bodySx : bodySx ? [bodySx] : [])]}>
        {children}
      </Box>
      {footer !== undefined && (
        <>
          <Divider />
          <Box sx={{ display: "flex", justifyContent: "flex-end", alignItems: "center", gap: "8px", px: "20px", py: "12px" }}>{footer}</Box>
        </>
      )}
    </Dialog>
  );
}
