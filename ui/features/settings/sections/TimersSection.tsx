// Timers: the show's timer definitions (never undone), with the starting time typed as seconds,
// MM:SS or HH:MM:SS.
import AddIcon from "@mui/icons-material/Add";
import ArrowDownwardIcon from "@mui/icons-material/ArrowDownward";
import ArrowUpwardIcon from "@mui/icons-material/ArrowUpward";
import DeleteOutlineIcon from "@mui/icons-material/DeleteOutline";
import { Box, Button, Checkbox, IconButton, TextField, Tooltip } from "@mui/material";
import { useEffect, useState, type ReactNode } from "react";
import { askConfirmation } from "../../../foundation/dialogs";
import { currentPlatform } from "../../../foundation/platform";
import { timerDefinitionActions } from "../../show/definitionActions";
import { useShowSelector } from "../../show/hooks";
import { shallowListEqual } from "../../show/selectors";
import { SHOW_TIMER_ID } from "../../show/showDefaults";
import type { TimerDefinition } from "../../show/stateTypes";
import { ColourPicker, ListHeader, ListRowCard, SettingsCard } from "../SettingsCard";
import { paletteColour } from "../settingsFields";
import { SortableRows } from "../SortableRows";
import { formatStartingTime, parseStartingTime } from "../startingTime";

const COLUMNS = "minmax(160px, 2fr) 130px 60px 60px 110px 60px 40px";
const DELETE_TEXT = "Deleting a timer removes all timer cue extensions and stopwatch widgets that use it. Proceed?";

function StartingAtField({ timer }: { timer: TimerDefinition }) {
  const shown = formatStartingTime(timer.startingAt);
  const [text, setText] = useState(shown);
  useEffect(() => setText(shown), [shown]);
  const commit = () => {
    const value = parseStartingTime(text);
    if (value === null) setText(shown);
    else {
      setText(formatStartingTime(value));
      if (value !== timer.startingAt) timerDefinitionActions.updateTimerDefinition(timer.id, { startingAt: value });
    }
  };
  return (
    <Tooltip title="The time shown when this timer is reset. Enter seconds, MM:SS, or HH:MM:SS.">
      <TextField
        size="small"
        value={text}
        placeholder="HH:MM:SS"
        onChange={(e) => setText(e.target.value)}
        onBlur={commit}
        onKeyDown={(e) => {
          if (e.key === "Enter") commit();
        }}
        slotProps={{ htmlInput: { "aria-label": "Starting At" } }}
      />
    </Tooltip>
  );
}

async function deleteTimer(timer: TimerDefinition) {
  if (timer.id === SHOW_TIMER_ID) return;
  if (currentPlatform().isInShell && !(await askConfirmation(DELETE_TEXT, { title: "Delete Timer", kind: "warning" }))) return;
  timerDefinitionActions.deleteTimerDefinition(timer.id);
}

function TimerRow({ timer, handle }: { timer: TimerDefinition; handle: ReactNode }) {
  const up = timer.direction !== "countDown";
  const isDefault = timer.id === SHOW_TIMER_ID;
  const update = (partial: Partial<TimerDefinition>) => timerDefinitionActions.updateTimerDefinition(timer.id, partial);
  return (
    <ListRowCard columns={COLUMNS}>
      <TextField size="small" value={timer.name} onChange={(e) => update({ name: e.target.value })} slotProps={{ htmlInput: { "aria-label": "Timer name" } }} />
      <StartingAtField timer={timer} />
      <ColourPicker value={timer.color} label={`Colour of ${timer.name}`} onPick={(color) => update({ color })} />
      <Tooltip title={up ? "The timer will count up" : "The timer will count down"}>
        <IconButton aria-label={up ? "Count Up" : "Count Down"} onClick={() => update({ direction: up ? "countDown" : "countUp" })}>
          {up ? <ArrowUpwardIcon /> : <ArrowDownwardIcon />}
        </IconButton>
      </Tooltip>
      <Tooltip title="The timer will go into negative numbers instead of stopping at zero.">
        <Checkbox checked={!!timer.allowNegative} onChange={(e) => update({ allowNegative: e.target.checked })} slotProps={{ input: { "aria-label": "Allow Negative" } }} />
      </Tooltip>
      <Tooltip title={isDefault ? "Default timer cannot be deleted" : "Delete timer"}>
        {/* A disabled button gets no pointer events, so the default timer's tooltip sits on a span. */}
        <span>
          <IconButton
            aria-label={isDefault ? "Default timer cannot be deleted" : `Delete timer ${timer.name}`}
            aria-disabled={isDefault}
            onClick={() => void deleteTimer(timer)}
            sx={{ opacity: isDefault ? 0.4 : 1, "&:hover": { color: isDefault ? undefined : "error.main" } }}
          >
            <DeleteOutlineIcon />
          </IconButton>
        </span>
      </Tooltip>
      {handle}
    </ListRowCard>
  );
}

export function TimersSection() {
  const timers = useShowSelector((s) => s.settings.timers);
  const ids = useShowSelector((s) => s.settings.timers.map((t) => t.id), shallowListEqual);
  const byId = new Map(timers.map((t) => [t.id, t]));
  return (
    <SettingsCard title="Customize Timers">
      <ListHeader columns={COLUMNS} labels={["Name", "Starting At", "Color", "Direction", "Negatives", "Delete", ""]} />
      <SortableRows
        label="Timers"
        ids={ids}
        onMove={(from, to) => timerDefinitionActions.moveTimerDefinitionPosition(from, to)}
        renderRow={(id, _index, handle) => {
          const timer = byId.get(id);
          return timer ? <TimerRow timer={timer} handle={handle} /> : null;
        }}
      />
      <Box sx={{ mt: 1.5 }}>
        <Button
          startIcon={<AddIcon />}
          onClick={() =>
            timerDefinitionActions.addTimerDefinition({ name: "New Timer", color: paletteColour(timers.length), direction: "countUp", startingAt: 0, allowNegative: false })
          }
        >
          Add Timer
        </Button>
      </Box>
    </SettingsCard>
  );
}
