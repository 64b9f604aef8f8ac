// Resetting the show: every cue ready, no performance selection, every timer stopped and reset,
// and the times recorded on clock and timer extensions cleared.
import { clearRecordedTimes } from "../../show/showActions";
import { performanceSelectionActions, standbyActions, timerRuntimeActions } from "../../show/sessionActions";
import { getShowState, writeShowState } from "../../show/stores";

export function resetShow(): void {
  const cueIds = getShowState().cues.map((cue) => cue.id);
  standbyActions.setCueStandbyState(cueIds, "ready");
  performanceSelectionActions.setSelectedCues([]);
  timerRuntimeActions.StopAndResetAllTimers();
  writeShowState((state) => clearRecordedTimes(state, ["clock", "timer"]));
}
