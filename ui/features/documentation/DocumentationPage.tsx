// The documentation window: the manual's page list, back and forward, the search with its
// result list, and the current page.
import ArrowBackIcon from "@mui/icons-material/ArrowBack";
import ArrowForwardIcon from "@mui/icons-material/ArrowForward";
import MenuIcon from "@mui/icons-material/Menu";
import {
  AppBar, Box, Button, ButtonGroup, Drawer, IconButton, List, ListItemButton, ListItemIcon, ListItemText, Tooltip,
  Typography, useMediaQuery,
} from "@mui/material";
import { useCallback, useEffect, useRef, useState } from "react";
import { appInvoke, currentWindowLabel } from "../../foundation/appInvoke";
import { useBlockContextMenu } from "../../foundation/pageHooks";
import { SeamlessTitleBar } from "../../foundation/titleBar/SeamlessTitleBar";
import { useAppEvent } from "../../foundation/useAppEvent";
import { DocMarkdown } from "./DocMarkdown";
import { DocSearchField } from "./DocSearchField";
import { DOCUMENTATION_PAGES, START_PAGE, documentationPage } from "./documentationPages";
import { canGoBack, canGoForward, fragmentPage, pageFragment, startHistory, step, visit, type DocHistory } from "./docHistory";
import "./documentation.css";

const BAR_HEIGHT = 80;
const BAND_HEIGHT = 30;
const LIST_WIDTH = 280;

function startPage(): string {
  const named = fragmentPage(window.location.hash);
  return named !== null && documentationPage(named) ? named : START_PAGE;
}

export function DocumentationPage() {
  useBlockContextMenu();
  const wide = useMediaQuery("(min-width:800px)");
  const showTitle = useMediaQuery("(min-width:600px)");
  const [current, setCurrent] = useState(startPage);
  const [highlight, setHighlight] = useState("");
  const [history, setHistory] = useState<DocHistory>(() => startHistory(current));
  const [drawerOpen, setDrawerOpen] = useState(false);
  const shown = useRef({ current, history, wide });
  shown.current = { current, history, wide };
  const body = useRef<HTMLDivElement | null>(null);
  const searchInput = useRef<HTMLInputElement | null>(null);

  useEffect(() => {
    window.history.replaceState({ page: shown.current.current }, "", pageFragment(shown.current.current));
  }, []);

  useEffect(() => {
    appInvoke("set_documentation_last_page_command", { page: current });
  }, [current]);

  useEffect(() => {
    const rows = document.querySelectorAll<HTMLElement>("[data-page]");
    Array.from(rows).find((row) => row.dataset.page === current)?.scrollIntoView?.({ block: "nearest" });
  }, [current]);

  // A new page starts at its top, or at the first searched word when a search led there.
  useEffect(() => {
    const mark = body.current?.querySelector("main [data-testid=doc-highlight]");
    if (mark) mark.scrollIntoView?.({ block: "center" });
    else body.current?.scrollTo?.({ top: 0 });
  }, [current, highlight]);

  const navigate = useCallback((id: string, searchText?: string) => {
    if (!documentationPage(id)) return;
    if (id !== shown.current.current) window.history.pushState({ page: id }, "", pageFragment(id));
    setCurrent(id);
    if (searchText !== undefined) setHighlight(searchText);
    setHistory((h) => visit(h, id));
    if (!shown.current.wide) setDrawerOpen(false);
  }, []);

  const go = (delta: -1 | 1) => {
    const next = step(shown.current.history, delta);
    if (next === shown.current.history) return;
    const id = next.entries[next.position];
    window.history.pushState({ page: id }, "", pageFragment(id));
    setHistory(next);
    setCurrent(id);
  };

  useEffect(() => {
    const onPop = (e: PopStateEvent) => {
      const fromState = e.state && typeof e.state.page === "string" ? e.state.page : null;
      const id = fromState ?? fragmentPage(window.location.hash);
      if (id !== null && documentationPage(id)) setCurrent(id);
    };
    window.addEventListener("popstate", onPop);
    return () => window.removeEventListener("popstate", onPop);
  }, []);

  // The core sends the page request to every window; only this one listens.
  useAppEvent<unknown>("OpenDocumentation", (e) => {
    if (typeof e.payload === "string") navigate(e.payload);
  });
  useAppEvent("OpenFind", () => {
    searchInput.current?.focus();
    searchInput.current?.select();
  }, { target: { kind: "Window", label: currentWindowLabel() } });

  const page = documentationPage(current) ?? DOCUMENTATION_PAGES[0];
  const pageList = (
    <List dense data-testid="doc-page-list" sx={{ py: 1 }}>
      {DOCUMENTATION_PAGES.map((p) => (
        <ListItemButton key={p.id} selected={p.id === current} onClick={() => navigate(p.id)} data-page={p.id}>
          <ListItemIcon sx={{ minWidth: 36 }}><p.icon fontSize="small" /></ListItemIcon>
          <ListItemText primary={p.title} />
        </ListItemButton>
      ))}
    </List>
  );

  return (
    <Box ref={body} className="window-root-container" sx={{ bgcolor: "background.default", color: "text.primary" }}>
      <AppBar position="fixed" elevation={1} sx={{ height: BAR_HEIGHT, zIndex: (t) => t.zIndex.drawer + 1 }}>
        <SeamlessTitleBar title="Documentation" height={BAND_HEIGHT} buttonWidth={40} controlButtonHeight={BAND_HEIGHT}
          textColor="inherit" forceShow />
        <Box sx={{ display: "flex", alignItems: "center", gap: 1.5, px: 1.5, height: BAR_HEIGHT - BAND_HEIGHT }}>
          {!wide && (
            <IconButton color="inherit" aria-label="Pages" onClick={() => setDrawerOpen((o) => !o)}>
              <MenuIcon />
            </IconButton>
          )}
          <ButtonGroup variant="contained" disableElevation sx={{ borderRadius: 2, overflow: "hidden", "& .MuiButton-root": { height: 32, minWidth: 36, px: 0 } }}>
            <Tooltip title="Go back">
              <span><Button aria-label="Go back" color="inherit" sx={{ color: "text.primary" }} disabled={!canGoBack(history)} onClick={() => go(-1)}><ArrowBackIcon fontSize="small" /></Button></span>
            </Tooltip>
            <Tooltip title="Go forward">
              <span><Button aria-label="Go forward" color="inherit" sx={{ color: "text.primary" }} disabled={!canGoForward(history)} onClick={() => go(1)}><ArrowForwardIcon fontSize="small" /></Button></span>
            </Tooltip>
          </ButtonGroup>
          {showTitle && <Typography variant="subtitle1" noWrap sx={{ fontWeight: 600 }} data-testid="doc-bar-title">{page.title}</Typography>}
          <Box sx={{ flexGrow: 1 }} />
          <DocSearchField inputRef={searchInput} onChoose={(id, query) => navigate(id, query)} onClearHighlight={() => setHighlight("")} />
        </Box>
      </AppBar>
      {wide ? (
        <Drawer variant="permanent" sx={{ width: LIST_WIDTH, flexShrink: 0, "& .MuiDrawer-paper": { width: LIST_WIDTH, top: BAR_HEIGHT, height: `calc(100% - ${BAR_HEIGHT}px)` } }}>
          {pageList}
        </Drawer>
      ) : (
        <Drawer open={drawerOpen} onClose={() => setDrawerOpen(false)} sx={{ "& .MuiDrawer-paper": { width: LIST_WIDTH, top: BAR_HEIGHT, height: `calc(100% - ${BAR_HEIGHT}px)` } }}>
          {pageList}
        </Drawer>
      )}
      <Box component="main" sx={{ ml: wide ? `${LIST_WIDTH}px` : 0, mt: `${BAR_HEIGHT}px`, p: "32px", minWidth: 0 }}>
        <Typography variant="h4" component="h1" sx={{ mb: 2 }} data-testid="doc-page-title">{page.title}</Typography>
        <DocMarkdown markdown={page.markdown} highlight={highlight} onNavigate={navigate} />
      </Box>
    </Box>
  );
}
