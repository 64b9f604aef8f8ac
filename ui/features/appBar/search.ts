// The search over the show's cues and the script's text: both normalised alike, so that a
// straight apostrophe finds a curly one and punctuation never stands between words.
import type { CueState, VisibleCueCategory } from "../cues/cueTypes";
import { normaliseSearchText } from "./cueLookup";

export const MAX_RESULTS = 100;
const MAX_PER_PAGE = 20;
const SNIPPET_RADIUS = 40;

export interface Snippet {
  before: string;
  match: string;
  after: string;
}

export type SearchField = "number" | "description" | "notes" | "flagNote" | "category";

export interface CueResult {
  kind: "cue";
  cueId: string;
  page: number;
  position: number; // 0 the top of the page .. 1 its bottom
  fields: SearchField[];
  snippet: Snippet | null;
  label: string; // short hand + "-" + number
}

export interface ScriptResult {
  kind: "script";
  page: number;
  position: number;
  snippet: Snippet;
}

export type SearchResult = CueResult | ScriptResult;

const APOSTROPHE = /['\u2019\u2018\u0060\u02BC]/;
const WORD_CHAR = /[\p{L}\p{N} ]/u;

/** The search normalisation with, for each character kept, its index in the original text. */
export function normaliseWithMap(text: string): { text: string; map: number[] } {
  let out = "";
  const map: number[] = [];
  let pendingSpace = -1;
  for (let i = 0; i < text.length; i += 1) {
    // Lower case first, as the plain normalisation does (one letter may lower to two characters).
    for (const ch of text[i].toLowerCase()) {
      if (APOSTROPHE.test(ch)) continue;
      if (ch === " " || !WORD_CHAR.test(ch)) {
        if (pendingSpace < 0) pendingSpace = i;
        continue;
      }
      if (pendingSpace >= 0 && out !== "") {
        out += " ";
        map.push(pendingSpace);
      }
      pendingSpace = -1;
      out += ch;
      map.push(i);
    }
  }
  return { text: out, map };
}

function snippetAt(original: string, map: number[], start: number, length: number): Snippet {
  const from = map[start];
  const to = map[start + length - 1] + 1;
  const left = Math.max(0, from - SNIPPET_RADIUS);
  const right = Math.min(original.length, to + SNIPPET_RADIUS);
  return {
    before: (left > 0 ? "…" : "") + original.slice(left, from),
    match: original.slice(from, to),
    after: original.slice(to, right) + (right < original.length ? "…" : ""),
  };
}

function findIn(text: string, query: string): Snippet | null {
  const normalised = normaliseWithMap(text);
  const at = normalised.text.indexOf(query);
  return at < 0 ? null : snippetAt(text, normalised.map, at, query.length);
}

const compact = (text: string) => normaliseSearchText(text).replace(/[\s-]+/g, "");

export interface CueSearchInput {
  cues: readonly CueState[];
  categories: ReadonlyMap<string, VisibleCueCategory> | readonly VisibleCueCategory[];
  /** The cue's height in points of its page, for its relative position; 842 (A4) when unknown. */
  pageHeight?(page: number): number | null;
}

const flagNoteOf = (cue: CueState) => cue.cueExtensions.find((e) => e.flag)?.flag?.note ?? "";

export function searchCues(rawQuery: string, { cues, categories, pageHeight }: CueSearchInput): CueResult[] {
  const query = normaliseSearchText(rawQuery);
  if (query === "") return [];
  const byId = new Map(Array.isArray(categories) ? categories.map((c) => [c.id, c]) : [...(categories as ReadonlyMap<string, VisibleCueCategory>)]);
  const tight = query.replace(/[\s-]+/g, "");
  const results: CueResult[] = [];
  for (const cue of cues) {
    const category = byId.get(cue.cueCategory);
    const shortHand = category?.shortHand ?? "";
    const fullName = category?.fullName ?? "";
    const fields: SearchField[] = [];
    let snippet: Snippet | null = null;
    if (compact(cue.cueNumber) === tight) fields.push("number");
    for (const [field, text] of [["description", cue.cueDescription ?? ""], ["notes", cue.cueNotes ?? ""], ["flagNote", flagNoteOf(cue)]] as const) {
      const found = findIn(text, query);
      if (!found) continue;
      fields.push(field);
      snippet ??= found;
    }
    const number = compact(cue.cueNumber);
    if (
      compact(shortHand) + number === tight ||
      compact(fullName) + number === tight ||
      (shortHand !== "" && compact(shortHand).includes(tight)) ||
      (fullName !== "" && compact(fullName).includes(tight))
    )
      fields.push("category");
    if (!fields.length) continue;
    const height = pageHeight?.(cue.cuePosition.page) ?? 842;
    results.push({
      kind: "cue",
      cueId: cue.id,
      page: cue.cuePosition.page,
      position: Math.min(1, Math.max(0, 1 - cue.cuePosition.y / (height || 842))),
      fields,
      snippet,
      label: `${shortHand}-${cue.cueNumber}`,
    });
  }
  return results;
}

/** One page's text as its items, each with its top as a part of the page height. */
export interface PageText {
  page: number;
  items: readonly { str: string; top: number }[];
}

export function searchScript(rawQuery: string, pages: readonly PageText[]): ScriptResult[] {
  const query = normaliseSearchText(rawQuery);
  const results: ScriptResult[] = [];
  if (query === "") return results;
  for (const { page, items } of pages) {
    let text = "";
    const starts: number[] = [];
    for (const item of items) {
      if (text !== "") text += " ";
      starts.push(text.length);
      text += item.str;
    }
    const normalised = normaliseWithMap(text);
    let perPage = 0;
    for (let at = normalised.text.indexOf(query); at >= 0 && perPage < MAX_PER_PAGE; at = normalised.text.indexOf(query, at + query.length)) {
      if (results.length >= MAX_RESULTS) return results;
      const original = normalised.map[at];
      let item = 0;
      while (item + 1 < starts.length && starts[item + 1] <= original) item += 1;
      results.push({ kind: "script", page, position: items[item]?.top ?? 0, snippet: snippetAt(text, normalised.map, at, query.length) });
      perPage += 1;
    }
  }
  return results;
}

/** Cue and script results in the order of the script: by page, then place on the page. */
export function mergeResults(cues: readonly CueResult[], script: readonly ScriptResult[]): SearchResult[] {
  return [...cues, ...script].sort((a, b) => a.page - b.page || a.position - b.position);
}

/** The footer: every result counted, the current one (from 0) when there is one. */
export function resultsFooter(total: number, current: number | null, query: string): string {
  if (total === 0) return query.trim() === "" ? "" : "No matches";
  const noun = `result${total === 1 ? "" : "s"}`;
  return current === null ? `${total} ${noun}` : `${current + 1} of ${total} ${noun}`;
}

/** The next current result after Enter (or Shift+Enter), wrapping; null stays null backwards. */
export function stepResult(current: number | null, shown: number, backwards: boolean): number | null {
  if (shown === 0) return null;
  if (current === null) return backwards ? null : 0;
  return backwards ? (current - 1 + shown) % shown : (current + 1) % shown;
}

/** The viewer's own find query: trimmed of what is neither letter nor digit at either end. */
export function viewerFindQuery(query: string): string {
  return query.trim().replace(/^[^\p{L}\p{N}]+|[^\p{L}\p{N}]+$/gu, "").replace(/\s+/g, " ");
}
