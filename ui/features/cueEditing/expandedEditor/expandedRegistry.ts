// Which cues are expanded in this window, kept apart from their elements so that a cue stays
// expanded while its body is re-created (for example when it moves to another page).
import { useSyncExternalStore } from "react";

export type EditorField = "notes" | "number";

const expanded = new Map<string, EditorField>();
const listeners = new Set<() => void>();
let version = 0;

function changed() {
  version += 1;
  listeners.forEach((listener) => listener());
}

export const expandedCues = {
  expand(cueId: string, field: EditorField = "notes") {
    expanded.set(cueId, field);
    changed();
  },
  collapse(cueId: string) {
    if (expanded.delete(cueId)) changed();
  },
  collapseAll() {
    if (expanded.size === 0) return;
    expanded.clear();
    changed();
  },
  fieldOf: (cueId: string): EditorField | null => expanded.get(cueId) ?? null,
  subscribe(listener: () => void) {
    listeners.add(listener);
    return () => void listeners.delete(listener);
  },
};

/** The field a cue's editor opened on, or null while it is collapsed. */
export function useExpandedField(cueId: string): EditorField | null {
  useSyncExternalStore(expandedCues.subscribe, () => version);
  return expandedCues.fieldOf(cueId);
}

/** Whether a cue is expanded now; a change of another cue's state does not render the caller. */
export function useIsExpanded(cueId: string): boolean {
  return useSyncExternalStore(expandedCues.subscribe, () => expanded.has(cueId));
}

/** Whether any of the cues is expanded now. */
export function useAnyExpanded(cueIds: readonly string[]): boolean {
  return useSyncExternalStore(expandedCues.subscribe, () => cueIds.some((id) => expanded.has(id)));
}
