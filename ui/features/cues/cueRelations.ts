// What several screens ask about a cue's relations (the PDF view, performance mode, the table,
// the widgets): where its destination arrow goes, whose page label it shows, whether its group
// is complete, which colour a hidden cue borrows, and stepping through the visible cues.
import type { CuePosition, CueStandbyState, CueState, VisibleCueCategory } from "./cueTypes";
import { isCueLink, isPageDestination } from "./cueTypes";
import { linkGroups } from "./linkGroups";
import { timeOrderedUuid } from "./timeOrderedUuid";

type Cue = Pick<CueState, "id" | "cueCategory" | "cueDestination" | "cuePosition">;
type Categories = readonly VisibleCueCategory[] | null | undefined;

export type ResolvedDestination =
  | { kind: "cue"; cueId: string }
  | { kind: "page"; pagePosition: CuePosition; anchorCueId: string };

/**
 * Follows the cue's {cueId} link to the first target whose category is visible, or to a hidden
 * target's own page destination; hidden targets without one pass the walk on along their own
 * link. Null for a cue without a link, a missing target or a cycle.
 */
export function resolveCueDestination(cue: Cue, cues: readonly Cue[], categories: Categories): ResolvedDestination | null {
  const groups = linkGroups(cues, categories);
  const visited = new Set<string>([cue.id]);
  let current: Cue = cue;
  while (isCueLink(current.cueDestination)) {
    const targetId = current.cueDestination.cueId;
    if (visited.has(targetId)) return null;
    visited.add(targetId);
    const target = groups.cueById(targetId);
    if (!target) return null;
    if (groups.isVisible(target.cueCategory)) return { kind: "cue", cueId: target.id };
    if (isPageDestination(target.cueDestination))
      return { kind: "page", pagePosition: target.cueDestination.pagePosition, anchorCueId: target.id };
    current = target;
  }
  return null;
}

export type CueArrowPlan<C extends Cue = Cue> =
  | { kind: "none" }
  | { kind: "page"; dest: CuePosition; destinationPage: number; pageOwnerId: string; strokeWidthMultiplier: 1 }
  | {
      kind: "linked";
      dest: C;
      destinationPage: number;
      linkedBodyId: string;
      isLinkedBodyToBody: true;
      strokeWidthMultiplier: 2;
    };

function pagePlan(dest: CuePosition, pageOwnerId: string): CueArrowPlan<never> {
  return { kind: "page", dest, destinationPage: dest.page, pageOwnerId, strokeWidthMultiplier: 1 };
}

function linkedPlan<C extends Cue>(target: C): CueArrowPlan<C> {
  return {
    kind: "linked",
    dest: target,
    destinationPage: target.cuePosition.page,
    linkedBodyId: target.id,
    isLinkedBodyToBody: true,
    strokeWidthMultiplier: 2,
  };
}

/** What to draw for a cue's destination (an arrow to a page point, a double-width arrow to a cue body, or nothing). */
export function cueArrowPlan<C extends Cue>(cue: C, cues: readonly C[] | null | undefined, categories: Categories): CueArrowPlan<C> {
  if (isPageDestination(cue.cueDestination)) return pagePlan(cue.cueDestination.pagePosition, cue.id);
  if (!cues || !isCueLink(cue.cueDestination)) return { kind: "none" };
  const groups = linkGroups(cues, categories);
  if (!categories) {
    const target = groups.cueById(cue.cueDestination.cueId);
    return target ? linkedPlan(target) : { kind: "none" };
  }
  const resolved = resolveCueDestination(cue, cues, categories);
  if (!resolved) return { kind: "none" };
  if (resolved.kind === "page") return pagePlan(resolved.pagePosition, resolved.anchorCueId);
  const target = groups.cueById(resolved.cueId);
  return target ? linkedPlan(target) : { kind: "none" };
}

/** The cue whose page label stands for this cue: the anchor of a link that resolves to a page, else the cue itself. */
export function labelOwnerCueId(cue: Cue, cues: readonly Cue[], categories: Categories): string {
  if (!categories || !isCueLink(cue.cueDestination)) return cue.id;
  const resolved = resolveCueDestination(cue, cues, categories);
  return resolved?.kind === "page" ? resolved.anchorCueId : cue.id;
}

/**
 * True when the cue's group has a member with a visible category and every such member is
 * complete or in a skipped category; false without categories.
 */
export function isGroupComplete(
  cues: readonly Cue[],
  categories: Categories,
  standbyStates: Readonly<Record<string, CueStandbyState | undefined>>,
  id: string,
): boolean {
  if (!categories) return false;
  const groups = linkGroups(cues, categories);
  let counted = 0;
  for (const member of groups.groupIdsOf(id)) {
    const categoryId = groups.cueById(member)?.cueCategory;
    if (!groups.isVisible(categoryId)) continue;
    counted++;
    const skipped = categoryId !== undefined && groups.categoryById(categoryId)?.visibility === "skipped";
    if (!skipped && standbyStates[member] !== "complete") return false;
  }
  return counted > 0;
}

/** A hidden cue's colour: its first visible group member's category colour; otherwise `fallback`. */
export function groupDisplayColor(cues: readonly Cue[], categories: Categories, id: string, fallback: string): string {
  const groups = linkGroups(cues, categories);
  const cue = groups.cueById(id);
  if (!cue || groups.isVisible(cue.cueCategory)) return fallback;
  const member = groups.firstVisibleIdOf(id);
  const memberCategory = member === null ? undefined : groups.cueById(member)?.cueCategory;
  return (memberCategory !== undefined && groups.categoryById(memberCategory)?.color) || fallback;
}

/** True when some member of the cue's group has a category that does not hide both its page label and its arrows. */
export function groupShowsLabelOrArrow(cues: readonly Cue[], categories: Categories, id: string): boolean {
  const groups = linkGroups(cues, categories);
  return groups.groupIdsOf(id).some((member) => {
    const settings = groups.categoryById(groups.cueById(member)?.cueCategory ?? "")?.settings;
    return !(settings?.hidePageLabel && settings?.arrowsHidden);
  });
}

/** c equals a or b, or lies strictly between them (in either order). */
export function isBetween(a: number, b: number, c: number): boolean {
  return c === a || c === b || (c > Math.min(a, b) && c < Math.max(a, b));
}

function categoryVisibility(categories: Categories, categoryId: string): string {
  const category = categories?.find((c) => c.id === categoryId);
  if (!category) return "visible";
  return category.visibility ?? (category.visible === false ? "hidden" : "visible");
}

/** The first cue after the last selected one (from the start when none is) whose category is "visible"; null at the end. */
export function nextVisibleCue<C extends Cue>(cues: readonly C[], categories: Categories, selectedIds: readonly string[]): C | null {
  const last = selectedIds.length > 0 ? cues.findIndex((cue) => cue.id === selectedIds[selectedIds.length - 1]) : -1;
  for (let i = last + 1; i < cues.length; i++)
    if (categoryVisibility(categories, cues[i].cueCategory) === "visible") return cues[i];
  return null;
}

/** The nearest cue before the last selected one whose category is "visible"; null when none is selected, it is first or unknown, or none is found. */
export function previousVisibleCue<C extends Cue>(cues: readonly C[], categories: Categories, selectedIds: readonly string[]): C | null {
  if (selectedIds.length === 0) return null;
  const last = cues.findIndex((cue) => cue.id === selectedIds[selectedIds.length - 1]);
  for (let i = last - 1; i >= 0; i--)
    if (categoryVisibility(categories, cues[i].cueCategory) === "visible") return cues[i];
  return null;
}

/** A new time-ordered UUID that no item of the list has as its id. */
export function uniqueId(items: readonly { id?: unknown }[]): string {
  const taken = new Set(items.map((item) => item.id));
  let id = timeOrderedUuid();
  while (taken.has(id)) id = timeOrderedUuid();
  return id;
}
