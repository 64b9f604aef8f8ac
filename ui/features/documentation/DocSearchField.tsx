// The search field of the documentation window and its result list: Enter and Shift+Enter step
// through the results, each step showing that page with the searched words marked.
import ClearIcon from "@mui/icons-material/Clear";
import SearchIcon from "@mui/icons-material/Search";
import { Box, ClickAwayListener, IconButton, InputAdornment, InputBase, List, ListItemButton, Paper, Typography } from "@mui/material";
import { useEffect, useRef, useState, type KeyboardEvent, type RefObject } from "react";
import { DOCUMENTATION_PAGES } from "./documentationPages";
import type { SearchResult } from "./docSearch";
import { highlightChildren } from "./highlight";
import { useDocSearch } from "./useDocSearch";

export interface DocSearchFieldProps {
  inputRef: RefObject<HTMLInputElement | null>;
  onChoose: (pageId: string, query: string) => void;
  onClearHighlight: () => void;
}

export function resultCountText(count: number, selected: number | null): string {
  const noun = count === 1 ? "result" : "results";
  return selected === null ? `${count} ${noun}` : `${selected + 1} of ${count} ${noun}`;
}

export function DocSearchField({ inputRef, onChoose, onClearHighlight }: DocSearchFieldProps) {
  const [query, setQuery] = useState("");
  const [results, setResults] = useState<SearchResult[]>([]);
  const [open, setOpen] = useState(false);
  const [selected, setSelected] = useState<number | null>(null);
  const rows = useRef<Array<HTMLDivElement | null>>([]);
  const search = useDocSearch(DOCUMENTATION_PAGES, (found) => {
    setResults(found);
    setOpen(found.length > 0);
  });

  const change = (text: string) => {
    setQuery(text);
    setSelected(null);
    search(text);
    if (text.trim() === "") {
      setResults([]);
      setOpen(false);
      onClearHighlight();
    }
  };

  const choose = (index: number) => {
    setSelected(index);
    onChoose(results[index].id, query);
  };

  useEffect(() => {
    if (selected !== null) rows.current[selected]?.scrollIntoView?.({ block: "nearest" });
  }, [selected]);

  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === "Escape") {
      e.preventDefault();
      setOpen(false);
      setSelected(null);
      inputRef.current?.blur();
    } else if (e.key === "Enter") {
      e.preventDefault();
      const n = results.length;
      if (n === 0) return;
      if (e.shiftKey) {
        if (selected !== null) choose((selected - 1 + n) % n);
      } else {
        choose(selected === null ? 0 : (selected + 1) % n);
      }
    }
  };

  return (
    <ClickAwayListener onClickAway={() => setOpen(false)}>
      <Box sx={{ position: "relative", width: "100%", maxWidth: 260 }}>
        <Paper elevation={0} sx={{ display: "flex", alignItems: "center", px: 1, height: 34, borderRadius: 2 }}>
          <SearchIcon fontSize="small" sx={{ color: "text.secondary", mr: 0.5 }} />
          <InputBase
            inputRef={inputRef}
            value={query}
            placeholder="Search docs..."
            inputProps={{ "aria-label": "Search docs...", "data-testid": "doc-search" }}
            onChange={(e) => change(e.target.value)}
            onFocus={() => results.length > 0 && setOpen(true)}
            onKeyDown={onKeyDown}
            sx={{ flexGrow: 1, fontSize: 14 }}
            endAdornment={query !== "" && (
              <InputAdornment position="end">
                <IconButton size="small" aria-label="Clear search" onClick={() => change("")}><ClearIcon fontSize="small" /></IconButton>
              </InputAdornment>
            )}
          />
        </Paper>
        {open && results.length > 0 && (
          <Paper elevation={8} data-testid="doc-search-results"
            sx={{ position: "absolute", top: 40, right: 0, width: 400, maxWidth: "calc(100vw - 24px)", zIndex: 10, color: "text.primary" }}>
            <List dense disablePadding sx={{ maxHeight: 380, overflowY: "auto" }}>
              {results.map((r, i) => (
                <ListItemButton key={r.id} ref={(el) => { rows.current[i] = el; }} selected={i === selected} onClick={() => choose(i)}
                  data-testid="doc-search-result" >
                  {/* The title and its snippet share one line; the snippet gives way first. */}
                  <Box sx={{ minWidth: 0, display: "flex", alignItems: "baseline", gap: 1, width: "100%" }}>
                    <Typography variant="body2" noWrap sx={{ fontWeight: 600, flexShrink: 0, maxWidth: "50%" }} data-testid="doc-search-title">
                      {r.title}
                    </Typography>
                    <Typography variant="caption" component="div" color="text.secondary" data-testid="doc-search-snippet" noWrap
                      sx={{ minWidth: 0, flex: 1 }}>
                      {highlightChildren(r.snippet, query, "doc-snippet-highlight")}
                    </Typography>
                  </Box>
                </ListItemButton>
              ))}
            </List>
            <Typography variant="caption" component="div" color="text.secondary" sx={{ px: 2, py: 0.75, borderTop: 1, borderColor: "divider" }}
              data-testid="doc-search-count">
              {resultCountText(results.length, selected)}
            </Typography>
          </Paper>
        )}
      </Box>
    </ClickAwayListener>
  );
}
