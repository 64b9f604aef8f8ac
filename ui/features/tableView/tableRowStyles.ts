// The rows' look, given once on the scroll view instead of per row: 48 px grids laid absolutely
// at their offsets, a 2 px border in the success colour on selected rows, alternating backgrounds,
// the category tint, the new row's flash and the pill strip's fading edges.
const FADE = "20px";

export const tableRowStyles = {
  "& .TableViewRow": {
    position: "absolute",
    top: 0,
    left: 0,
    right: 0,
    display: "grid",
    alignItems: "center",
    boxSizing: "border-box",
    border: "2px solid transparent",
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
  "@keyframes tableNewCueRowFade": { from: { opacity: 1 }, to: { opacity: 0 } },
} as const;
