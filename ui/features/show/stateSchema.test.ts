import { describe, expect, it } from "vitest";

import { dict, list, number, record, schemaProblems, text, withDefaults } from "./stateSchema";

const item = record({ id: text(), count: number(0) });
const schema = record({ items: list(item) });
const items = (n: number) => Array.from({ length: n }, (_, i) => ({ id: `i${i}`, count: i }));

// Writes that keep most items and move some: one edit in place, a few swapped, a whole re-sort.
const writes: [string, (old: { id: string; count?: number }[]) => { id: string; count?: number }[]][] = [
  ["one item replaced in place", (old) => old.map((v, i) => (i === 5 ? { id: "new" } : v))],
  ["two items swapped and one added", (old) => [old[1], old[0], ...old.slice(2), { id: "new" }]],
  ["every item moved (a re-sort) and one added", (old) => [{ id: "new" }, ...[...old].reverse()]],
];

describe("schema checks of long lists", () => {
  it.each(writes)("%s: only the new item is checked and filled in", (_what, write) => {
    // An old item that breaks the schema is not looked at again wherever it moves.
    const old = [...items(30), { id: "broken", count: "x" as unknown as number }];
    const next = write(old);
    expect(schemaProblems(schema, { items: next }, { items: old })).toEqual([]);
    const filled = withDefaults(schema, { items: next }, { items: old }) as { items: { id: string; count?: number }[] };
    expect(filled.items.find((v) => v.id === "new")).toEqual({ id: "new", count: 0 });
    // The kept items keep their identity.
    for (const kept of next.filter((v) => v.id !== "new")) expect(filled.items.includes(kept)).toBe(true);
  });

  it.each(writes)("%s: a broken new item is reported at its place", (_what, write) => {
    const old = items(30);
    const next = write(old).map((v) => (v.id === "new" ? { id: 7 as unknown as string } : v));
    const at = next.findIndex((v) => typeof v.id !== "string");
    expect(schemaProblems(schema, { items: next }, { items: old })).toEqual([`state.items[${at}].id must be a text`]);
  });
});

describe("schema checks of maps and records", () => {
  const users = record({ byName: dict(record({ zoom: number(1) })), title: text() });
  it("reports the changed entries alone, at their paths", () => {
    const kept = { zoom: "old" };
    const prev = { byName: { a: kept, b: { zoom: 2 } }, title: "t" };
    const next = { byName: { a: kept, b: { zoom: "no" }, c: { zoom: 3 } }, title: 5 };
    expect(schemaProblems(users, next, prev)).toEqual(["state.byName.b.zoom must be a number", "state.title must be a text"]);
    expect(schemaProblems(users, prev, prev)).toEqual([]);
  });
});
