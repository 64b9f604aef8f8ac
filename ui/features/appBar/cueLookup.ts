// Going to a cue by its number and the text normalisation of the search.
import type { CueState, VisibleCueCategory } from "../cues/cueTypes";

const compact = (text: string) => text.replace(/[\s-]+/g, "").toLowerCase();

/**
 * The cues a go-to-cue query names: short hand and number together ("lx1", "LX-1", "LX 1");
 * failing that, a number among the visible categories; failing that, every cue of the category
 * whose short hand it is.
 */
export function cuesForQuery(query: string, cues: readonly CueState[], categories: readonly VisibleCueCategory[]): CueState[] {
  const wanted = compact(query);
  if (wanted === "") return [];
  const byId = new Map(categories.map((category) => [category.id, category]));
  const shortHand = (cue: CueState) => byId.get(cue.cueCategory)?.shortHand ?? "";
  const named = cues.filter((cue) => compact(shortHand(cue) + cue.cueNumber) === wanted);
  if (named.length) return named;
  const numbered = cues.filter((cue) => byId.get(cue.cueCategory)?.visible && compact(cue.cueNumber) === wanted);
  if (numbered.length) return numbered;
  const category = categories.find((c) => compact(c.shortHand) === wanted);
  return category ? cues.filter((cue) => cue.cueCategory === category.id) : [];
}

/** The message of the go-to-cue popover after an Enter that landed on match `index` (from 0) of `count`. */
export function matchMessage(index: number, count: number): string {
  if (count === 0) return "Cue does not exist or is invisible";
  if (count === 1) return "";
  const next = index === count - 1 ? "first" : "next";
  return `Match ${index + 1} of ${count} — press Enter for ${next}`;
}

const APOSTROPHES = /['\u2019\u2018\u0060\u02BC]/g;

/** Search normalisation: lower case, apostrophes dropped, other punctuation runs to one space. */
export function normaliseSearchText(text: string): string {
  return text
    .toLowerCase()
    .replace(APOSTROPHES, "")
    .replace(/[^\p{L}\p{N} ]+/gu, " ")
    .replace(/ +/g, " ")
    .trim();
}
