// Link groups: cues joined through {cueId} destinations, in either direction, fire together.
// The groups of a cue list are computed once per list object (and per category list for the
// visibility questions) and dropped with the list: the caches are weak.
import type { CueCategory, CueState, VisibleCueCategory } from "./cueTypes";
import { isCueLink } from "./cueTypes";

type LinkedCue = Pick<CueState, "id" | "cueDestination"> & Partial<Pick<CueState, "cueCategory">>;
type Category = Pick<CueCategory, "id"> & Partial<Pick<VisibleCueCategory, "visible">>;

/** Where each cue id is first listed, and the group (the ids linked with it, itself included, in list order) of each place. */
interface Groups {
  index: Map<string, number>;
  groupAt: (readonly string[])[];
}

function groupsOf(cues: readonly LinkedCue[]): Groups {
  const index = new Map<string, number>();
  cues.forEach((cue, i) => {
    if (!index.has(cue.id)) index.set(cue.id, i);
  });
  // Union-find over list places; links to missing cues join nothing. A repeated id stands for its
  // first cue: its links join that cue's place, so every group's root is a first place.
  const parent = cues.map((_, i) => i);
  const root = (i: number): number => {
    while (parent[i] !== i) {
      parent[i] = parent[parent[i]];
      i = parent[i];
    }
    return i;
  };
  cues.forEach((cue) => {
    if (!isCueLink(cue.cueDestination)) return;
    const target = index.get(cue.cueDestination.cueId);
    if (target === undefined) return;
    const [a, b] = [root(index.get(cue.id)!), root(target)];
    if (a !== b) parent[Math.max(a, b)] = Math.min(a, b);
  });
  // A root is the group's first place, so walking the list fills each group in list order.
  const groupAt = new Array<string[]>(cues.length);
  cues.forEach((cue, i) => {
    if (index.get(cue.id) !== i) return;  // a repeated id belongs to its first cue
    const r = root(i);
    if (r === i) groupAt[i] = [cue.id];
    else {
      groupAt[r].push(cue.id);
      groupAt[i] = groupAt[r];
    }
  });
  return { index, groupAt };
}

const groupCache = new WeakMap<readonly LinkedCue[], Groups>();

function cachedGroups(cues: readonly LinkedCue[]): Groups {
  let groups = groupCache.get(cues);
  if (!groups) {
    groups = groupsOf(cues);
    groupCache.set(cues, groups);
  }
  return groups;
}

function groupOf({ index, groupAt }: Groups, id: string): readonly string[] | undefined {
  const place = index.get(id);
  return place === undefined ? undefined : groupAt[place];
}

/** The ids plus every cue linked to them, repeated until nothing changes; in list order; ids that are no cue dropped. */
export function linkedGroupClosure(cues: readonly LinkedCue[], ids: readonly string[]): string[] {
  const groups = cachedGroups(cues);
  const wanted = new Set<string>();
  for (const id of ids) for (const member of groupOf(groups, id) ?? []) wanted.add(member);
  const seen = new Set<string>();
  const closure: string[] = [];
  for (const cue of cues) {
    if (wanted.has(cue.id) && !seen.has(cue.id)) {
      seen.add(cue.id);
      closure.push(cue.id);
    }
  }
  return closure;
}

export interface LinkGroups<C extends LinkedCue, K extends Category> {
  cueById(id: string): C | undefined;
  categoryById(id: string): K | undefined;
  /** The ids of the cue's link group in list order; [] for an unknown id. */
  groupIdsOf(id: string): readonly string[];
  /** The category's `visible`; true for an unknown category. */
  isVisible(categoryId: string | undefined): boolean;
  /** The first group member whose category is visible, or null. */
  firstVisibleIdOf(id: string): string | null;
  hasVisibleMember(id: string): boolean;
}

const structureCache = new WeakMap<readonly LinkedCue[], WeakMap<readonly Category[], LinkGroups<LinkedCue, Category>>>();
const NO_CATEGORIES: readonly Category[] = [];

function buildLinkGroups<C extends LinkedCue, K extends Category>(cues: readonly C[], categories: readonly K[]): LinkGroups<C, K> {
  const groups = cachedGroups(cues);
  const categoryIndex = new Map<string, K>();
  for (const category of categories) if (!categoryIndex.has(category.id)) categoryIndex.set(category.id, category);
  const cueById = (id: string) => {
    const place = groups.index.get(id);
    return place === undefined ? undefined : cues[place];
  };
  const isVisible = (categoryId: string | undefined) =>
    categoryId === undefined ? true : categoryIndex.get(categoryId)?.visible !== false;
  const firstVisible = new Map<string, string | null>();
  const firstVisibleIdOf = (id: string): string | null => {
    const group = groupOf(groups, id);
    if (!group) return null;
    const key = group[0];
    let found = firstVisible.get(key);
    if (found === undefined) {
      found = group.find((member) => isVisible(cueById(member)?.cueCategory)) ?? null;
      firstVisible.set(key, found);
    }
    return found;
  };
  return {
    cueById,
    categoryById: (id) => categoryIndex.get(id),
    groupIdsOf: (id) => groupOf(groups, id) ?? [],
    isVisible,
    firstVisibleIdOf,
    hasVisibleMember: (id) => firstVisibleIdOf(id) !== null,
  };
}

/** The link-group structure of a cue list and a category list, remembered per pair of list objects. */
export function linkGroups<C extends LinkedCue, K extends Category>(
  cues: readonly C[],
  categories: readonly K[] | null | undefined,
): LinkGroups<C, K> {
  const categoryList = categories ?? (NO_CATEGORIES as readonly K[]);
  let byCategories = structureCache.get(cues);
  if (!byCategories) {
    byCategories = new WeakMap();
    structureCache.set(cues, byCategories);
  }
  let structure = byCategories.get(categoryList);
  if (!structure) {
    structure = buildLinkGroups(cues, categoryList) as LinkGroups<LinkedCue, Category>;
    byCategories.set(categoryList, structure);
  }
  return structure as LinkGroups<C, K>;
}
