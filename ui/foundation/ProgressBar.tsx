import { Box, type BoxProps, type SxProps, type Theme } from "@mui/material";
import { keyframes } from "@mui/system";

export function clampPercent(value: number): number {
  return Number.isFinite(value) ? Math.min(100, Math.max(0, value)) : 0;
}

// The indeterminate fill: 40 % left of the track, a 60 % fill from 15 %, 40 % beyond the end.
const slide = keyframes`
  0% { left: -40%; width: 40%; }
  50% { left: 15%; width: 60%; }
  100% { left: 100%; width: 40%; }
`;

export interface ProgressBarProps extends Omit<BoxProps, "sx"> {
  // 0..100; absent for work of unknown length.
  value?: number;
  height?: number;
  sx?: SxProps<Theme>;
}

// A rounded track with a primary fill. Under reduced motion nothing animates: the determinate
// fill jumps and the indeterminate fill stands still from 30 % to 70 %.
export function ProgressBar({ value, height = 6, sx, ...rest }: ProgressBarProps) {
  const determinate = value !== undefined;
  const percent = determinate ? clampPercent(value) : 0;
  return (
    <Box
      {...rest}
      {...(determinate
        ? { role: "progressbar", "aria-valuemin": 0, "aria-valuemax": 100, "aria-valuenow": Math.round(percent) }
        : { role: "progressbar" })}
      sx={[
        { position: "relative", overflow: "hidden", width: "100%", height, borderRadius: `${height / 2}px`, bgcolor: "action.disabledBackground" },
        ...(Array.isArray(sx) ? sx : sx ? [sx] : []),
      ]}
    >
      <Box
        data-testid="progress-fill"
        sx={{
          position: "absolute",
          top: 0,
          bottom: 0,
          borderRadius: "inherit",
          bgcolor: "primary.main",
          ...(determinate
            ? { left: 0, width: `${percent}%`, transition: "width 300ms ease-in-out", "@media (prefers-reduced-motion: reduce)": { transition: "none" } }
            : { animation: `${slide} 1.4s linear infinite`, "@media (prefers-reduced-motion: reduce)": { animation: "none", left: "30%", width: "40%" } }),
        }}
      />
    </Box>
  );
}
