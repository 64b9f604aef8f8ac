// The rows' look, given once on the scroll view instead of per row: 48 px grids laid absolutely
// at their offsets, a 2 px border in the success colour on selected rows, alternating backgrounds,
// the category tint, the new row's flash, the pill strip's fading edges and the insertion bar.
// Each row is contained (its size is its own, nothing of it shows outside it), so a row coming
// into view is laid out and painted alone, not the list around it.
import type { Theme } from "@mui/material/styles";

const FADE = "20px";

// From the row's colour at the edge to nothing, 20 px inwards.
const veil = (direction: string) =>
  `linear-gradient(${direction}, var(--wf-row-tint), transparent ${FADE}), linear-gradient(${direction}, var(--wf-row-base), transparent ${FADE})`;

const tableRowStyles = {
  "& .TableViewRow": {
    position: "absolute",
    top: 0,
    left: 0,
    right: 0,
    display: "grid",
    alignItems: "center",
    boxSizing: "border-box",
    border: "2px solid transparent",
    contain: "strict",
  },
  "& .TableViewRowEven": { bgcolor: "action.hover", "--wf-row-tint": (theme: Theme) => theme.palette.action.hover },
  "& .TableViewRowOdd": { bgcolor: "background.default", "--wf-row-tint": "transparent" },
  "& .TableViewRowSelected": { borderColor: "success.main" },
  "& .TableViewCell": { px: 1, minWidth: 0, display: "flex", alignItems: "center" },
  // The tint box keeps its own 8 px inside and 20 px margin; without the cell's padding as well,
  // the short hand and the edit mode's drop-down mark fit whole in the column's minimum width.
  "& .TableViewTintCell": { px: 0 },
  "& .TableCategoryTint": { flex: 1, minWidth: 0, borderRadius: "4px", px: 1, mr: "20px", py: 0.5, whiteSpace: "nowrap", overflow: "hidden", textOverflow: "ellipsis" },
  "& .TablePillStripFrame": { position: "relative", flex: 1, minWidth: 0, display: "flex" },
  "& .TablePillStrip::-webkit-scrollbar": { display: "none" },
  // The fade veils the pills with the row's own colours (the page's, and the even rows' tint over
  // it) rather than masking them: a mask is an effect of its own that every scroll frame lays
  // out and paints again for each row that overflows, and in edit mode most rows do.
  "& .TablePillFade::before, & .TablePillFade::after": {
    content: '""',
    display: "none",
    position: "absolute",
    top: 0,
    bottom: 0,
    width: FADE,
    pointerEvents: "none",
  },
  "& .TablePillFade::before": { left: 0, backgroundImage: veil("to right") },
  "& .TablePillFade::after": { right: 0, backgroundImage: veil("to left") },
  "& .TablePillStrip[data-fade=l] + .TablePillFade::before, & .TablePillStrip[data-fade=lr] + .TablePillFade::before": { display: "block" },
  "& .TablePillStrip[data-fade=r] + .TablePillFade::after, & .TablePillStrip[data-fade=lr] + .TablePillFade::after": { display: "block" },
  "& #TableInsertionMarker": { position: "absolute", left: 0, right: 0, height: 4, borderRadius: "2px", bgcolor: "primary.main", zIndex: 3, pointerEvents: "none" },
  "@keyframes tableNewCueRowFade": { from: { opacity: 1 }, to: { opacity: 0 } },
} as const;

// The scroll view is opaque and asks for its own scrolling layer: the browser then scrolls it on
// the compositor, where a see-through one would have every row painted again on every frame.
export const scrollViewStyles = {
  bgcolor: "background.default",
  "--wf-row-base": (theme: Theme) => theme.palette.background.default,
  willChange: "scroll-position",
  ...tableRowStyles,
} as const;
