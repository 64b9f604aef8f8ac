// The document window's app bar: the view switch and clock at the left; the visible categories,
// go to cue and find in the middle; the edit tools, the lists and the mode switch at the right.
// On narrow windows in edit mode the bar becomes two panels side by side that slide sideways.
import { Badge, Box, IconButton, Switch, Tooltip, Typography } from "@mui/material";
import UndoIcon from "@mui/icons-material/Undo";
import RedoIcon from "@mui/icons-material/Redo";
import DeleteIcon from "@mui/icons-material/Delete";
import SearchIcon from "@mui/icons-material/Search";
import MyLocationIcon from "@mui/icons-material/MyLocation";
import SettingsIcon from "@mui/icons-material/Settings";
import AddBoxIcon from "@mui/icons-material/AddBox";
import { memo, useCallback, useEffect, useRef, useState, useSyncExternalStore, type ReactNode } from "react";
import type { DocumentModel, ShowViewMode } from "../documentWindow/documentModel";
import { ResetShowButton } from "../documentWindow/reset/ResetShow";
import { subscribeStores } from "../show/stores";
import { openSettingsDialog } from "../settings/openSettings";
import { ViewSwitchButton } from "../tableView/DocumentTableLayer";
import { uiActions, uiOperations, useAppDispatch, useAppSelector } from "../uiStore/uiStore";
import { FlaggedCuesButton, VisibleCuesSelect, WarningsButton } from "./AppBarLists";
import { CustomizeControls } from "./CustomizeControls";
import { PerformanceModeOptions } from "../documentWindow/performance/PerformanceModeOptions";
import { GoToCuePopover } from "./GoToCuePopover";
import { SearchPopover } from "./SearchPopover";
import { canRedo, canUndo, redo, subscribeToUndo, undo } from "./undoRedo";
import type { CueNavigation } from "./useCueNavigation";
import { slideTarget, SLIDE_EASING } from "./panelSwipe";
import { AnimatedGroup } from "./AnimatedGroup";
import { BarListsModel } from "./barListsModel";
import { timeOfDay } from "../widgets/timeText";
import { editSelectionActions } from "../show/sessionActions";

function useWindowWidth(): number {
  const [width, setWidth] = useState(() => window.innerWidth);
  useEffect(() => {
    const resize = () => setWidth(window.innerWidth);
    window.addEventListener("resize", resize);
    return () => window.removeEventListener("resize", resize);
  }, []);
  return width;
}

// The bar renders again with every change of the show: the parts that do not show the change are
// memoised.
const ModeSwitch = memo(function ModeSwitch({ mode, onChange, wide }: { mode: ShowViewMode; onChange(mode: ShowViewMode): void; wide: boolean }) {
  const editing = mode === "editMode";
  const word = (text: string, active: boolean, target: ShowViewMode) =>
    wide && (
      <Typography component="span" onClick={() => onChange(target)} sx={{ cursor: "pointer", opacity: active ? 1 : 0.45, transition: "opacity 300ms", userSelect: "none", fontSize: 14 }}>
        {text}
      </Typography>
    );
  return (
    <Box sx={{ display: "flex", alignItems: "center" }}>
      {word("Edit", editing, "editMode")}
      <Switch
        color="warning"
        checked={!editing}
        disabled={mode === "customizeViewMode"}
        onChange={(e) => onChange(e.target.checked ? "performanceMode" : "editMode")}
        slotProps={{ input: { "aria-label": "Performance mode" } }}
      />
      {word("Performance", !editing, "performanceMode")}
    </Box>
  );
});


const Clock = memo(function Clock() {
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout>;
    const tick = () => {
      setNow(new Date());
      timer = setTimeout(tick, 1000 - (Date.now() % 1000));
    };
    timer = setTimeout(tick, 1000 - (Date.now() % 1000));
    return () => clearTimeout(timer);
  }, []);
  return (
    <Typography data-testid="performance-clock" sx={{ fontVariantNumeric: "tabular-nums", fontSize: 14 }}>
      {timeOfDay(now)}
    </Typography>
  );
});

const Group = ({ children, id }: { children: ReactNode; id?: string }) => (
  <Box id={id} sx={{ display: "flex", alignItems: "center", gap: 0.25 }}>
    {children}
  </Box>
);

function Tool({ title, id, disabled, onClick, children, ariaLabel }: { title: string; id: string; disabled?: boolean; onClick(): void; children: ReactNode; ariaLabel?: string }) {
  return (
    <Tooltip title={title}>
      <span>
        <IconButton id={id} aria-label={ariaLabel ?? title} disabled={disabled} onClick={onClick} size="medium">
          {children}
        </IconButton>
      </span>
    </Tooltip>
  );
}

// Whether undo and redo can step, read again after every change of the show or of the PDF's steps.
// A show change is heard while an undo or redo is still running, before its manager has moved the
// step to the other stack: it is read once the running task's code is done.
function subscribeUndoAndShow(listener: () => void): () => void {
  const undo = subscribeToUndo(listener);
  const show = subscribeStores(() => queueMicrotask(listener));
  return () => {
    undo();
    show();
  };
}
const undoAvailability = () => `${canUndo()} ${canRedo()}`;

const NOTHING_SELECTED: string[] = [];

const EditTools = memo(function EditTools({ selected, refreshWarnings }: { selected: string[]; refreshWarnings(): void }) {
  useSyncExternalStore(subscribeUndoAndShow, undoAvailability);
  return (
    <Group id="AppBarEditTools">
      <Tool title="Undo" id="UndoButton" disabled={!canUndo()} onClick={() => undo(refreshWarnings)}>
        <UndoIcon />
      </Tool>
      <Tool title="Redo" id="RedoButton" disabled={!canRedo()} onClick={() => redo(refreshWarnings)}>
        <RedoIcon />
      </Tool>
      <Tool title="Delete Cue" id="DeleteCueButton" disabled={selected.length === 0} onClick={() => uiOperations(refreshWarnings).deleteCuesAndCleanUp(editSelectionActions.getSelectedCues())}>
        <Badge badgeContent={selected.length} color="error" sx={{ "& .MuiBadge-badge": { fontSize: 8, minWidth: 16, height: 16 } }}>
          <DeleteIcon />
        </Badge>
      </Tool>
    </Group>
  );
});

const SettingsTools = memo(function SettingsTools() {
  const dispatch = useAppDispatch();
  const open = useAppSelector((s) => s.window.addCueColumnOpen);
  return (
    <Group id="AppBarSettingsTools">
      <Tool title="Show File Settings" id="ShowFileSettingsButton" onClick={() => openSettingsDialog()}>
        <SettingsIcon />
      </Tool>
      <Tool title="Add Cues" ariaLabel="Show Add Cue buttons" id="AddCuesButton" onClick={() => dispatch(uiActions.setAddCueColumnOpen(!open))}>
        <AddBoxIcon />
      </Tool>
    </Group>
  );
});

const NavigationTools = memo(function NavigationTools() {
  const dispatch = useAppDispatch();
  const state = useAppSelector((s) => s.window);
  return (
    <Group id="AppBarNavigationTools">
      <Tool title="Go to Cue" id="GoToCueButton" onClick={() => dispatch(uiActions.setGoToCuePopover(!state.goToCuePopover))}>
        <MyLocationIcon />
      </Tool>
      <Tool title="Find" id="FindButton" onClick={() => dispatch(uiActions.setSearchPopover(!state.searchPopover))}>
        <SearchIcon />
      </Tool>
    </Group>
  );
});
const ViewSwitch = memo(ViewSwitchButton);
const ResetShow = memo(ResetShowButton);
const Customize = memo(CustomizeControls);
const PerformanceOptions = memo(PerformanceModeOptions);
const GoToCue = memo(GoToCuePopover);

// Two panels side by side on narrow windows: a swipe ends on the nearer one.
function SlidingPanels({ first, second }: { first: ReactNode; second: ReactNode }) {
  const [panel, setPanel] = useState<0 | 1>(0);
  const [drag, setDrag] = useState<number | null>(null);
  const start = useRef<{ x: number; t: number } | null>(null);
  const swallowClick = useRef(false);
  const dispatch = useAppDispatch();
  const width = useRef<HTMLDivElement | null>(null);
  const panelWidth = () => width.current?.clientWidth ?? window.innerWidth;
  return (
    <Box
      ref={width}
      id="AppBarPanels"
      data-panel={panel}
      sx={{ flex: 1, overflow: "hidden", touchAction: "pan-y", height: "100%" }}
      onPointerDown={(e) => {
        start.current = { x: e.clientX, t: e.timeStamp };
        swallowClick.current = false;
      }}
      onPointerMove={(e) => {
        if (!start.current || e.buttons === 0) return;
        const dx = e.clientX - start.current.x;
        if (Math.abs(dx) > 8) {
          if (drag === null) dispatch(uiActions.notifyAppBarSwipeStart());
          setDrag(dx);
        }
      }}
      onPointerUp={(e) => {
        const begun = start.current;
        start.current = null;
        if (!begun || drag === null) return setDrag(null);
        const dx = e.clientX - begun.x;
        const speed = dx / Math.max(1, e.timeStamp - begun.t);
        swallowClick.current = true;
        setPanel(slideTarget(panel, dx, speed, panelWidth()));
        setDrag(null);
      }}
      onClickCapture={(e) => {
        if (swallowClick.current) {
          swallowClick.current = false;
          e.stopPropagation();
          e.preventDefault();
        }
      }}
    >
      <Box
        sx={{
          display: "flex",
          width: "200%",
          height: "100%",
          transform: `translateX(calc(${-panel * 50}% + ${drag ?? 0}px))`,
          transition: drag === null ? `transform 220ms ${SLIDE_EASING}` : "none",
        }}
      >
        {[first, second].map((content, i) => (
          <Box
            key={i}
            sx={{
              width: "50%",
              display: "flex",
              alignItems: "center",
              gap: 1,
              opacity: i === panel ? 1 : 0,
              transition: "opacity 220ms",
              maskImage: i === panel ? "none" : "linear-gradient(to right, transparent, black 24px)",
            }}
            data-panel-index={i}
            aria-hidden={i !== panel}
          >
            {content}
          </Box>
        ))}
      </Box>
    </Box>
  );
}

export interface DocumentAppBarProps {
  model: DocumentModel;
  mode: ShowViewMode;
  setMode(mode: ShowViewMode): void;
  navigation: CueNavigation;
  refreshWarnings(): void;
}

// Memoised: a Go changes the session, not what the bar shows (the window gives it a model that
// keeps its identity then); its layout renders again only when what that shows changes.
export const DocumentAppBar = memo(function DocumentAppBar({ model, mode, setMode, navigation, refreshWarnings }: DocumentAppBarProps) {
  const selected = model.mode === "editMode" ? model.selection : NOTHING_SELECTED;
  return (
    <BarListsModel.Provider value={model}>
      <BarLayout categories={model.categories} selected={selected} mode={mode} setMode={setMode} navigation={navigation} refreshWarnings={refreshWarnings} />
    </BarListsModel.Provider>
  );
});

interface BarLayoutProps extends Omit<DocumentAppBarProps, "model"> {
  categories: DocumentModel["categories"];
  selected: string[];
}

const BarLayout = memo(function BarLayout({ categories, selected, mode, setMode, navigation, refreshWarnings }: BarLayoutProps) {
  const width = useWindowWidth();
  const editLayout = useCallback(() => setMode("customizeViewMode"), [setMode]);
  const doneCustomizing = useCallback(() => setMode("performanceMode"), [setMode]);
  const editing = mode === "editMode";
  const customizing = mode === "customizeViewMode";
  const lists = (
    <Group id="AppBarLists">
      <FlaggedCuesButton navigation={navigation} />
      <WarningsButton navigation={navigation} refresh={refreshWarnings} />
    </Group>
  );
  const modeSwitch = !customizing && <ModeSwitch mode={mode} onChange={setMode} wide={width > 799} />;
  const bar = { height: 48, minHeight: 48, px: "12px", display: "flex", alignItems: "center", gap: 1.5, bgcolor: "additionalLayers.layer1", color: "text.primary" };
  const popovers = (
    <>
      <GoToCue navigation={navigation} />
      <SearchPopover navigation={navigation} />
    </>
  );
  if (editing && width <= 600) {
    return (
      <Box id="MyAppBar" data-mode={mode} sx={bar}>
        <SlidingPanels
          first={
            <>
              <ViewSwitch />
              <NavigationTools />
            </>
          }
          second={
            <>
              <EditTools selected={selected} refreshWarnings={refreshWarnings} />
              {lists}
              <SettingsTools />
            </>
          }
        />
        {modeSwitch}
        {popovers}
      </Box>
    );
  }
  return (
    <Box id="MyAppBar" data-mode={mode} sx={bar}>
      <Box sx={{ display: "flex", alignItems: "center", gap: 1.5, flex: 1, minWidth: 0 }}>
        <ViewSwitch />
        <AnimatedGroup shown={!editing}>
          <Clock />
        </AnimatedGroup>
      </Box>
      <AnimatedGroup shown={!customizing}>
        <Box sx={{ display: "flex", alignItems: "center", gap: 1 }}>
          <AnimatedGroup shown={width > 1000}>
            <VisibleCuesSelect categories={categories} />
          </AnimatedGroup>
          <NavigationTools />
          <AnimatedGroup shown={mode === "performanceMode"}>
            <ResetShow />
          </AnimatedGroup>
        </Box>
      </AnimatedGroup>
      {/* Never narrower than its controls (the left side gives way instead): squeezed, they
          were drawn over the middle's from the window's minimum width up to some 850 px. */}
      <Box sx={{ display: "flex", alignItems: "center", gap: 1, flex: 1, justifyContent: "flex-end", minWidth: "max-content" }}>
        <AnimatedGroup shown={editing}>
          <EditTools selected={selected} refreshWarnings={refreshWarnings} />
        </AnimatedGroup>
        <AnimatedGroup shown={editing}>{lists}</AnimatedGroup>
        <AnimatedGroup shown={editing && width <= 799}>
          <SettingsTools />
        </AnimatedGroup>
        <AnimatedGroup shown={customizing}>
          <Customize onDone={doneCustomizing} />
        </AnimatedGroup>
        <AnimatedGroup shown={!customizing}>
          <Box sx={{ display: "flex", alignItems: "center", gap: 0.5 }}>
            {modeSwitch}
            <PerformanceOptions onEditLayout={editLayout} />
          </Box>
        </AnimatedGroup>
      </Box>
      {popovers}
    </Box>
  );
});
