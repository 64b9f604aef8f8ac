// The searched words marked in a page's text, matched literally and ignoring letter case, the
// highlight without its surrounding blanks: it is the query a hit was found for, and the index
// found that hit by the words alone (a trailing blank would leave a word before a full stop
// unmarked on the very page it was found on).
import { Children, Fragment, type ReactNode } from "react";

export const HIGHLIGHT_BACKGROUND = "rgba(255, 213, 79, 0.3)";
export const MARK_STYLE = { background: HIGHLIGHT_BACKGROUND, color: "inherit" } as const;

export function highlightParts(text: string, highlight: string): Array<{ text: string; marked: boolean }> {
  const needle = highlight.trim();
  if (needle === "") return [{ text, marked: false }];
  const pattern = new RegExp(needle.replace(/[.*+?^${}()|[\]\\]/g, "\\$&"), "giu");
  const parts: Array<{ text: string; marked: boolean }> = [];
  let last = 0;
  for (const match of text.matchAll(pattern)) {
    const at = match.index ?? 0;
    if (at > last) parts.push({ text: text.slice(last, at), marked: false });
    parts.push({ text: match[0], marked: true });
    last = at + match[0].length;
  }
  if (last < text.length) parts.push({ text: text.slice(last), marked: false });
  return parts;
}

// A text cut around its first marked occurrence: a line too narrow for all of it can give way on
// both sides and keep the occurrence in view. Null when the highlight does not occur.
export function splitAtFirstMatch(text: string, highlight: string): { before: string; match: string; after: string } | null {
  const parts = highlightParts(text, highlight);
  const at = parts.findIndex((part) => part.marked);
  if (at < 0) return null;
  const join = (list: typeof parts) => list.map((part) => part.text).join("");
  return { before: join(parts.slice(0, at)), match: parts[at].text, after: join(parts.slice(at + 1)) };
}

// The string children of an element with the highlight marked; other children are left alone
// (the elements that hold text mark their own).
export function highlightChildren(children: ReactNode, highlight: string, testId = "doc-highlight"): ReactNode {
  if (highlight.trim() === "") return children;
  return Children.map(children, (child) => {
    if (typeof child !== "string") return child;
    return highlightParts(child, highlight).map((part, i) =>
      part.marked ? (
        <mark key={i} data-testid={testId} style={MARK_STYLE}>{part.text}</mark>
      ) : (
        <Fragment key={i}>{part.text}</Fragment>
      ));
  });
}
