// What the f, c and x keys of performance mode change: pure plans, applied through show actions.
import { labelOwnerCueId } from "../../cues/cueRelations";
import { isPageDestination } from "../../cues/cueTypes";
import type { Cue, DisplayCategory } from "../showTypes";

export interface KeyState {
  cues: readonly Cue[];
  selection: readonly string[];
  categories: readonly DisplayCategory[];
}

/**
 * The cues whose destination label the selected cues show: each selected cue's label owner,
 * once each, and only those that point at a page.
 */
export function labelOwnersOfSelection(state: KeyState): Cue[] {
  const byId = new Map(state.cues.map((c) => [c.id, c]));
  const owners: Cue[] = [];
  const seen = new Set<string>();
  for (const id of state.selection) {
    const cue = byId.get(id);
    if (!cue) continue;
    const owner = byId.get(labelOwnerCueId(cue, state.cues, state.categories));
    if (!owner || seen.has(owner.id) || !isPageDestination(owner.cueDestination)) continue;
    seen.add(owner.id);
    owners.push(owner);
  }
  return owners;
}

// c: circle them all unless all are circled already, then uncircle them all.
export function planCircle(state: KeyState): { ids: string[]; shape: "circle" | "none" } | null {
  const owners = labelOwnersOfSelection(state);
  if (owners.length === 0) return null;
  const allCircled = owners.every((c) => c.cueDestinationShape === "circle");
  return { ids: owners.map((c) => c.id), shape: allCircled ? "none" : "circle" };
}

// x: strike them all unless all are struck already, then clear them all.
export function planStrikethrough(state: KeyState): { ids: string[]; strike: boolean } | null {
  const owners = labelOwnersOfSelection(state);
  if (owners.length === 0) return null;
  const allStruck = owners.every((c) => c.cueDestinationStrikethrough);
  return { ids: owners.map((c) => c.id), strike: !allStruck };
}

/**
 * f: the first selected cue (in selection order) whose category is visible, and whether its flag
 * must be set (an already flagged cue keeps its note).
 */
export function planFlag(state: KeyState): { cueId: string; setFlag: boolean } | null {
  const byId = new Map(state.cues.map((c) => [c.id, c]));
  // Visible is not hidden: cues of a skipped category are drawn, and flagged like any other.
  const visible = new Map(state.categories.map((c) => [c.id, c.visibility !== "hidden"]));
  for (const id of state.selection) {
    const cue = byId.get(id);
    if (!cue || !visible.get(cue.cueCategory)) continue;
    const flag = cue.cueExtensions.find((e) => "flag" in e) as { flag: { flagged: boolean } } | undefined;
    return { cueId: cue.id, setFlag: !flag?.flag.flagged };
  }
  return null;
}
