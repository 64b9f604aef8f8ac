// The right side of the app bar in customize mode: adding widgets, restoring the default
// layout and going back to performance mode.
import { Box, Button } from "@mui/material";
import { userSettingsActions } from "../show/userSettingsActions";
import { AddWidgetMenu } from "../widgets/AddWidgetMenu";

export function CustomizeControls({ onDone }: { onDone(): void }) {
  return (
    <Box sx={{ display: "flex", alignItems: "center", gap: 1 }}>
      <AddWidgetMenu layoutTarget="performance" opens="left" />
      <Button variant="outlined" onClick={() => userSettingsActions.resetWidgets()}>
        Reset Layout
      </Button>
      <Button variant="contained" onClick={onDone}>
        Done
      </Button>
    </Box>
  );
}
