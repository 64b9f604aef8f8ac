// The part of the session that a shared session transform reads and writes, for the transforms
// whose part is known: a run gives the module that part alone and lays its answer back into the
// working state. A Go would otherwise copy, convert and compare the whole session, whose standby
// states grow by one entry with every cue that ran, to change two or three of them.
import { current, isDraft } from "immer";

// The session's top-level keys that a transform's answer is taken over for.
export const SESSION_KEYS = ["selectedCuesEditByUsername", "selectedCuesPerformanceByUsername", "cueStandbyStates", "root"] as const;

// Keys given whole, and keys of which only the named entries are given.
export interface TransformScope {
  whole: Set<string>;
  entries: Map<string, Set<string>>;
}

// The selections, with the members of the earlier layout that the selection transforms move
// into them when they meet one.
const SELECTION_KEYS = ["selectedCuesEditByUsername", "selectedCuesPerformanceByUsername", "selectedCuesEdit", "selectedCuesPerformance"];
const SELECTION_TRANSFORMS = new Set([
  "setSelectedCuesEdit",
  "setSelectedCuesPerformance",
  "toggleSelectCueEdit",
  "toggleSelectCuePerformance",
  "deselectCuesEdit",
  "deselectCuesPerformance",
  "deselectAllCuesExceptEdit",
  "deselectAllCuesExceptPerformance",
  "clearAllCueSelections",
  "ensureActiveSessionSelections",
]);
// Transforms that touch the standby states of the cues in their first argument and nothing else.
const STANDBY_TRANSFORMS = new Set(["setCueStandbyState", "deleteCueStandbyStates"]);

const isPlainObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const isIdList = (v: unknown): v is string[] => Array.isArray(v) && v.every((id) => typeof id === "string");

// The scope of the steps together, or null when any of them may touch more than a known part
// (the whole session is given then). Arguments that a transform would refuse give null too, so
// that the module meets them as before and fails with its own text.
export function scopeOfSteps(working: Record<string, unknown>, steps: readonly (readonly [string, unknown[]])[]): TransformScope | null {
  const scope: TransformScope = { whole: new Set(), entries: new Map() };
  for (const [name, args] of steps) {
    if (SELECTION_TRANSFORMS.has(name)) for (const key of SELECTION_KEYS) scope.whole.add(key);
    else if (STANDBY_TRANSFORMS.has(name)) {
      const states = working.cueStandbyStates;
      if (!isIdList(args[0]) || (states != null && !isPlainObject(states))) return null;
      const ids = scope.entries.get("cueStandbyStates") ?? new Set<string>();
      for (const id of args[0]) ids.add(id);
      scope.entries.set("cueStandbyStates", ids);
    } else return null;
  }
  for (const key of scope.whole) scope.entries.delete(key);
  return scope;
}

// A plain copy that the module may be given (a draft's current value, never the draft).
const plainCopy = (value: unknown): unknown => (value === undefined ? undefined : JSON.parse(JSON.stringify(isDraft(value) ? current(value) : value)));
const same = (a: unknown, b: unknown) => a === b || JSON.stringify(a) === JSON.stringify(b);

// The part of the working state in the scope, as a plain object for the module.
export function scopedState(working: Record<string, unknown>, scope: TransformScope): Record<string, unknown> {
  const part: Record<string, unknown> = {};
  for (const key of scope.whole) if (working[key] !== undefined) part[key] = plainCopy(working[key]);
  for (const [key, ids] of scope.entries) {
    const all = working[key];
    if (!isPlainObject(all)) continue;
    const some: Record<string, unknown> = {};
    for (const id of ids) if (all[id] !== undefined) some[id] = plainCopy(all[id]);
    part[key] = some;
  }
  return part;
}

// Takes over what the module answered for the scope: as for the whole session, a key missing or
// null in the answer is deleted, a changed one replaced, an equal one left untouched (and so its
// identity); for a key given in part, the same entry by entry. A null key outside the scope goes
// too, as the whole session's answer would carry it back null.
export function takeOverScoped(working: Record<string, unknown>, scope: TransformScope, given: Record<string, unknown>, answer: Record<string, unknown>): void {
  for (const key of SESSION_KEYS) {
    const ids = scope.entries.get(key);
    if (!scope.whole.has(key) && !ids) {
      if (working[key] === null) delete working[key];
      continue;
    }
    const value = answer[key];
    const target = working[key];
    if (value === undefined || value === null) delete working[key];
    else if (!ids || !isPlainObject(target) || !isPlainObject(value)) {
      if (!same(value, given[key])) working[key] = value;
    } else {
      const before = given[key] as Record<string, unknown>;
      for (const id of new Set([...ids, ...Object.keys(value)])) {
        if (value[id] === undefined) {
          if (target[id] !== undefined) delete target[id];
        } else if (!same(value[id], before[id])) target[id] = value[id];
      }
    }
  }
}
