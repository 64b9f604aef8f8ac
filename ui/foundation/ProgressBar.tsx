import { Box, LinearProgress, Typography } from "@mui/material";

export function clampPercent(value: number): number {
  return Number.isFinite(value) ? Math.min(100, Math.max(0, value)) : 0;
}

// A bar filled to `value` percent (held to 0..100) with the rounded percent beside it.
export function ProgressBar({ value }: { value: number }) {
  const percent = clampPercent(value);
  return (
    <Box sx={{ display: "flex", alignItems: "center", width: "100%" }}>
      <LinearProgress variant="determinate" value={percent} sx={{ flexGrow: 1, height: 8, borderRadius: 4 }} />
      <Typography variant="body2" sx={{ ml: 1, minWidth: 40 }} color="text.secondary">{`${Math.round(percent)}%`}</Typography>
    </Box>
  );
}
