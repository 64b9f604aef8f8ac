// The state mirror: keeps a plain state object and a CRDT document in step under a schema.
// Each top-level key is the root container of that name (a map, or a list where the schema
// says list); below it objects are child maps, arrays child lists, everything else plain values
// (the layout the core writes). A write diffs the new state against the old one and touches only
// what changed: a map entry set or deleted, list items inserted or deleted; list items that are
// objects with an "id" keep their container across writes. Lists named in `unorderedLists` keep
// their replica order whatever order the state gives them (new items are appended) and are
// sorted on every read, so a re-sort never deletes and re-creates an item.
import { produce, setAutoFreeze } from "immer";

import { insertValue, itemId, type ListShadow, type MapShadow, type Shadow } from "../../foundation/crdt/containerValues";
import type { EngineList, EngineMap, IdTreeNode } from "../../foundation/crdt/engine";
import { schemaProblems, withDefaults, type Schema } from "./stateSchema";

// The part of a replica the mirror uses.
export interface MirrorDoc {
  getMap(name: string): EngineMap;
  getList(name: string): EngineList;
  // A fresh tree on every call: the mirror keeps its values.
  getDeepValueWithIds(): Record<string, IdTreeNode>;
  editContainer(id: string): EngineMap | EngineList;
  commit(options?: { origin?: string }): void;
  subscribe(callback: (event: { by: string; origin: string }) => void): () => void;
}

export interface WriteOptions {
  origin?: string;
}

export interface StateMirror<S> {
  getState(): S;
  setState(mutator: (draft: S) => void, options?: WriteOptions): void;
  subscribe(listener: () => void): () => void;
  // Stops hearing the replica (the replica set was replaced).
  dispose(): void;
}

type State = Record<string, unknown>;
type Json = unknown;

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

// Mutators work on drafts of plain objects; the states they produce stay unfrozen so that
// readers that clone them (the show-model calls) see ordinary objects.
setAutoFreeze(false);

interface Read {
  value: Json;
  shadow: Shadow | null;
}

type Container = ["m", string, Record<string, IdTreeNode>] | ["l", string, IdTreeNode[]];
const isContainer = (node: IdTreeNode): node is Container => Array.isArray(node) && node[0] !== "v";
const plainValue = (node: IdTreeNode): Json => (Array.isArray(node) ? node[1] : node);
const shadowOfNode = (node: IdTreeNode): Shadow | null =>
  !isContainer(node) ? null : node[0] === "m" ? new MapShadowOfTree(node[1], node[2]) : new ListShadowOfTree(node[1], node[2]);
// The identity of a list item as the tree holds it (the "id" of a map item).
function itemIdOfNode(node: IdTreeNode): string | undefined {
  if (!isContainer(node)) return itemId(plainValue(node));
  if (node[0] !== "m") return undefined;
  const id = node[2].id;
  return id === undefined || isContainer(id) ? undefined : itemId({ id: plainValue(id) });
}

// The shadows of a read: their entries are made from the tree when a write first looks at them,
// since a large show's first read meets some 20,000 containers and a write touches a few.
class MapShadowOfTree implements MapShadow {
  readonly kind = "map";
  #entries: Map<string, Shadow | null> | undefined;
  constructor(
    readonly id: string,
    private readonly tree: Record<string, IdTreeNode>,
  ) {}
  get entries(): Map<string, Shadow | null> {
    if (!this.#entries) {
      this.#entries = new Map();
      for (const key in this.tree) this.#entries.set(key, shadowOfNode(this.tree[key]));
    }
    return this.#entries;
  }
}

class ListShadowOfTree implements ListShadow {
  readonly kind = "list";
  #items: (Shadow | null)[] | undefined;
  #itemIds: (string | undefined)[] | undefined;
  positions?: Map<string, number>;
  constructor(
    readonly id: string,
    private readonly tree: IdTreeNode[],
  ) {}
  get items(): (Shadow | null)[] {
    return (this.#items ??= this.tree.map(shadowOfNode));
  }
  set items(items: (Shadow | null)[]) {
    this.#items = items;
  }
  get itemIds(): (string | undefined)[] {
    return (this.#itemIds ??= this.tree.map(itemIdOfNode));
  }
  set itemIds(ids: (string | undefined)[]) {
    this.#itemIds = ids;
  }
}

// The state value and the identifiers of one node of the replica's tree (explicit stack: a
// peer's document may nest deeply). Plain entries are taken as they are met; only containers
// wait on the stack, each with the place its value goes (a large show's first read meets some
// 30,000 plain entries). The tree is the mirror's own (each read parses a fresh one), so its
// values need no copy, and the shadows keep it.
function readNode(root: IdTreeNode): Read {
  if (!isContainer(root)) return { value: plainValue(root), shadow: null };
  const valueOf = (node: Container): Record<string, Json> | Json[] => (node[0] === "m" ? {} : new Array(node[2].length));
  const top = valueOf(root);
  const stack: [Container, Record<string, Json> | Json[]][] = [[root, top]];
  while (stack.length) {
    const [node, value] = stack.pop()!;
    if (node[0] === "m") {
      const entries = node[2];
      const into = value as Record<string, Json>;
      for (const key in entries) {
        const child = entries[key];
        if (isContainer(child)) stack.push([child, (into[key] = valueOf(child))]);
        else into[key] = plainValue(child);
      }
    } else {
      const items = node[2];
      const into = value as Json[];
      for (let i = 0; i < items.length; i++) {
        const child = items[i];
        if (isContainer(child)) stack.push([child, (into[i] = valueOf(child))]);
        else into[i] = plainValue(child);
      }
    }
  }
  return { value: top, shadow: shadowOfNode(root) };
}

// Writes the differences of one write into the replica.
class DiffWriter {
  constructor(private readonly doc: MirrorDoc) {}

  private insertFull(parent: EngineMap | EngineList, key: string | number, value: Json): Shadow | null {
    return insertValue(parent, key, value);
  }

  map(shadow: MapShadow, prev: Record<string, Json>, next: Record<string, Json>): void {
    const map = this.doc.editContainer(shadow.id) as EngineMap;
    // for...in: a write of one field of a cue makes no arrays of its keys.
    for (const key in prev) {
      if (next[key] === undefined && prev[key] !== undefined && shadow.entries.has(key)) {
        map.delete(key);
        shadow.entries.delete(key);
      }
    }
    for (const key in next) {
      const after = next[key];
      const before = prev[key];
      // A value the replica lacks (a default the window laid in, never written) is written in
      // full, or a later read of the replica would lose it.
      if (after === undefined || (after === before && shadow.entries.has(key))) continue;
      const child = shadow.entries.get(key);
      if (isObject(after) && isObject(before) && child?.kind === "map") this.map(child, before, after);
      else if (Array.isArray(after) && Array.isArray(before) && child?.kind === "list") this.list(child, before, after, false);
      else shadow.entries.set(key, this.insertFull(map, key, after));
    }
  }

  list(shadow: ListShadow, prev: Json[], next: Json[], unordered: boolean): void {
    const keyed = next.every((v) => itemId(v) !== undefined) && shadow.itemIds.every((id) => id !== undefined);
    if (keyed) this.keyedList(shadow, prev, next, unordered);
    else this.plainList(shadow, prev, next);
  }

  // Items by their ids: kept items are edited in place.
  private keyedList(shadow: ListShadow, prev: Json[], next: Json[], unordered: boolean): void {
    if (sameIds(prev, next) && (unordered || sameIds(next, shadow.itemIds))) {
      // The common write (a field of some items): only the changed items are looked at.
      const positions = (shadow.positions ??= new Map(shadow.itemIds.map((id, i) => [id!, i])));
      const edits: [MapShadow, Record<string, Json>, Record<string, Json>][] = [];
      const inPlace = next.every((item, i) => {
        if (item === prev[i]) return true;
        const child = shadow.items[positions.get(itemId(item)!) ?? -1];
        if (!isObject(item) || !isObject(prev[i]) || child?.kind !== "map") return false;
        edits.push([child, prev[i] as Record<string, Json>, item]);
        return true;
      });
      if (inPlace) {
        for (const [child, before, after] of edits) this.map(child, before, after);
        return;
      }
    }
    shadow.positions = undefined;
    const list = this.doc.editContainer(shadow.id) as EngineList;
    const prevById = new Map<string, Json>();
    for (const item of prev) prevById.set(itemId(item)!, item);
    // Which replica items stay: all that the new state still holds when order does not matter,
    // else the longest run that keeps its order (the others are deleted and inserted again).
    const positions = new Map<string, number>();
    shadow.itemIds.forEach((id, i) => positions.set(id!, i));
    const keep = new Set<number>();
    if (unordered) {
      for (const item of next) {
        const at = positions.get(itemId(item)!);
        if (at !== undefined && shadow.items[at]) keep.add(at);
      }
    } else {
      for (const at of longestIncreasingRun(next.map((item) => positions.get(itemId(item)!) ?? -1))) {
        if (shadow.items[at]) keep.add(at);
      }
    }
    for (let i = shadow.itemIds.length - 1; i >= 0; i--) {
      if (keep.has(i)) continue;
      list.delete(i, 1);
      shadow.items.splice(i, 1);
      shadow.itemIds.splice(i, 1);
    }
    const at = new Map<string, number>();
    shadow.itemIds.forEach((id, i) => at.set(id!, i));
    const edit = (index: number, item: Json) => {
      const before = prevById.get(itemId(item)!);
      const child = shadow.items[index];
      if (before !== item && isObject(before) && isObject(item) && child?.kind === "map") this.map(child, before, item);
    };
    if (unordered) {
      for (const item of next) {
        const index = at.get(itemId(item)!);
        if (index !== undefined) edit(index, item);
        else {
          shadow.items.push(this.insertFull(list, shadow.items.length, item));
          shadow.itemIds.push(itemId(item));
        }
      }
      return;
    }
    next.forEach((item, index) => {
      if (shadow.itemIds[index] === itemId(item)) edit(index, item);
      else {
        shadow.items.splice(index, 0, this.insertFull(list, index, item));
        shadow.itemIds.splice(index, 0, itemId(item));
      }
    });
  }

  // Items without ids: the common head and tail stay, the middle is replaced.
  private plainList(shadow: ListShadow, prev: Json[], next: Json[]): void {
    const list = this.doc.editContainer(shadow.id) as EngineList;
    const same = (a: Json, b: Json) => a === b || JSON.stringify(a) === JSON.stringify(b);
    const length = shadow.items.length;
    if (prev.length !== length) {
      // The state and the replica disagree on the length: rewrite the whole list.
      if (length) list.delete(0, length);
      shadow.items = [];
      shadow.itemIds = [];
      prev = [];
    }
    let head = 0;
    while (head < prev.length && head < next.length && same(prev[head], next[head])) head++;
    let tail = 0;
    while (tail < prev.length - head && tail < next.length - head && same(prev[prev.length - 1 - tail], next[next.length - 1 - tail])) tail++;
    const removed = prev.length - head - tail;
    if (removed > 0) {
      list.delete(head, removed);
      shadow.items.splice(head, removed);
      shadow.itemIds.splice(head, removed);
    }
    next.slice(head, next.length - tail).forEach((item, i) => {
      shadow.items.splice(head + i, 0, this.insertFull(list, head + i, item ?? null));
      shadow.itemIds.splice(head + i, 0, itemId(item));
    });
  }
}

// Whether two lists hold items of the same ids in the same order (`ids` may be the ids themselves).
function sameIds(a: readonly Json[], b: readonly Json[]): boolean {
  if (a.length !== b.length) return false;
  const idOf = (v: Json) => (typeof v === "string" ? v : itemId(v));
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i] && idOf(a[i]) !== idOf(b[i])) return false;
  return true;
}

// Indices (values) of the longest strictly increasing run of non-negative values, in order.
function longestIncreasingRun(values: number[]): number[] {
  const tails: number[] = [];
  const previous = new Array<number>(values.length).fill(-1);
  values.forEach((value, j) => {
    if (value < 0) return;
    let lo = 0;
    let hi = tails.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (values[tails[mid]] < value) lo = mid + 1;
      else hi = mid;
    }
    if (lo > 0) previous[j] = tails[lo - 1];
    tails[lo] = j;
  });
  const run: number[] = [];
  for (let j = tails.length ? tails[tails.length - 1] : -1; j >= 0; j = previous[j]) run.push(values[j]);
  return run.reverse();
}

// The value of each root before the replica holds it, made when first needed.
export type InitialRoots<S> = { [K in keyof S]: () => S[K] };

export interface MirrorConfig<S> {
  doc: MirrorDoc;
  schema: Schema & { kind: "record" };
  initial: InitialRoots<S>;
  // Root lists kept in replica order and sorted on read (a stable sort); `keepsPlace` tells that
  // an edited item's sort key did not change, so a write that changed no other item need not sort.
  unorderedLists?: Record<string, { sort: (items: Json[]) => Json[]; keepsPlace: (before: Json, after: Json) => boolean }>;
}

export function createStateMirror<S extends State>(config: MirrorConfig<S>): StateMirror<S> {
  const { doc, schema } = config;
  const unordered = config.unorderedLists ?? {};
  const listeners = new Set<() => void>();
  const roots = new Map<string, Shadow>();
  const initialRoots = config.initial as Record<string, () => Json>;
  const madeRoots = new Map<string, Json>();
  const initial = (key: string): Json => {
    if (!madeRoots.has(key)) madeRoots.set(key, initialRoots[key]());
    return madeRoots.get(key)!;
  };
  // Read from the replica below, before anything else asks.
  let state!: S;
  let writing = false;

  const rootShadow = (key: string): Shadow => {
    let shadow = roots.get(key);
    if (!shadow) {
      const isList = schema.fields[key]?.kind === "list";
      const id = isList ? doc.getList(key).id : doc.getMap(key).id;
      shadow = isList ? { kind: "list", id, items: [], itemIds: [] } : { kind: "map", id, entries: new Map() };
      roots.set(key, shadow);
    }
    return shadow;
  };

  // The state of the replica's content, with the initial value for roots it lacks.
  const sortedRoots = (raw: State): State => {
    let out = raw;
    for (const [key, { sort }] of Object.entries(unordered)) {
      if (Array.isArray(raw[key])) (out === raw ? (out = { ...raw }) : out)[key] = sort([...(raw[key] as Json[])]);
    }
    return out;
  };

  // A record root that the replica holds takes the initial value of each field it lacks, as a
  // root it lacks takes the whole initial value: a show whose settings map has no timer list
  // still has the show timer (and its first destination), which every timer reference and
  // the actions that add to those lists count on. Maps of free keys (the users' settings) take
  // nothing: an initial key there would be a user the show does not have.
  const withInitialFields = (key: string, value: Json): Json => {
    if (schema.fields[key]?.kind !== "record" || !(key in initialRoots) || !isObject(value)) return value;
    const base = initial(key);
    if (!isObject(base)) return value;
    let out: Record<string, Json> | null = null;
    for (const field in base) if (value[field] === undefined) (out ??= { ...value })[field] = structuredClone(base[field]);
    return out ?? value;
  };

  const readReplica = () => {
    const tree = doc.getDeepValueWithIds();
    const held = new Map<string, Json>();
    roots.clear();
    for (const [key, node] of Object.entries(tree)) {
      const read = readNode(node);
      if (!read.shadow) continue;
      roots.set(key, read.shadow);
      held.set(key, withInitialFields(key, read.value));
    }
    // The initial roots first, in their order, then those only the replica has.
    const next: State = {};
    for (const key in initialRoots) next[key] = held.has(key) ? held.get(key) : structuredClone(initial(key));
    for (const [key, value] of held) next[key] = value;
    state = withDefaults(schema, sortedRoots(next)) as S;
  };

  const notify = () => {
    for (const listener of [...listeners]) listener();
  };

  const unsubscribe = doc.subscribe(() => {
    if (writing) return;
    readReplica();
    notify();
  });
  readReplica();

  // The replica order of an unordered list after a write, from the kept identifiers.
  const inReplicaOrder = (key: string, items: Json[]): Json[] => {
    const shadow = roots.get(key);
    if (!shadow || shadow.kind !== "list") return items;
    const byId = new Map(items.map((item) => [itemId(item), item] as const));
    return shadow.itemIds.map((id) => byId.get(id)).filter((item) => item !== undefined);
  };

  return {
    getState: () => state,
    setState(mutator, options = {}) {
      if (writing) return;
      const prev = state;
      const next = withDefaults(schema, produce(prev, (draft) => void mutator(draft as S)), prev) as S;
      if (next === prev) return;
      const problems = schemaProblems(schema, next, prev);
      if (problems.length) throw new Error(`State validation failed: ${problems.join(", ")}`);
      writing = true;
      try {
        const writer = new DiffWriter(doc);
        for (const key of new Set([...Object.keys(prev), ...Object.keys(next)])) {
          const before = prev[key];
          const after = next[key];
          if (before === after || after === undefined) continue;
          const shadow = rootShadow(key);
          if (shadow.kind === "map" && isObject(after)) writer.map(shadow, isObject(before) ? before : {}, after);
          else if (shadow.kind === "list" && Array.isArray(after)) {
            writer.list(shadow, Array.isArray(before) ? before : [], after, key in unordered);
          }
        }
        doc.commit(options.origin ? { origin: options.origin } : undefined);
      } finally {
        writing = false;
      }
      let written: State = next;
      for (const [key, { sort, keepsPlace }] of Object.entries(unordered)) {
        const before = prev[key] as Json[];
        const after = next[key] as Json[];
        if (!Array.isArray(after) || after === before) continue;
        const inPlace = Array.isArray(before) && sameIds(before, after) && after.every((item, i) => item === before[i] || keepsPlace(before[i], item));
        if (!inPlace) (written === next ? (written = { ...next }) : written)[key] = sort(inReplicaOrder(key, after));
      }
      state = written as S;
      notify();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    dispose: unsubscribe,
  };
}
