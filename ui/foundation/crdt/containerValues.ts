// Plain values as the containers of a replica: objects become child maps, arrays child lists,
// everything else plain values (the layout the core writes). The shadow of a written value
// holds the identifiers of the containers made for it.
import type { EngineList, EngineMap } from "./engine";

export type Shadow = MapShadow | ListShadow;
export interface MapShadow {
  kind: "map";
  id: string;
  entries: Map<string, Shadow | null>; // null: a plain value
}
export interface ListShadow {
  kind: "list";
  id: string;
  items: (Shadow | null)[];
  itemIds: (string | undefined)[];
  // Where each id stands, kept between writes that do not add, remove or move items.
  positions?: Map<string, number>;
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
// The identity a list item keeps across writes: its text "id".
export const itemId = (v: unknown) => (isObject(v) && typeof v.id === "string" ? v.id : undefined);

// Writes a whole new value as a child of parent: a new container for an object or an array.
export function insertValue(parent: EngineMap | EngineList, key: string | number, value: unknown): Shadow | null {
  const newChild = (kind: "map" | "list") =>
    typeof key === "number" ? (parent as EngineList).insertContainer(key, kind) : (parent as EngineMap).setContainer(key, kind);
  if (isObject(value)) {
    const map = newChild("map") as EngineMap;
    const shadow: MapShadow = { kind: "map", id: map.id, entries: new Map() };
    for (const [k, v] of Object.entries(value)) {
      if (v !== undefined) shadow.entries.set(k, insertValue(map, k, v));
    }
    return shadow;
  }
  if (Array.isArray(value)) {
    const list = newChild("list") as EngineList;
    const shadow: ListShadow = { kind: "list", id: list.id, items: [], itemIds: [] };
    value.forEach((v, i) => {
      shadow.items.push(insertValue(list, i, v ?? null));
      shadow.itemIds.push(itemId(v));
    });
    return shadow;
  }
  if (typeof key === "number") (parent as EngineList).insert(key, value);
  else (parent as EngineMap).set(key, value);
  return null;
}

