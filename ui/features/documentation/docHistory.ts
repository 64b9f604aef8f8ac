// The window's own page history (back and forward), apart from the browser's.

export interface DocHistory {
  entries: string[];
  position: number;
}

export const startHistory = (id: string): DocHistory => ({ entries: [id], position: 0 });

// A page shown by navigation: the forward entries go, unless the page is already the current entry.
export function visit(history: DocHistory, id: string): DocHistory {
  if (history.entries[history.position] === id) return history;
  return { entries: [...history.entries.slice(0, history.position + 1), id], position: history.position + 1 };
}

export function step(history: DocHistory, delta: -1 | 1): DocHistory {
  const position = history.position + delta;
  if (position < 0 || position >= history.entries.length) return history;
  return { entries: history.entries, position };
}

export const canGoBack = (h: DocHistory) => h.position > 0;
export const canGoForward = (h: DocHistory) => h.position < h.entries.length - 1;

// The page a URL fragment names ("#Merging%20Shows" -> "Merging Shows"), or null.
export function fragmentPage(hash: string): string | null {
  const raw = hash.startsWith("#") ? hash.slice(1) : hash;
  if (raw === "") return null;
  try {
    return decodeURIComponent(raw);
  } catch {
    return null;
  }
}

export const pageFragment = (id: string) => `#${encodeURIComponent(id)}`;
