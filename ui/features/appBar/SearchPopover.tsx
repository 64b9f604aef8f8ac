// The search popover: cues (number, description, notes, flag note, category) and the script's
// text in one list in script order; Enter steps through it. While it is open the viewer's own
// find highlights the query on the pages.
import { Box, List, ListItemButton, ListItemText, Paper, Popover, TextField, Typography } from "@mui/material";
import { useEffect, useMemo, useRef, useState } from "react";
import { useViewer } from "../documentWindow/viewer/ViewerContext";
import { pdfjs } from "../documentWindow/viewer/pdfjsAdapter";
import type { CueState, VisibleCueCategory } from "../cues/cueTypes";
import { userSettingsActions } from "../show/userSettingsActions";
import { uiActions, useAppDispatch, useAppSelector } from "../uiStore/uiStore";
import { MAX_RESULTS, mergeResults, resultsFooter, searchCues, searchScript, stepResult, viewerFindQuery, type PageText, type SearchResult, type Snippet } from "./search";
import type { CueNavigation } from "./useCueNavigation";
import { useBarListsModel } from "./barListsModel";

type Viewer = ReturnType<typeof useViewer>;
type ViewerApp = NonNullable<NonNullable<Viewer["window"]>["PDFViewerApplication"]>;
const FIND_DELAY_MS = 250;

interface TextItem {
  str?: string;
  transform?: number[];
}

// Every page's text with each item's top as a part of its page height.
async function scriptText(app: ViewerApp): Promise<PageText[]> {
  const doc = app.pdfDocument;
  if (!doc) return [];
  const pages: PageText[] = [];
  for (let n = 1; n <= doc.numPages; n += 1) {
    const page = await doc.getPage(n);
    const height = page.view[3] - page.view[1] || 1;
    const content = await page.getTextContent();
    const items = (content.items as TextItem[])
      .filter((item) => typeof item.str === "string")
      .map((item) => ({ str: item.str!, top: Math.min(1, Math.max(0, 1 - (item.transform?.[5] ?? 0) / height)) }));
    pages.push({ page: n, items });
  }
  return pages;
}

// While the search popover drives the viewer's find, its matches are highlighted where they are:
// the view stays where the user is.
// (The find controller scrolls, and turns pages, only while its `_scrollMatches` is set.)
const quietControllers = new WeakMap<object, { quiet: boolean }>();
function quieted(app: ViewerApp): { quiet: boolean } {
  const controller = app.findController as unknown as { _scrollMatches?: boolean };
  let state = quietControllers.get(controller);
  if (!state) {
    const own = { quiet: false };
    state = own;
    quietControllers.set(controller, own);
    let scrollMatches = controller._scrollMatches ?? false;
    Object.defineProperty(controller, "_scrollMatches", {
      configurable: true,
      get: () => !own.quiet && scrollMatches,
      set: (value: boolean) => void (scrollMatches = value),
    });
  }
  return state;
}

function findInViewer(app: ViewerApp | undefined, query: string): void {
  if (!app) return;
  const state = quieted(app);
  if (query === "") {
    state.quiet = false;
    app.eventBus.dispatch("findbarclose", { source: app });
    return;
  }
  state.quiet = true;
  app.eventBus.dispatch("find", { source: app, type: "", query, phraseSearch: true, caseSensitive: false, entireWord: false, highlightAll: true, findPrevious: false, matchDiacritics: false });
}

function Marked({ snippet }: { snippet: Snippet }) {
  return (
    <>
      {snippet.before}
      <Box component="mark" sx={{ bgcolor: "primary.light", color: "inherit", borderRadius: 0.5 }}>
        {snippet.match}
      </Box>
      {snippet.after}
    </>
  );
}

export function SearchPopover({ navigation }: { navigation: CueNavigation }) {
  const model = useBarListsModel();
  const open = useAppSelector((s) => s.window.searchPopover);
  const dispatch = useAppDispatch();
  const viewer = useViewer();
  const [query, setQuery] = useState("");
  const [current, setCurrent] = useState<number | null>(null);
  const [pages, setPages] = useState<PageText[]>([]);
  const app = viewer.window?.PDFViewerApplication;
  const textOf = useRef<{ doc: unknown; pages: Promise<PageText[]> } | null>(null);

  useEffect(() => {
    if (!open || !app?.pdfDocument) return;
    if (textOf.current?.doc !== app.pdfDocument) textOf.current = { doc: app.pdfDocument, pages: scriptText(app).catch(() => []) };
    let live = true;
    void textOf.current.pages.then((p) => live && setPages(p));
    return () => {
      live = false;
    };
  }, [open, app, viewer.ready]);

  // The viewer's highlights follow the query a moment after the last keystroke.
  useEffect(() => {
    if (!open) return;
    const timer = setTimeout(() => findInViewer(app, viewerFindQuery(query)), FIND_DELAY_MS);
    return () => clearTimeout(timer);
  }, [open, query, app]);
  useEffect(() => {
    if (!open && app) findInViewer(app, "");
  }, [open, app]);

  const all = useMemo<SearchResult[]>(() => {
    const categories = [...model.categories.values()] as unknown as VisibleCueCategory[];
    const cues = searchCues(query, {
      cues: model.cues as CueState[],
      categories,
      pageHeight: (page) => pdfjs.getPageHeight(viewer.document, page, viewer.zoom),
    });
    return mergeResults(cues, searchScript(query, pages));
  }, [query, model.cues, model.categories, pages, viewer.document, viewer.zoom]);
  const shown = all.slice(0, MAX_RESULTS);

  const openResult = (result: SearchResult) => {
    if (result.kind === "cue") {
      navigation.goToCue(result.cueId);
      return;
    }
    userSettingsActions.setCurrentWindow("pdf");
    const container = pdfjs.getViewerDomReference(viewer.document);
    const offset = pdfjs.pageOffsetInViewer(viewer.document, result.page);
    const element = pdfjs.getPageDomReference(viewer.document, result.page);
    if (container && offset && element) container.scrollTo({ top: Math.max(0, offset.top + result.position * element.getBoundingClientRect().height - 100) });
  };
  const choose = (index: number) => {
    setCurrent(index);
    openResult(shown[index]);
  };

  return (
    <Popover
      open={open}
      onClose={() => dispatch(uiActions.setSearchPopover(false))}
      anchorReference="anchorPosition"
      anchorPosition={{ top: 80, left: typeof window === "undefined" ? 0 : window.innerWidth / 2 }}
      transformOrigin={{ vertical: "top", horizontal: "center" }}
      slotProps={{ paper: { id: "SearchPopover" } }}
    >
      <Paper sx={{ p: 1.5, width: "min(320px, 90vw)" }}>
        <TextField
          id="SearchInput"
          label="Search"
          autoFocus
          fullWidth
          size="small"
          value={query}
          onChange={(e) => {
            setQuery(e.target.value);
            setCurrent(null);
          }}
          onKeyDown={(e) => {
            if (e.key !== "Enter") return;
            e.preventDefault();
            const next = stepResult(current, shown.length, e.shiftKey);
            if (next !== null) choose(next);
          }}
        />
        <List dense sx={{ maxHeight: 360, overflowY: "auto" }} data-testid="search-results">
          {shown.map((result, i) => {
            const secondary = result.kind === "cue" ? `${result.label} · Page ${result.page}` : `Script · Page ${result.page}`;
            return (
              <ListItemButton key={`${result.kind}-${i}`} selected={i === current} onClick={() => choose(i)} data-result-kind={result.kind}>
                <ListItemText
                  primary={result.snippet ? <Marked snippet={result.snippet} /> : result.kind === "cue" ? result.label : ""}
                  secondary={secondary}
                  slotProps={{ primary: { sx: { fontSize: 13 } }, secondary: { sx: { fontSize: 11 } } }}
                />
              </ListItemButton>
            );
          })}
        </List>
        <Typography data-testid="search-footer" variant="caption" color="text.secondary">
          {resultsFooter(all.length, current, query)}
        </Typography>
      </Paper>
    </Popover>
  );
}
