// Warnings: each warning type enabled or not, with the number of cues that have it and of those
// that ignore it (counted here for every type, disabled ones too).
import CallSplitIcon from "@mui/icons-material/CallSplit";
import ContentCopyIcon from "@mui/icons-material/ContentCopy";
import FlipToBackIcon from "@mui/icons-material/FlipToBack";
import LinkOffIcon from "@mui/icons-material/LinkOff";
import SwapVertIcon from "@mui/icons-material/SwapVert";
import { Box, Checkbox, Tooltip, Typography } from "@mui/material";
import { useMemo, type ReactElement } from "react";
import type { WarningType } from "../../cues/cueTypes";
import { WARNING_TYPE_NAMES } from "../../cueEditing/warningTexts";
import { warningActions } from "../../show/definitionActions";
import { useShowSelector } from "../../show/hooks";
import { computeWarnings } from "../../warnings/computeWarnings";
import { ALL_WARNING_TYPES } from "../../warnings/warningTypes";
import { ListHeader, ListRowCard, SettingsCard } from "../SettingsCard";
import { warningTypeCounts } from "../warningCounts";

const COLUMNS = "60px 40px minmax(160px, 2fr) 90px 90px";
const ICONS: Record<WarningType, ReactElement> = {
  duplicateCueNumber: <ContentCopyIcon />,
  unassignedOscDestination: <LinkOffIcon />,
  cueNumberOutOfOrder: <SwapVertIcon />,
  incompatibleLinkedCueExtensions: <CallSplitIcon />,
  obscuredCue: <FlipToBackIcon />,
};

function Count({ labels, none, testId }: { labels: string[]; none: string; testId: string }) {
  return (
    <Tooltip title={labels.length ? labels.join(", ") : none} describeChild>
      <Typography data-testid={testId} sx={{ fontVariantNumeric: "tabular-nums", width: "fit-content", px: 1 }}>
        {labels.length}
      </Typography>
    </Tooltip>
  );
}

export function WarningsSection({ pageWidths, recheckWarnings }: { pageWidths?: number[]; recheckWarnings(): void }) {
  const cues = useShowSelector((s) => s.cues);
  const categories = useShowSelector((s) => s.cueCategories);
  const independent = useShowSelector((s) => s.settings.independantNumbersForCueCategories !== false);
  const cueScale = useShowSelector((s) => s.settings.cueScale || 1);
  const disabled = useShowSelector((s) => s.settings.disabledWarningTypes ?? []);
  const counts = useMemo(
    () => warningTypeCounts(computeWarnings(cues, independent, cueScale, pageWidths, ALL_WARNING_TYPES), cues, categories),
    [cues, categories, independent, cueScale, pageWidths],
  );
  return (
    <SettingsCard title="Show health">
      <ListHeader columns={COLUMNS} labels={["Enabled", "", "Warning", "Cues", "Ignored"]} />
      <Box sx={{ display: "flex", flexDirection: "column", gap: "7px" }}>
        {counts.map(({ type, cues: withWarning, ignored }) => {
          const name = WARNING_TYPE_NAMES[type];
          return (
            <Box key={type} data-warning-type={type}>
              <ListRowCard columns={COLUMNS}>
                <Checkbox
                  checked={!disabled.includes(type)}
                  onChange={(e) => {
                    warningActions.setWarningTypeDisabled(type, !e.target.checked);
                    recheckWarnings();
                  }}
                  slotProps={{ input: { "aria-label": `${name} enabled` } }}
                />
                <Box sx={{ color: "warning.main", display: "flex" }}>{ICONS[type]}</Box>
                <Typography>{name}</Typography>
                <Count labels={withWarning} none="No cues with this warning" testId="warning-cue-count" />
                <Count labels={ignored} none="None ignored" testId="warning-ignored-count" />
              </ListRowCard>
            </Box>
          );
        })}
      </Box>
    </SettingsCard>
  );
}
