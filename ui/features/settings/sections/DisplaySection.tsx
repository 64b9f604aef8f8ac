// Display: the cue and page label sizes (show changes, undoable), snapping and the performance
// mode's scrolling (the user's own settings).
import { Box, Button, ButtonGroup, Slider, Stack, Switch, Tooltip, Typography } from "@mui/material";
import { useEffect, useState } from "react";
import { useShowSelector } from "../../show/hooks";
import { userSettingsSelectors } from "../../show/selectors";
import { writeShowState } from "../../show/stores";
import { userSettingsActions } from "../../show/userSettingsActions";
import { SettingsCard } from "../SettingsCard";
import { followPositionText, storedFollowPosition } from "../settingsFields";

const FOLLOW_MODES = [
  ["manualScrolling", "Manual", "Never scroll the script automatically"],
  ["jumpWhenOffScreen", "Jump when off-screen", "Automatically scroll the view only when the selected cue is outside the visible area"],
  ["pageByPage", "Page by page", "Automatically scroll to the next page when the selected cue is on the next page"],
  ["alwaysFollow", "Always follow", "Automatically scroll to every selected cue, even when it is already visible"],
] as const;

// Both sizes are the show's and undoable like any edit of it.
const setScale = (key: "cueScale" | "cueDestinationScale", value: number) =>
  writeShowState((state) => {
    if (Number.isFinite(value) && value > 0) state.settings[key] = value;
  });

function ScaleSlider({ label, value, min, max, onCommit }: { label: string; value: number; min: number; max: number; onCommit(value: number): void }) {
  const [shown, setShown] = useState(value);
  useEffect(() => setShown(value), [value]);
  return (
    <Box sx={{ display: "grid", gridTemplateColumns: "160px 1fr 48px", alignItems: "center", gap: 2 }}>
      <Typography>{label}</Typography>
      <Slider
        value={shown}
        min={min}
        max={max}
        step={0.01}
        onChange={(_e, v) => setShown(v as number)}
        onChangeCommitted={(_e, v) => onCommit(v as number)}
        slotProps={{ input: { "aria-label": label } }}
      />
      <Typography sx={{ fontVariantNumeric: "tabular-nums" }}>{shown.toFixed(2)}</Typography>
    </Box>
  );
}

function LabelledSwitch({ label, tooltip, ariaLabel, checked, onChange }: { label: string; tooltip: string; ariaLabel: string; checked: boolean; onChange(on: boolean): void }) {
  return (
    <Tooltip title={tooltip} placement="top-start">
      <Box sx={{ display: "flex", alignItems: "center", justifyContent: "space-between", maxWidth: 420 }}>
        <Typography>{label}</Typography>
        <Switch checked={checked} onChange={(e) => onChange(e.target.checked)} slotProps={{ input: { "aria-label": ariaLabel } }} />
      </Box>
    </Tooltip>
  );
}

// Three stacked pages with a marker where the followed cue lands.
function FollowPicture({ position }: { position: number }) {
  const y = 8 + position * 124;
  return (
    <Tooltip title="Where the selected cue will land on the screen when following.">
      <Box component="svg" viewBox="0 0 150 140" sx={{ width: 150, height: 140, flexShrink: 0 }} aria-hidden>
        {[0, 1, 2].map((i) => (
          <rect key={i} x={30 + i * 6} y={4 + i * 4} width={84} height={128} rx={3} fill="white" stroke="#9e9e9e" opacity={1 - i * 0.25} />
        ))}
        <line x1={18} x2={132} y1={y} y2={y} stroke="#2e7d32" strokeWidth={2} strokeDasharray="4 3" />
        <circle cx={18} cy={y} r={6} fill="#2e7d32" />
      </Box>
    </Tooltip>
  );
}

function FollowPosition({ value }: { value: number }) {
  const [shown, setShown] = useState(value);
  useEffect(() => setShown(value), [value]);
  // The slider runs bottom to top; the position runs from the top of the screen down.
  return (
    <Box sx={{ display: "flex", alignItems: "center", gap: 3, mt: 1 }}>
      <Typography sx={{ minWidth: 120 }}>Follow position</Typography>
      <Stack alignItems="center" sx={{ height: 190 }}>
        <Typography variant="caption">Top</Typography>
        <Slider
          orientation="vertical"
          sx={{ height: 140 }}
          value={1 - shown}
          min={0}
          max={1}
          step={0.01}
          onChange={(_e, v) => setShown(1 - (v as number))}
          onChangeCommitted={(_e, v) => userSettingsActions.setPerformanceCueJumpPosition(storedFollowPosition(1 - (v as number)))}
          getAriaValueText={(v) => followPositionText(1 - v)}
          slotProps={{ input: { "aria-label": "Cue follow position" } }}
        />
        <Typography variant="caption">Bottom</Typography>
      </Stack>
      <FollowPicture position={shown} />
      <Typography variant="body2" color="text.secondary">
        {followPositionText(shown)}
      </Typography>
    </Box>
  );
}

export function DisplaySection() {
  const cueScale = useShowSelector((s) => s.settings.cueScale ?? 1);
  const labelScale = useShowSelector((s) => s.settings.cueDestinationScale ?? 1);
  const user = useShowSelector((s) => userSettingsSelectors.userSettings(s));
  const followMode = user?.performanceCueFollowMode ?? "alwaysFollow";
  const followsPosition = followMode === "jumpWhenOffScreen" || followMode === "alwaysFollow";
  return (
    <>
      <SettingsCard title="Cues">
        <ScaleSlider label="Cue size" value={cueScale} min={0.2} max={1} onCommit={(v) => setScale("cueScale", v)} />
        <ScaleSlider label="Page label size" value={labelScale} min={0.2} max={2} onCommit={(v) => setScale("cueDestinationScale", v)} />
      </SettingsCard>
      <SettingsCard title="Snapping & follow">
        <LabelledSwitch
          label="Horizontal snapping"
          tooltip="When enabled, dragging a cue snaps it side-by-side with nearby cues"
          ariaLabel="Horizontal cue snapping enabled"
          checked={!user?.disableHorizontalSnapping}
          onChange={(on) => userSettingsActions.setHorizontalSnappingDisabled(!on)}
        />
        <LabelledSwitch
          label="Vertical snapping"
          tooltip="When enabled, dragging a cue snaps it in line with nearby cues"
          ariaLabel="Vertical cue snapping enabled"
          checked={!user?.disableVerticalSnapping}
          onChange={(on) => userSettingsActions.setVerticalSnappingDisabled(!on)}
        />
        <Typography sx={{ mt: 2, mb: 1 }}>Performance mode cue scrolling</Typography>
        <ButtonGroup size="small" sx={{ flexWrap: "wrap" }}>
          {FOLLOW_MODES.map(([value, label, tooltip]) => (
            <Tooltip key={value} title={tooltip} describeChild>
              <Button variant={followMode === value ? "contained" : "outlined"} onClick={() => userSettingsActions.setPerformanceCueFollowMode(value)}>
                {label}
              </Button>
            </Tooltip>
          ))}
        </ButtonGroup>
        {followsPosition && <FollowPosition value={typeof user?.performanceCueJumpPosition === "number" ? user.performanceCueJumpPosition : 0} />}
      </SettingsCard>
    </>
  );
}
