// The nested map and list containers of the engine's document, in memory and local only, for
// the page unit tests: containers by identifier, plain values as stored, and one event after
// each commit that changed something (its origin with it).
import type { ContainerKind, EngineEvent, EngineList, EngineMap, IdTreeNode } from "../crdt/engine";

type Slot = { container: string } | { value: unknown };
interface Container {
  kind: ContainerKind;
  entries: Map<string, Slot>;
  items: Slot[];
}

export class MemoryTree {
  private containers = new Map<string, Container>();
  private roots: string[] = [];
  private nextId = 1;
  private changed = false;
  private listeners = new Set<(event: EngineEvent) => void>();
  // Every edit made, as [operation, container, key]: what a write touched.
  edits: [string, string, string | number][] = [];

  private container(id: string): Container {
    let found = this.containers.get(id);
    if (!found) {
      const root = /^cid:root-(.*):(Map|List)$/.exec(id);
      if (!root) throw new Error(`Unknown container: ${id}`);
      found = { kind: root[2] === "List" ? "list" : "map", entries: new Map(), items: [] };
      this.containers.set(id, found);
      this.roots.push(id);
    }
    return found;
  }
  private newChild(kind: ContainerKind): string {
    const id = `cid:${this.nextId++}@1:${kind === "list" ? "List" : "Map"}`;
    this.containers.set(id, { kind, entries: new Map(), items: [] });
    return id;
  }
  private touch(operation: string, id: string, key: string | number) {
    this.changed = true;
    this.edits.push([operation, id, key]);
  }
  private read(slot: Slot | undefined): unknown {
    if (!slot) return null;
    return "container" in slot ? this.editContainer(slot.container) : structuredClone(slot.value);
  }

  editContainer(id: string): EngineMap | EngineList {
    const c = this.container(id);
    if (c.kind === "map") {
      return {
        id,
        get: (key: string) => this.read(c.entries.get(key)),
        set: (key: string, value: unknown) => {
          c.entries.set(key, { value: structuredClone(value) });
          this.touch("set", id, key);
        },
        setContainer: (key: string, kind: ContainerKind) => {
          const child = this.newChild(kind);
          c.entries.set(key, { container: child });
          this.touch("setContainer", id, key);
          return this.editContainer(child);
        },
        delete: (key: string) => {
          c.entries.delete(key);
          this.touch("delete", id, key);
        },
      } as EngineMap;
    }
    const checkIndex = (index: number, length = 0) => {
      if (index < 0 || index + length > c.items.length) throw new Error("Index out of bound");
    };
    return {
      id,
      get: (index: number) => this.read(c.items[index]),
      insert: (index: number, value: unknown) => {
        checkIndex(index);
        c.items.splice(index, 0, { value: structuredClone(value) });
        this.touch("insert", id, index);
      },
      insertContainer: (index: number, kind: ContainerKind) => {
        checkIndex(index);
        const child = this.newChild(kind);
        c.items.splice(index, 0, { container: child });
        this.touch("insertContainer", id, index);
        return this.editContainer(child);
      },
      delete: (index: number, length: number) => {
        checkIndex(index, length);
        c.items.splice(index, length);
        this.touch("deleteItems", id, index);
      },
    } as EngineList;
  }

  getMap(name: string): EngineMap {
    return this.editContainer(`cid:root-${name}:Map`) as EngineMap;
  }
  getList(name: string): EngineList {
    return this.editContainer(`cid:root-${name}:List`) as EngineList;
  }

  private node(slot: Slot): IdTreeNode {
    if ("value" in slot) {
      const v = slot.value;
      return typeof v === "object" && v !== null ? ["v", structuredClone(v)] : (v as IdTreeNode);
    }
    const c = this.container(slot.container);
    if (c.kind === "map") {
      return ["m", slot.container, Object.fromEntries([...c.entries].map(([k, s]) => [k, this.node(s)]))];
    }
    return ["l", slot.container, c.items.map((s) => this.node(s))];
  }
  getDeepValueWithIds(): Record<string, IdTreeNode> {
    const out: Record<string, IdTreeNode> = {};
    for (const id of this.roots) out[/^cid:root-(.*):/.exec(id)![1]] = this.node({ container: id });
    return out;
  }
  // The roots with every child resolved.
  treeValue(): Record<string, unknown> {
    const plain = (node: IdTreeNode): unknown => {
      if (!Array.isArray(node)) return node;
      if (node[0] === "v") return node[1];
      if (node[0] === "m") return Object.fromEntries(Object.entries(node[2]).map(([k, v]) => [k, plain(v)]));
      return node[2].map(plain);
    };
    return Object.fromEntries(Object.entries(this.getDeepValueWithIds()).map(([k, v]) => [k, plain(v)]));
  }

  subscribe(callback: (event: EngineEvent) => void): () => void {
    this.listeners.add(callback);
    return () => this.listeners.delete(callback);
  }
  // Ends the pending edits as one change (an event when there were any).
  protected endTreeCommit(origin: string | undefined, by: EngineEvent["by"] = "local"): void {
    if (!this.changed) return;
    this.changed = false;
    for (const listener of [...this.listeners]) listener({ by, origin: origin ?? "" });
  }
  commit(options?: { origin?: string }): void {
    this.endTreeCommit(options?.origin);
  }
}
