// Resetting the show: every cue ready, no performance selection, every timer stopped and reset,
// and the times recorded on clock and timer extensions cleared.
import { extensionKind } from "../../show/showActions";
import { performanceSelectionActions, standbyActions, timerRuntimeActions } from "../../show/sessionActions";
import { getShowState, writeShowState } from "../../show/stores";

export function resetShow(): void {
  const cueIds = getShowState().cues.map((cue) => cue.id);
  standbyActions.setCueStandbyState(cueIds, "ready");
  performanceSelectionActions.setSelectedCues([]);
  timerRuntimeActions.StopAndResetAllTimers();
  writeShowState((state) => {
    for (const cue of state.cues)
      for (const extension of cue.cueExtensions) {
        const kind = extensionKind(extension);
        if (kind !== "clock" && kind !== "timer") continue;
        const data = (extension as Record<string, { displayTime?: unknown }>)[kind];
        if (data.displayTime !== null) data.displayTime = null;
      }
  });
}
