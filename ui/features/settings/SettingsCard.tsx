// The pieces the settings sections are built of: titled cards, list rows, row headers and the
// round colour picker.
import { Box, Paper, Typography } from "@mui/material";
import { useEffect, useRef, useState, type ReactNode } from "react";

export function SettingsCard({ title, children }: { title: string; children: ReactNode }) {
  return (
    <Paper variant="outlined" sx={{ p: 2, mb: 2, borderRadius: 2 }} aria-label={title} role="group">
      <Typography variant="subtitle1" sx={{ fontWeight: 600, mb: 1.5 }}>
        {title}
      </Typography>
      {children}
    </Paper>
  );
}

export function ListHeader({ columns, labels }: { columns: string; labels: readonly string[] }) {
  return (
    <Box sx={{ display: "grid", gridTemplateColumns: columns, alignItems: "center", gap: 1, px: "5px", pb: 0.5, color: "text.secondary" }}>
      {labels.map((label, i) => (
        <Typography key={i} variant="caption" sx={{ fontWeight: 600 }}>
          {label}
        </Typography>
      ))}
    </Box>
  );
}

export function ListRowCard({ columns, children }: { columns: string; children: ReactNode }) {
  return (
    <Box
      sx={{
        display: "grid",
        gridTemplateColumns: columns,
        alignItems: "center",
        gap: 1,
        p: "5px",
        bgcolor: "background.paper",
        border: 1,
        borderColor: "divider",
        borderRadius: "8px",
        boxShadow: 1,
      }}
    >
      {children}
    </Box>
  );
}

// The native picker reports every step of a drag as input; only its final choice (its change
// event) is stored, so one pick is one change of the show.
export function ColourPicker({ value, label, onPick }: { value: string; label: string; onPick(colour: string): void }) {
  const [shown, setShown] = useState(value);
  const input = useRef<HTMLInputElement>(null);
  const pick = useRef(onPick);
  pick.current = onPick;
  useEffect(() => setShown(value), [value]);
  useEffect(() => {
    const element = input.current;
    if (!element) return;
    const changed = () => pick.current(element.value);
    element.addEventListener("change", changed);
    return () => element.removeEventListener("change", changed);
  }, []);
  return (
    <Box
      component="label"
      sx={{ width: 30, height: 30, borderRadius: "50%", bgcolor: shown, border: 1, borderColor: "divider", cursor: "pointer", position: "relative", display: "inline-block" }}
    >
      <input
        ref={input}
        type="color"
        aria-label={label}
        value={/^#[0-9a-fA-F]{6}$/.test(shown) ? shown.toLowerCase() : "#000000"}
        onInput={(e) => setShown((e.target as HTMLInputElement).value)}
        onChange={() => undefined}
        style={{ position: "absolute", inset: 0, opacity: 0, width: "100%", height: "100%", cursor: "pointer", border: 0, padding: 0 }}
      />
    </Box>
  );
}
