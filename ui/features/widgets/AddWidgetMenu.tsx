// The plus button and its list of widget kinds; a group opens its items in a side panel. Near
// the window's right edge (the app bar) the list opens leftwards, with the side panel to its
// left, so that neither leaves the window.
//
// Every new widget goes to 20, 20 at the kind's minimum size, on top of what is there.
import Add from "@mui/icons-material/Add";
import ChevronRight from "@mui/icons-material/ChevronRight";
import { Box, Button, Paper, Tooltip } from "@mui/material";
import { useEffect, useRef, useState } from "react";
import { userSettingsActions, type LayoutTarget } from "../show/userSettingsActions";
import { ADD_WIDGET_MENU, widgetDefinition, type MenuItem } from "./widgetKinds";

const entrySx = { justifyContent: "flex-start", textTransform: "none", color: "text.primary", width: "100%", "&:hover": { color: "primary.main" } } as const;
// A column whatever the surroundings say (the app bar keeps its contents on one line).
const columnSx = { display: "flex", flexDirection: "column", whiteSpace: "nowrap" } as const;
const LIST_WIDTH = 180;
const NEW_WIDGET_PLACE = { x: 20, y: 20, horizontalAnchor: "left", verticalAnchor: "top" } as const;

export function AddWidgetMenu({ layoutTarget = "performance", compact = false, opens = "right" }: { layoutTarget?: LayoutTarget; compact?: boolean; opens?: "right" | "left" }) {
  const [open, setOpen] = useState(false);
  const [group, setGroup] = useState<number | null>(null);
  const root = useRef<HTMLDivElement>(null);
  const closing = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(() => {
    if (!open) return;
    const outside = (event: Event) => {
      const target = event.target as HTMLElement | null;
      if (root.current?.contains(target) || target?.closest?.("[data-app-dropdown-keep]")) return;
      setOpen(false);
    };
    const escape = (event: KeyboardEvent) => event.key === "Escape" && setOpen(false);
    // A press inside an embedded frame (the PDF view) takes the window's focus away.
    const blur = () => setOpen(false);
    document.addEventListener("pointerdown", outside, true);
    document.addEventListener("keydown", escape);
    window.addEventListener("blur", blur);
    return () => {
      document.removeEventListener("pointerdown", outside, true);
      document.removeEventListener("keydown", escape);
      window.removeEventListener("blur", blur);
    };
  }, [open]);
  useEffect(() => () => void (closing.current && clearTimeout(closing.current)), []);

  const keep = () => void (closing.current && clearTimeout(closing.current));
  const leave = () => {
    keep();
    closing.current = setTimeout(() => setGroup(null), 100);
  };
  const choose = (item: MenuItem) => {
    setOpen(false);
    setGroup(null);
    const size = { ...widgetDefinition(item.widgetType).minimumSize };
    userSettingsActions.addWidget(item.widgetType, undefined, NEW_WIDGET_PLACE, size, layoutTarget);
  };

  return (
    <Box ref={root} sx={{ position: "relative", display: "inline-flex" }}>
      <Tooltip title="Add Widget">
        <Button variant="contained" size={compact ? "small" : "medium"} aria-label="Add Widget" onClick={() => setOpen((o) => !o)} sx={compact ? { minWidth: 32, px: 0.5 } : undefined}>
          <Add />
        </Button>
      </Tooltip>
      {open && (
        <Paper role="menu" data-testid="add-widget-list" onPointerLeave={leave} onPointerEnter={keep} sx={{ ...columnSx, position: "absolute", top: "100%", [opens === "right" ? "left" : "right"]: 0, mt: 0.5, width: LIST_WIDTH, maxHeight: "60vh", overflowY: "auto", overflowX: "hidden", zIndex: 1400, py: 0.5 }}>
          {ADD_WIDGET_MENU.map((entry, index) =>
            entry.group ? (
              <Button key={entry.label} role="menuitem" sx={entrySx} endIcon={<ChevronRight />} onPointerEnter={() => (keep(), setGroup(index))} onClick={() => setGroup(index)}>
                <Box component="span" sx={{ flex: 1, textAlign: "left" }}>{entry.label}</Box>
              </Button>
            ) : (
              <Button key={entry.label} role="menuitem" sx={entrySx} onPointerEnter={() => setGroup(null)} onClick={() => choose(entry.items[0])}>
                {entry.label}
              </Button>
            ),
          )}
        </Paper>
      )}
      {open && group !== null && (
        <Paper role="menu" data-testid="add-widget-group" onPointerEnter={keep} onPointerLeave={leave} elevation={8} sx={{ ...columnSx, position: "absolute", top: "100%", [opens === "right" ? "left" : "right"]: LIST_WIDTH + 4, mt: 0.5 + group * 4.5, minWidth: LIST_WIDTH, zIndex: 1401, py: 0.5 }}>
          {ADD_WIDGET_MENU[group].items.map((item) => (
            <Button key={item.label} role="menuitem" sx={entrySx} onClick={() => choose(item)}>
              {item.label}
            </Button>
          ))}
        </Paper>
      )}
    </Box>
  );
}
