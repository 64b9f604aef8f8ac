// The rows' look, given once on the scroll view instead of per row: 48 px grids laid absolutely
// at their offsets, a 2 px border in the success colour on selected rows, alternating backgrounds,
// the category tint, the new row's flash, the pill strip's fading edges and the insertion bar.
// Each row is contained (its size is its own, nothing of it shows outside it), so a row coming
// into view is laid out and painted alone, not the list around it.
const FADE = "20px";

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
  "& .TableViewRowEven": { bgcolor: "action.hover" },
  "& .TableViewRowOdd": { bgcolor: "background.default" },
  "& .TableViewRowSelected": { borderColor: "success.main" },
  "& .TableViewCell": { px: 1, minWidth: 0, display: "flex", alignItems: "center" },
  "& .TableCategoryTint": { flex: 1, minWidth: 0, borderRadius: "4px", px: 1, mr: "20px", py: 0.5, whiteSpace: "nowrap", overflow: "hidden", textOverflow: "ellipsis" },
  "& .TablePillStrip::-webkit-scrollbar": { display: "none" },
  "& .TablePillStrip[data-fade=l]": { maskImage: `linear-gradient(to right, transparent, #000 ${FADE})` },
  "& .TablePillStrip[data-fade=r]": { maskImage: `linear-gradient(to left, transparent, #000 ${FADE})` },
  "& .TablePillStrip[data-fade=lr]": { maskImage: `linear-gradient(to right, transparent, #000 ${FADE}, #000 calc(100% - ${FADE}), transparent)` },
  "& #TableInsertionMarker": { position: "absolute", left: 0, right: 0, height: 4, borderRadius: "2px", bgcolor: "primary.main", zIndex: 3, pointerEvents: "none" },
  "@keyframes tableNewCueRowFade": { from: { opacity: 1 }, to: { opacity: 0 } },
} as const;

// The scroll view is opaque and asks for its own scrolling layer: the browser then scrolls it on
// the compositor, where a see-through one would have every row painted again on every frame.
export const scrollViewStyles = { bgcolor: "background.default", willChange: "scroll-position", ...tableRowStyles } as const;
