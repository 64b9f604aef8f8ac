// The go-to-cue popover: a cue number typed (with or without its category's short hand), Enter
// goes there; several matches are stepped through with further Enters.
import { InputAdornment, Paper, Popover, TextField, Typography } from "@mui/material";
import { useState } from "react";
import { matchMessage } from "./cueLookup";
import type { CueNavigation } from "./useCueNavigation";
import { uiActions, useAppDispatch, useAppSelector } from "../uiStore/uiStore";

export function GoToCuePopover({ navigation }: { navigation: CueNavigation }) {
  const open = useAppSelector((s) => s.window.goToCuePopover);
  const dispatch = useAppDispatch();
  const [query, setQuery] = useState("");
  const [step, setStep] = useState<{ query: string; index: number; count: number } | null>(null);
  const close = () => {
    dispatch(uiActions.setGoToCuePopover(false));
    setStep(null);
  };
  const enter = () => {
    const matches = navigation.cuesByNumber(query);
    if (matches.length === 0) return setStep({ query, index: 0, count: 0 });
    const index = step && step.query === query && step.count === matches.length ? (step.index + 1) % matches.length : 0;
    navigation.goToCue(matches[index].id, { closePopover: matches.length === 1 });
    if (matches.length === 1) return setStep(null);
    setStep({ query, index, count: matches.length });
  };
  const message = step ? matchMessage(step.index, step.count) : "";
  return (
    <Popover
      open={open}
      onClose={close}
      anchorReference="anchorPosition"
      anchorPosition={{ top: 80, left: typeof window === "undefined" ? 0 : window.innerWidth - 12 }}
      transformOrigin={{ vertical: "top", horizontal: "right" }}
      slotProps={{ paper: { id: "GoToCuePopover" } }}
    >
      <Paper sx={{ p: 1.5, width: 300 }}>
        <TextField
          id="GoToCueInput"
          autoFocus
          fullWidth
          size="small"
          value={query}
          onChange={(e) => {
            setQuery(e.target.value);
            setStep(null);
          }}
          onKeyDown={(e) => {
            if (e.key === "Enter") {
              e.preventDefault();
              enter();
            }
          }}
          slotProps={{ input: { startAdornment: <InputAdornment position="start">Go to Cue: </InputAdornment> } }}
        />
        {message && (
          <Typography data-testid="go-to-cue-message" variant="caption" color={step?.count === 0 ? "error" : "text.secondary"} sx={{ display: "block", mt: 1 }}>
            {message}
          </Typography>
        )}
      </Paper>
    </Popover>
  );
}
