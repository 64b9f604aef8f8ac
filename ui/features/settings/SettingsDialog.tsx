// The settings dialog of the document window: a searchable list of sections beside the shown
// section's content. It is the page's "settings" modal; openSettings.ts opens and closes it.
import CategoryIcon from "@mui/icons-material/Category";
import CloseIcon from "@mui/icons-material/Close";
import HubIcon from "@mui/icons-material/Hub";
import PublicIcon from "@mui/icons-material/Public";
import SearchIcon from "@mui/icons-material/Search";
import TimerIcon from "@mui/icons-material/Timer";
import TuneIcon from "@mui/icons-material/Tune";
import WarningAmberIcon from "@mui/icons-material/WarningAmber";
import { Box, Dialog, DialogTitle, Fade, IconButton, InputAdornment, Tab, Tabs, TextField, Typography, useMediaQuery } from "@mui/material";
import { useEffect, useMemo, useRef, useState, type ReactElement } from "react";
import { currentPlatform } from "../../foundation/platform";
import { useShowSelector } from "../show/hooks";
import { userSettingsSelectors } from "../show/selectors";
import { userSettingsActions } from "../show/userSettingsActions";
import { measurePages } from "../documentWindow/viewer/pageLayout";
import { useViewer } from "../documentWindow/viewer/ViewerContext";
import { createWarningsScheduler, currentWarningsCheck, uiActions, useAppDispatch, useAppSelector, type UiStore } from "../uiStore/uiStore";
import { closeSettingsDialog } from "./openSettings";
import { useSettingsStore } from "./useSettingsStore";
import { searchSettingsSections, shownSection, SETTINGS_SECTIONS, type SettingsSection, type SettingsSectionId } from "./settingsSections";
import { CueCategoriesSection } from "./sections/CueCategoriesSection";
import { DisplaySection } from "./sections/DisplaySection";
import { GlobalSection } from "./sections/GlobalSection";
import { NetworkingSection } from "./sections/NetworkingSection";
import { TimersSection } from "./sections/TimersSection";
import { WarningsSection } from "./sections/WarningsSection";

const ICONS: Record<SettingsSectionId, ReactElement> = {
  display: <TuneIcon />,
  cueCategories: <CategoryIcon />,
  timers: <TimerIcon />,
  warnings: <WarningAmberIcon />,
  networking: <HubIcon />,
  global: <PublicIcon />,
};
const PANEL_WIDTH = 264;
const RAIL_WIDTH = 60;
const HOVER_OPEN_MS = 80;
const isSectionId = (value: unknown): value is SettingsSectionId => SETTINGS_SECTIONS.some((s) => s.id === value);

function SearchField({ query, setQuery, autoFocus }: { query: string; setQuery(text: string): void; autoFocus?: boolean }) {
  return (
    <TextField
      size="small"
      fullWidth
      autoFocus={autoFocus}
      placeholder="Search settings…"
      value={query}
      onChange={(e) => setQuery(e.target.value)}
      slotProps={{
        htmlInput: { "aria-label": "Search settings" },
        input: {
          startAdornment: (
            <InputAdornment position="start">
              <SearchIcon fontSize="small" />
            </InputAdornment>
          ),
          endAdornment: query ? (
            <InputAdornment position="end">
              <IconButton size="small" aria-label="Clear search" onClick={() => setQuery("")}>
                <CloseIcon fontSize="small" />
              </IconButton>
            </InputAdornment>
          ) : undefined,
        },
      }}
    />
  );
}

function SectionTabs({ sections, shown, compact, onChoose }: { sections: SettingsSection[]; shown: SettingsSectionId | null; compact: boolean; onChoose(id: SettingsSectionId): void }) {
  return (
    <Tabs
      orientation="vertical"
      aria-label="Settings sections"
      value={shown ?? false}
      onChange={(_e, id) => onChoose(id)}
      sx={{ "& .MuiTabs-indicator": { left: 0 } }}
    >
      {sections.map((section) => (
        <Tab
          key={section.id}
          value={section.id}
          icon={ICONS[section.id]}
          iconPosition="start"
          aria-label={section.title}
          onKeyDown={(e) => {
            if (e.key === "Enter" || e.key === " ") {
              e.preventDefault();
              onChoose(section.id);
            }
          }}
          label={
            compact ? undefined : (
              <Box sx={{ textAlign: "left", minWidth: 0 }}>
                <Typography sx={{ fontSize: 14, fontWeight: 600, textTransform: "none" }}>{section.title}</Typography>
                <Typography variant="caption" color="text.secondary" sx={{ textTransform: "none", display: "block" }}>
                  {section.description}
                </Typography>
              </Box>
            )
          }
          sx={{ justifyContent: "flex-start", minHeight: 56, minWidth: 0, px: compact ? 2.25 : 2, alignItems: "center" }}
        />
      ))}
    </Tabs>
  );
}

// On narrow windows the section list is a rail that opens as a panel while the pointer rests on
// it, on a tap or by its search button.
function SectionList({ narrow, query, setQuery, sections, shown, onChoose }: {
  narrow: boolean;
  query: string;
  setQuery(text: string): void;
  sections: SettingsSection[];
  shown: SettingsSectionId | null;
  onChoose(id: SettingsSectionId): void;
}) {
  const [expanded, setExpanded] = useState(false);
  const [searchFocus, setSearchFocus] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const touch = useRef(false);
  useEffect(() => () => void (timer.current && clearTimeout(timer.current)), []);
  const open = !narrow || expanded;
  const list = (
    <>
      {open ? (
        <Box sx={{ p: 1.5 }}>
          <SearchField query={query} setQuery={setQuery} autoFocus={narrow && searchFocus} />
        </Box>
      ) : (
        <Box sx={{ display: "flex", justifyContent: "center", py: 1.5 }}>
          <IconButton aria-label="Search settings" onClick={() => (setSearchFocus(true), setExpanded(true))}>
            <SearchIcon />
          </IconButton>
        </Box>
      )}
      <SectionTabs
        sections={sections}
        shown={shown}
        compact={!open}
        onChoose={(id) => {
          onChoose(id);
          if (narrow && touch.current) setExpanded(false);
        }}
      />
      {sections.length === 0 && open && (
        <Typography variant="body2" color="text.secondary" sx={{ px: 2, py: 1 }}>
          No matches for “{query}”.
        </Typography>
      )}
    </>
  );
  if (!narrow) return <Box sx={{ width: PANEL_WIDTH, flexShrink: 0, borderRight: 1, borderColor: "divider", overflowY: "auto" }}>{list}</Box>;
  return (
    <Box sx={{ width: RAIL_WIDTH, flexShrink: 0, position: "relative" }}>
      <Box
        data-testid="settings-section-rail"
        onPointerDown={(e) => {
          touch.current = e.pointerType === "touch";
          if (touch.current) setExpanded(true);
        }}
        onPointerEnter={(e) => {
          if (e.pointerType === "touch") return;
          timer.current = setTimeout(() => setExpanded(true), HOVER_OPEN_MS);
        }}
        onPointerLeave={(e) => {
          if (e.pointerType === "touch") return;
          if (timer.current) clearTimeout(timer.current);
          setExpanded(false);
          setSearchFocus(false);
        }}
        onKeyDown={(e) => {
          if (e.key === "Escape" && expanded) {
            e.stopPropagation();
            setExpanded(false);
          }
        }}
        sx={{
          position: "absolute",
          inset: "0 auto 0 0",
          width: expanded ? PANEL_WIDTH : RAIL_WIDTH,
          transition: "width 160ms ease",
          bgcolor: "background.paper",
          borderRight: 1,
          borderColor: "divider",
          zIndex: 3,
          overflowX: "hidden",
          overflowY: "auto",
          boxShadow: expanded ? 4 : 0,
        }}
      >
        {list}
      </Box>
    </Box>
  );
}

function pageWidthsOf(viewer: ReturnType<typeof useViewer>): number[] | undefined {
  if (!viewer.document || !viewer.ready) return undefined;
  const pages = measurePages(viewer.document, viewer.zoom);
  return pages.length ? pages.map((p) => p.widthPoints) : undefined;
}

function SettingsContent({ section, pageWidths, recheckWarnings }: { section: SettingsSectionId; pageWidths?: number[]; recheckWarnings(): void }) {
  switch (section) {
    case "display":
      return <DisplaySection />;
    case "cueCategories":
      return <CueCategoriesSection recheckWarnings={recheckWarnings} />;
    case "timers":
      return <TimersSection />;
    case "warnings":
      return <WarningsSection pageWidths={pageWidths} recheckWarnings={recheckWarnings} />;
    case "networking":
      return <NetworkingSection recheckWarnings={recheckWarnings} />;
    case "global":
      return <GlobalSection />;
  }
}

function SettingsDialogBody({ store }: { store: UiStore }) {
  const dispatch = useAppDispatch();
  const viewer = useViewer();
  const narrow = useMediaQuery("(max-width:900px)");
  const [query, setQuery] = useState("");
  const windowSection = useAppSelector((s) => s.window.activeSettingsSection);
  const userSection = useShowSelector((s) => userSettingsSelectors.userSettings(s)?.activeSettingsSection ?? null);
  const sections = searchSettingsSections(query, currentPlatform().isInShell);
  const chosen = isSectionId(windowSection) ? windowSection : isSectionId(userSection) ? userSection : null;
  const shown = shownSection(chosen, sections);
  const pageWidths = useMemo(() => pageWidthsOf(viewer), [viewer]);
  const scheduler = useMemo(() => createWarningsScheduler(store), [store]);
  const recheckWarnings = () => scheduler({ ...currentWarningsCheck(), pageWidths });
  const choose = (id: SettingsSectionId) => {
    dispatch(uiActions.setFullscreenModal({ modal: "settings", settingsSection: id }));
    userSettingsActions.setActiveSettingsSection(id);
  };
  const title = SETTINGS_SECTIONS.find((s) => s.id === shown)?.title;
  return (
    <Box sx={{ display: "flex", flex: 1, minHeight: 0 }}>
      <SectionList narrow={narrow} query={query} setQuery={setQuery} sections={sections} shown={shown} onChoose={choose} />
      <Box sx={{ flex: 1, minWidth: 0, overflowY: "auto", px: 3, py: 2 }} data-testid="settings-content">
        {shown ? (
          <Fade in key={shown} timeout={180}>
            <Box sx={{ maxWidth: 900 }} data-section={shown}>
              <Typography variant="h6" sx={{ fontWeight: 700, mb: 2 }}>
                {title}
              </Typography>
              <SettingsContent section={shown} pageWidths={pageWidths} recheckWarnings={recheckWarnings} />
            </Box>
          </Fade>
        ) : (
          <Typography color="text.secondary">No matches for “{query}”.</Typography>
        )}
      </Box>
    </Box>
  );
}

/** Mounted once in the document window; shows itself while the page's modal is "settings". */
export function SettingsDialog() {
  const store = useSettingsStore();
  const open = useAppSelector((s) => s.window.currentFullscreenModal === "settings");
  return (
    <Dialog
      open={open}
      onClose={closeSettingsDialog}
      maxWidth="xl"
      fullWidth
      aria-label="Settings"
      slotProps={{ paper: { sx: { height: "min(900px, 90vh)", display: "flex", flexDirection: "column" } } }}
    >
      <DialogTitle sx={{ display: "flex", alignItems: "center", justifyContent: "space-between", py: 1.5, borderBottom: 1, borderColor: "divider" }}>
        Settings
        <IconButton aria-label="Close settings" onClick={closeSettingsDialog}>
          <CloseIcon />
        </IconButton>
      </DialogTitle>
      {open && <SettingsDialogBody store={store} />}
    </Dialog>
  );
}
