// The manual's full-text search: one FlexSearch index over every page's title and Markdown, and
// the snippet each hit shows.
//
// Two repairs of snippets that would show plainly wrong text. A link or picture becomes its text
// alone before Markdown's marks are removed: removing the marks alone runs a link's target into
// its text ("See OSC APIOscApi."). And the query is looked for without its surrounding blanks:
// the index finds a page for "cue " by the word, and the snippet of that hit would otherwise
// miss it where the word is followed by a full stop or ends the page, and show the page's start.
import { Index } from "flexsearch";

export interface SearchablePage {
  id: string;
  title: string;
  markdown: string;
}

export interface SearchResult {
  id: string;
  title: string;
  snippet: string;
}

export const SEARCH_LIMIT = 10;
const SNIPPET_CONTEXT = 60;
const SNIPPET_FALLBACK = 120;

// The page as plain text: links and pictures as their text alone, Markdown's marks removed, all
// white space one blank.
export function plainText(markdown: string): string {
  return markdown
    .replace(/!?\[([^\]]*)\]\([^)]*\)/g, "$1")
    .replace(/[#*_`~>[\]()!]/g, "")
    .replace(/\s+/g, " ")
    .trim();
}

export function snippetFor(markdown: string, query: string): string {
  const text = plainText(markdown);
  const needle = query.trim().toLowerCase();
  const at = needle === "" ? -1 : text.toLowerCase().indexOf(needle);
  if (at < 0) return text.slice(0, SNIPPET_FALLBACK);
  const start = Math.max(0, at - SNIPPET_CONTEXT);
  const end = Math.min(text.length, at + needle.length + SNIPPET_CONTEXT);
  return `${start > 0 ? "..." : ""}${text.slice(start, end).trim()}${end < text.length ? "..." : ""}`;
}

export interface DocSearcher {
  search(query: string): SearchResult[];
}

export function createDocSearcher(pages: readonly SearchablePage[]): DocSearcher {
  const index = new Index({ tokenize: "forward" });
  pages.forEach((page, i) => index.add(i, `${page.title} ${page.markdown}`));
  return {
    search(query) {
      if (query.trim() === "") return [];
      const hits = index.search(query, { limit: SEARCH_LIMIT }) as number[];
      return hits.map((i) => pages[i]).filter(Boolean).map((page) => ({
        id: page.id, title: page.title, snippet: snippetFor(page.markdown, query),
      }));
    },
  };
}
