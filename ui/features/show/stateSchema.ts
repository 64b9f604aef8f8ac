// The shape a state object must keep: what the state mirror checks before it writes, and the
// defaults it lays under what the replica holds.
export type Schema =
  | { kind: "text" | "number" | "boolean" | "any"; default?: unknown }
  // A record: its known fields; `open` lets further keys of any value stand beside them.
  | { kind: "record"; fields: Record<string, Schema>; open?: boolean; default?: unknown }
  // A map whose keys are free and whose values all have one shape.
  | { kind: "dict"; value: Schema; default?: unknown }
  | { kind: "list"; item: Schema; default?: unknown };

export const text = (fallback?: string): Schema => ({ kind: "text", default: fallback });
export const number = (fallback?: number): Schema => ({ kind: "number", default: fallback });
export const boolean = (fallback?: boolean): Schema => ({ kind: "boolean", default: fallback });
export const any = (fallback?: unknown): Schema => ({ kind: "any", default: fallback });
export const record = (fields: Record<string, Schema>, open = false, fallback?: unknown): Schema => ({
  kind: "record",
  fields,
  open,
  default: fallback,
});
export const dict = (value: Schema, fallback?: unknown): Schema => ({ kind: "dict", value, default: fallback });
export const list = (item: Schema, fallback?: unknown): Schema => ({ kind: "list", item, default: fallback });

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
// Only objects need a copy of their own; a missing field of every cue of a large show takes a
// primitive default, which is handed over as it is.
const clone = <T>(v: T): T => (typeof v === "object" && v !== null ? structuredClone(v) : v);

// The fields of a record schema as pairs, made once per schema (every write walks them).
const fieldLists = new WeakMap<Schema, [string, Schema][]>();
function fieldsOf(schema: Schema & { kind: "record" }): [string, Schema][] {
  let fields = fieldLists.get(schema);
  if (!fields) fieldLists.set(schema, (fields = Object.entries(schema.fields)));
  return fields;
}

// Whether a default can be laid anywhere in a value of this schema, and the fields of a record
// that can take one (made once per schema): a first read walks only those, which for a cue are a
// few of its fields.
const defaulting = new WeakMap<Schema, boolean>();
function takesDefaults(schema: Schema): boolean {
  let known = defaulting.get(schema);
  if (known === undefined) {
    known =
      schema.default !== undefined ||
      (schema.kind === "record" && Object.values(schema.fields).some(takesDefaults)) ||
      (schema.kind === "dict" && takesDefaults(schema.value)) ||
      (schema.kind === "list" && takesDefaults(schema.item));
    defaulting.set(schema, known);
  }
  return known;
}
const defaultingFieldLists = new WeakMap<Schema, [string, Schema][]>();
function defaultingFieldsOf(schema: Schema & { kind: "record" }): [string, Schema][] {
  let fields = defaultingFieldLists.get(schema);
  if (!fields) defaultingFieldLists.set(schema, (fields = fieldsOf(schema).filter(([, field]) => takesDefaults(field))));
  return fields;
}

// Up to this many items that left their place are looked at again one by one; past it a set of
// the old items tells which of them merely moved (a re-sort).
const FEW_MOVED = 8;

// The indices of the items of `next` that are not items of `prev` (identity), wherever they
// stand. A write that changed one item of a long list finds it without a set of the whole list.
function changedItems(next: readonly unknown[], prev: unknown): number[] {
  const before = Array.isArray(prev) ? prev : [];
  const moved: number[] = [];
  for (let i = 0; i < next.length; i++) if (next[i] !== before[i]) moved.push(i);
  if (moved.length <= FEW_MOVED) return moved;
  const unchanged = new Set(before);
  return moved.filter((i) => !unchanged.has(next[i]));
}

// A value with every missing field that has a default filled in (new objects only where
// something was added, so unchanged parts keep their identity). With `prev`, only the parts that
// differ from it (identity) are looked at: they alone can lack a default.
export function withDefaults(schema: Schema, value: unknown, prev?: unknown): unknown {
  if ((value === prev && prev !== undefined) || !takesDefaults(schema)) return value;
  if (value === undefined) return clone(schema.default);
  if (schema.kind === "record" && isObject(value)) {
    let out: Record<string, unknown> | null = null;
    const old = isObject(prev) ? prev : undefined;
    for (const [key, field] of defaultingFieldsOf(schema)) {
      const before = value[key];
      const after = withDefaults(field, before, old?.[key]);
      if (after !== before) (out ??= { ...value })[key] = after;
    }
    for (const key of out ? Object.keys(out) : []) if (out![key] === undefined) delete out![key];
    return out ?? value;
  }
  if (schema.kind === "dict" && isObject(value)) {
    let out: Record<string, unknown> | null = null;
    const old = isObject(prev) ? prev : undefined;
    for (const [key, before] of Object.entries(value)) {
      const after = withDefaults(schema.value, before, old?.[key]);
      if (after !== before) (out ??= { ...value })[key] = after;
    }
    return out ?? value;
  }
  if (schema.kind === "list" && Array.isArray(value)) {
    let out: unknown[] | null = null;
    for (const i of changedItems(value, prev)) {
      const after = withDefaults(schema.item, value[i]);
      if (after !== value[i]) (out ??= [...value])[i] = after;
    }
    return out ?? value;
  }
  return value;
}

// The problems of `next` against the schema, looking only into parts that differ from `prev`
// (identity), so a write that changed one cue checks that cue alone.
export function schemaProblems(schema: Schema, next: unknown, prev: unknown, path = "state", out: string[] = []): string[] {
  if (next === prev || next === undefined) return out;
  switch (schema.kind) {
    case "any":
      return out;
    case "text":
    case "number":
    case "boolean": {
      const expected = schema.kind === "text" ? "string" : schema.kind;
      if (typeof next !== expected || (schema.kind === "number" && !Number.isFinite(next))) {
        out.push(`${path} must be a ${schema.kind}`);
      }
      return out;
    }
    case "record": {
      if (!isObject(next)) {
        out.push(`${path} must be an object`);
        return out;
      }
      const before = isObject(prev) ? prev : {};
      // Unchanged fields are passed over before their path is made.
      for (const [key, field] of fieldsOf(schema)) {
        if (next[key] !== before[key]) schemaProblems(field, next[key], before[key], `${path}.${key}`, out);
      }
      if (!schema.open) {
        for (const key of Object.keys(next)) if (!(key in schema.fields)) out.push(`${path}.${key} is not allowed`);
      }
      return out;
    }
    case "dict": {
      if (!isObject(next)) {
        out.push(`${path} must be an object`);
        return out;
      }
      const before = isObject(prev) ? prev : {};
      for (const key in next) if (next[key] !== before[key]) schemaProblems(schema.value, next[key], before[key], `${path}.${key}`, out);
      return out;
    }
    case "list": {
      if (!Array.isArray(next)) {
        out.push(`${path} must be a list`);
        return out;
      }
      // Items are matched by identity wherever they stand, so a re-sort checks nothing again.
      for (const i of changedItems(next, prev)) schemaProblems(schema.item, next[i], undefined, `${path}[${i}]`, out);
      return out;
    }
  }
}
